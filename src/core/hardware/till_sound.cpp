/*
 * Plays the till's sounds through two players, each made at its first use: one shared by the
 * chime, the warning and the reminder, the other kept for the card sound so that the others never
 * unload it. The three short sounds go through `oneShot`, which stops what its player is playing
 * and returns once the new sound has started. The card sound is loaded, rewound and started, then
 * waited for until the player signals `completed` or the limit passes. Failures end in
 * `reportError` instead of reaching the caller.
 */
#include "core/hardware/till_sound.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFile>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <stdexcept>

#include <qcoro/qcorosignal.h>

#include "core/bounded_step.h"
#include "core/hardware/device_log.h"
#include "keelson/errors.h"
#include "keelson/platform/stopwatch.h"

namespace {

// Takes the task by value, so this coroutine's frame owns the sound until it has ended.
QCoro::Task<> reportFailure(QCoro::Task<> sound) {
  try {
    co_await std::move(sound);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("play a till sound"));
  }
}

// Completes at the player's next `completed`.
QCoro::Task<> nextCompletion(SoundPlayer* player) { co_await qCoro(player, &SoundPlayer::completed); }

// The Qt objects are made by the first `setSource`, so `stop` before that does nothing. Playing is
// only started here; its end is announced by `completed`.
class MediaSoundPlayer final : public SoundPlayer {
 public:
  QCoro::Task<> stop() override {
    if (_player) _player->stop();
    co_return;
  }

  QCoro::Task<> play(const QString& asset) override {
    setSource(asset);
    _player->setPosition(0);
    _player->play();
    co_return;
  }

  void keepLoaded() override {
    // A QMediaPlayer keeps its source loaded until another is set; nothing to change.
  }

  void setSource(const QString& asset) override {
    const QString path = QStringLiteral(":/assets/") + asset;
    // Checked before a player is made, so a missing asset fails at once and by name.
    // "sounds/z_reminder.wav" is looked up as ":/assets/sounds/z_reminder.wav" and played as
    // "qrc:/assets/sounds/z_reminder.wav".
    if (!QFile::exists(path)) throw std::runtime_error("The sound " + asset.toStdString() + " is missing");
    ensurePlayer();
    const QUrl url(QStringLiteral("qrc") + path);
    // Setting the same source again would load it anew, which the card sound is kept loaded to
    // avoid.
    if (_player->source() != url) _player->setSource(url);
    if (_player->error() != QMediaPlayer::NoError) throw std::runtime_error(_player->errorString().toStdString());
  }

  void rewindOnComplete() override { _rewind = true; }

  void rewindAndResume() override {
    // cardBody relies on this throw to fall back to `play`.
    if (!_player || _player->source().isEmpty()) throw std::runtime_error("No sound loaded");
    _player->setPosition(0);
    _player->play();
  }

 private:
  // The media back end is started only on a PC with an audio output: on one
  // without, some back ends fail inside the player's constructor.
  void ensurePlayer() {
    if (_player) return;
    if (QMediaDevices::audioOutputs().isEmpty()) throw std::runtime_error("No audio output on this PC");
    _output = std::make_unique<QAudioOutput>();
    _player = std::make_unique<QMediaPlayer>();
    _player->setAudioOutput(_output.get());
    connect(_player.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
      if (status != QMediaPlayer::EndOfMedia) return;
      // Rewinds before the signal, so whoever `completed` wakes finds the player back at the
      // start.
      if (_rewind) _player->setPosition(0);
      emit completed();
    });
  }

  // Declared before the player, so it is destroyed after the player that uses it.
  std::unique_ptr<QAudioOutput> _output;
  std::unique_ptr<QMediaPlayer> _player;
  bool _rewind = false;
};

}  // namespace

void playSound(QCoro::Task<> sound) {
  // Dropping the task lets the sound run on by itself.
  auto detached = reportFailure(std::move(sound));
}

std::unique_ptr<SoundPlayer> makeMediaSoundPlayer() { return std::make_unique<MediaSoundPlayer>(); }

PlayerTillSound::PlayerTillSound(DeviceLog* log, SoundPlayerFactory makePlayer)
    : _log(log), _makePlayer(std::move(makePlayer)) {}

PlayerTillSound::~PlayerTillSound() = default;

SoundPlayer& PlayerTillSound::player() {
  // If the factory throws, the pointer stays empty and the next call tries again.
  if (!_player) _player = _makePlayer();
  return *_player;
}

SoundPlayer& PlayerTillSound::ding() {
  if (!_ding) _ding = _makePlayer();
  return *_ding;
}

QCoro::Task<> PlayerTillSound::memberChime() {
  return oneShot(QString::fromLatin1(kMemberChime), QStringLiteral("play the Neighbour Perks chime"));
}

QCoro::Task<> PlayerTillSound::unknownBarcode() {
  return oneShot(QString::fromLatin1(kUnknownBarcode), QStringLiteral("play the unknown barcode sound"));
}

QCoro::Task<> PlayerTillSound::zReminder() {
  return oneShot(QString::fromLatin1(kZReminder), QStringLiteral("play the Z report reminder"));
}

// Both strings are taken by value: the callers pass temporaries, which are gone before a suspended
// coroutine would use them again.
QCoro::Task<> PlayerTillSound::oneShot(QString asset, QString phrase) {
  try {
    SoundPlayer& one = player();
    co_await one.stop();
    co_await one.play(asset);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), phrase);
  }
}

void PlayerTillSound::loadCard() {
  if (_cardLoaded) return;
  _cardLoaded = true;
  try {
    SoundPlayer& card = ding();
    card.keepLoaded();
    card.setSource(QString::fromLatin1(kCardProcessing));
    try {
      card.rewindOnComplete();
    } catch (...) {
      // Without the rewind the next play starts it afresh instead.
    }
  } catch (...) {
    _cardLoaded = false;
    // Passed on so that each caller deals with it: prepareCard reports it, cardBody lets it fail
    // the card sound.
    throw;
  }
}

// A failure here is not final, as cardProcessing loads the sound again.
QCoro::Task<> PlayerTillSound::prepareCard() {
  try {
    loadCard();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("load the card processing sound"));
  }
  co_return;
}

QCoro::Task<> PlayerTillSound::cardBody() {
  loadCard();
  SoundPlayer& card = ding();
  // Listen for the end before playing, so a very short sound is not missed.
  auto end = withinLimit(nextCompletion(&card), Millis(kCardWaitMs));
  // The outcome is kept in a flag because C++ does not allow co_await inside a catch block.
  bool resumed = true;
  try {
    card.rewindAndResume();
  } catch (...) {
    resumed = false;
  }
  if (!resumed) co_await card.play(QString::fromLatin1(kCardProcessing));
  try {
    // The limit runs from before playback: a sound ending after 300 ms completes the wait then, a
    // two-second one at 900 ms while it plays on.
    co_await std::move(end);
  } catch (const StepTimedOut&) {
    // A long sound counts as done once the wait is over.
  }
}

QCoro::Task<> PlayerTillSound::cardProcessing() {
  // The time covers loading, starting and waiting, so a card sound not loaded beforehand shows up
  // as a longer entry.
  Stopwatch watch;
  watch.start();
  std::exception_ptr failure;
  try {
    co_await cardBody();
  } catch (...) {
    // Kept so that the log entry is written for a failure as well as a success, before the failure
    // is reported.
    failure = std::current_exception();
  }
  if (_log) {
    auto entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("card sound: pressed"), !failure);
    entry.ms = watch.elapsedMs();
    if (failure) entry.message = QStringLiteral("No sound: ") + errorText(failure);
    _log->add(std::move(entry));
  }
  if (failure) reportError(failure, currentStack(), QStringLiteral("play the card processing sound"));
}
