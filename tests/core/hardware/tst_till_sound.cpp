// Which sound each event plays and how: one-shot sounds cut each other off,
// the card sound is loaded once and rewound, its wait is bounded at 900 ms on
// the fake clock, and its timing or failure goes to the device log. Failures
// are reported once and never reach the caller, also on the real player of a
// PC without an audio output.
#include <QTest>

#include <chrono>
#include <stdexcept>

#include "core/hardware/device_log.h"
#include "core/hardware/till_sound.h"
#include "keelson/errors.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// Every call a player received, in order, and failures the test chose.
struct PlayerScript {
  QStringList calls;
  bool failSource = false;
  bool failRewind = false;
  bool failPlay = false;
  // Emit `completed` straight after playing (a sound shorter than any wait).
  bool endsAtOnce = false;
};

class ScriptedPlayer final : public SoundPlayer {
 public:
  ScriptedPlayer(PlayerScript& script, QString name) : _script(script), _name(std::move(name)) {}
  QCoro::Task<> stop() override {
    note(QStringLiteral("stop"));
    co_return;
  }
  QCoro::Task<> play(const QString& asset) override {
    note(QStringLiteral("play ") + asset);
    if (_script.failPlay) throw std::runtime_error("no output");
    if (_script.endsAtOnce) emit completed();
    co_return;
  }
  void keepLoaded() override { note(QStringLiteral("keep")); }
  void setSource(const QString& asset) override {
    note(QStringLiteral("source ") + asset);
    if (_script.failSource) throw std::runtime_error("no output");
  }
  void rewindOnComplete() override { note(QStringLiteral("rewindOnComplete")); }
  void rewindAndResume() override {
    note(QStringLiteral("resume"));
    if (_script.failRewind) throw std::runtime_error("not loaded");
    if (_script.endsAtOnce) emit completed();
  }

 private:
  void note(const QString& what) { _script.calls << _name + QStringLiteral(": ") + what; }
  PlayerScript& _script;
  QString _name;
};

}  // namespace

class TestTillSound : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _clock = std::make_unique<FakeClock>();
    _log = std::make_unique<DeviceLog>();
    _script = PlayerScript{};
    _made = 0;
    _reports.clear();
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reports << where; });
    _sound = std::make_unique<PlayerTillSound>(_log.get(), [this] {
      // The first player made is the one-shot player only if a one-shot sound comes first.
      return std::make_unique<ScriptedPlayer>(_script, QStringLiteral("p%1").arg(++_made));
    });
  }
  void cleanup() {
    _sound.reset();
    errorListeners().pop_back();
    _log.reset();
    _clock.reset();
  }

  void oneShotSoundsStopTheLastOneAndPlayTheirAsset_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("asset");
    QTest::newRow("member") << 0 << "sounds/member_chime.wav";
    QTest::newRow("unknown barcode") << 1 << "sounds/unknown_barcode.wav";
    QTest::newRow("reminder") << 2 << "sounds/z_reminder.wav";
  }
  void oneShotSoundsStopTheLastOneAndPlayTheirAsset() {
    QFETCH(int, which);
    QFETCH(QString, asset);
    for (int i = 0; i < 2; ++i) awaitTask(oneShot(which));
    QCOMPARE(_script.calls, QStringList({"p1: stop", "p1: play " + asset, "p1: stop", "p1: play " + asset}));
    QCOMPARE(_made, 1);
    QVERIFY(_reports.isEmpty());
  }

  void aFailedOneShotIsReportedWithItsPhraseAndSwallowed_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("phrase");
    QTest::newRow("member") << 0 << "play the Neighbour Perks chime";
    QTest::newRow("unknown barcode") << 1 << "play the unknown barcode sound";
    QTest::newRow("reminder") << 2 << "play the Z report reminder";
  }
  void aFailedOneShotIsReportedWithItsPhraseAndSwallowed() {
    QFETCH(int, which);
    QFETCH(QString, phrase);
    _script.failPlay = true;
    awaitTask(oneShot(which));
    QCOMPARE(_reports, QStringList{phrase});
    QVERIFY(_log->entries().empty());
  }

  void theCardSoundLoadsOnceAndIsRewoundOnItsOwnPlayer() {
    _script.endsAtOnce = true;
    awaitTask(_sound->prepareCard());
    awaitTask(_sound->unknownBarcode());
    awaitTask(_sound->cardProcessing());
    awaitTask(_sound->cardProcessing());
    QCOMPARE(_script.calls,
             QStringList({"p1: keep", "p1: source sounds/card_processing.wav", "p1: rewindOnComplete", "p2: stop",
                          "p2: play sounds/unknown_barcode.wav", "p1: resume", "p1: resume"}));
    QCOMPARE(_log->entries().size(), std::size_t(2));
    for (const auto& entry : _log->entries()) {
      QCOMPARE(entry.op, QStringLiteral("card sound: pressed"));
      QVERIFY(entry.ok);
      QVERIFY(entry.source == LogSource::app);
    }
  }

  void theCardSoundBeforeAnyPreparingLoadsFirstAndLogsOnce() {
    _script.endsAtOnce = true;
    awaitTask(_sound->cardProcessing());
    QCOMPARE(_script.calls,
             QStringList({"p1: keep", "p1: source sounds/card_processing.wav", "p1: rewindOnComplete", "p1: resume"}));
    QCOMPARE(_log->entries().size(), std::size_t(1));
  }

  void aLongCardSoundCountsAsDoneAfter900Ms() {
    auto task = _sound->cardProcessing();
    _clock->advance(899ms);
    QVERIFY(!task.isReady());
    _clock->advance(1ms);
    QVERIFY(task.isReady());
    QCOMPARE(_log->entries().size(), std::size_t(1));
    QCOMPARE(_log->entries().front().ms, std::optional<qint64>(900));
    QVERIFY(_log->entries().front().ok);
  }

  void aRewindThatFailsPlaysTheSoundAfresh() {
    _script.endsAtOnce = true;
    _script.failRewind = true;
    awaitTask(_sound->cardProcessing());
    QCOMPARE(_script.calls.last(), QStringLiteral("p1: play sounds/card_processing.wav"));
    QVERIFY(_log->entries().front().ok);
  }

  void aCardSoundWithoutOutputIsLoggedAndReportedAndLoadedAgainNextTime() {
    _script.failSource = true;
    awaitTask(_sound->cardProcessing());
    QCOMPARE(_reports, QStringList{"play the card processing sound"});
    const auto& entry = _log->entries().front();
    QVERIFY(!entry.ok);
    QCOMPARE(entry.op, QStringLiteral("card sound: pressed"));
    QCOMPARE(entry.message, std::optional<QString>(QStringLiteral("No sound: no output")));

    _script.failSource = false;
    _script.endsAtOnce = true;
    awaitTask(_sound->cardProcessing());
    QCOMPARE(_script.calls.count(QStringLiteral("p1: source sounds/card_processing.wav")), 2);
    QVERIFY(_log->entries().back().ok);
  }

  void aFailedPreparingIsReportedWithItsOwnPhrase() {
    _script.failSource = true;
    awaitTask(_sound->prepareCard());
    QCOMPARE(_reports, QStringList{"load the card processing sound"});
    QVERIFY(_log->entries().empty());
  }

  void withoutADeviceLogTheCardSoundPlaysAndLogsNothing() {
    _script.endsAtOnce = true;
    PlayerTillSound sound(nullptr, [this] { return std::make_unique<ScriptedPlayer>(_script, QStringLiteral("q")); });
    awaitTask(sound.cardProcessing());
    QCOMPARE(_script.calls.last(), QStringLiteral("q: resume"));
    QVERIFY(_log->entries().empty());
  }

  void playSoundReportsAFailureOnce() {
    playSound([]() -> QCoro::Task<> {
      throw std::runtime_error("broken");
      co_return;
    }());
    QCOMPARE(_reports, QStringList{"play a till sound"});
  }

  // The real player on this test machine: offscreen, with no audio output or
  // no sound system at all. Nothing may crash or reach the caller, and each
  // failure is reported once.
  void theRealPlayerWithoutAnOutputFailsQuietly() {
    PlayerTillSound sound(_log.get());
    awaitTask(sound.unknownBarcode());
    QVERIFY(_reports.size() <= 1);
    _reports.clear();
    auto card = sound.cardProcessing();
    _clock->advance(900ms);
    QVERIFY(card.isReady());
    QCOMPARE(_log->entries().size(), std::size_t(1));
    if (!_log->entries().front().ok) {
      QCOMPARE(_reports, QStringList{"play the card processing sound"});
      QVERIFY(_log->entries().front().message->startsWith(QStringLiteral("No sound: ")));
    }
  }

 private:
  QCoro::Task<> oneShot(int which) {
    switch (which) {
      case 0:
        return _sound->memberChime();
      case 1:
        return _sound->unknownBarcode();
      default:
        return _sound->zReminder();
    }
  }

  std::unique_ptr<FakeClock> _clock;
  std::unique_ptr<DeviceLog> _log;
  std::unique_ptr<PlayerTillSound> _sound;
  PlayerScript _script;
  int _made = 0;
  QStringList _reports;
};

QTEST_MAIN(TestTillSound)
#include "tst_till_sound.moc"
