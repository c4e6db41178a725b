// The till clock on fake time: which answers correct the till time, the
// sentence of a correction, what the heartbeat reports, and the kept
// difference read back at the next start.
#include <QTest>

#include "core/db/heartbeat/till_clock.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// A store whose writes fail, as a full disk would.
class BrokenStore : public LocalStore {
 public:
  QCoro::Task<std::optional<LocalDocument>> readJson(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeJson(QString, LocalDocument) override {
    throw std::runtime_error("disk full");
    // Never reached, but a co_return is what makes this function a coroutine, so the error comes
    // out of the awaited task.
    co_return;
  }
  QCoro::Task<> deleteJson(QString) override { co_return; }
  QCoro::Task<std::optional<QString>> readSecret(QString) override { co_return std::nullopt; }
  QCoro::Task<> writeSecret(QString, QString) override { co_return; }
  QCoro::Task<> deleteSecret(QString) override { co_return; }
};

// The till clock keeps using the store and the note callback, so both are declared before it.
struct Fixture {
  FakeClock clock;
  MemoryLocalStore store;
  QStringList notes;
  TillClock tillClock{store, [this](const QString& note) { notes << note; }};

  // An answer whose server time says the cloud is `difference` ahead of the
  // PC, measured over `roundTrip`.
  void answer(Micros difference, Micros roundTrip = 400ms) {
    // Half the round trip is taken off because the till adds it back for the way home. For a
    // difference of 5 s over 400 ms the server time is 4.8 s ahead of the PC, and 4.8 s plus 200
    // ms gives 5 s again.
    const Instant serverTime = clock.pcNow() + difference - roundTrip / 2;
    awaitTask(tillClock.learn(serverTime, roundTrip));
  }
  std::optional<qint64> keptMs() {
    const auto document = awaitTask(store.readJson(QStringLiteral("till_clock")));
    if (!document) return std::nullopt;
    return (*document)["differenceMs"].get<qint64>();
  }
  QString report() const { return QString::fromStdString(tillClock.report().dump()); }
};

}  // namespace

// Each answer goes through learn, and its effect is read in four places: the note, the report for
// the heartbeat, tillNow() and the stored document. The correction lives in global shop time, so
// it is reset before and after each test.
class TestTillClock : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }
  void cleanup() { resetShopTimeForTests(); }

  void firstAnswer_data() {
    QTest::addColumn<qint64>("differenceMs");
    QTest::addColumn<qint64>("roundTripMs");
    QTest::addColumn<QString>("note");  // empty: none
    QTest::addColumn<QString>("report");
    QTest::addColumn<qint64>("tillAheadOfPcMs");
    // An ignored answer leaves the report empty, which differs from a measured difference of 0.
    QTest::newRow("round trip over 10 s is ignored") << qint64(30000) << qint64(12000) << ""
                                                     << "{}" << qint64(0);
    QTest::newRow("round trip of exactly 10 s counts")
        << qint64(30000) << qint64(10000) << "Till clock corrected: the PC is 30 seconds behind the cloud"
        << R"({"clockDifferenceSeconds":30})" << qint64(30000);
    // Just under the limit of 5 s: the answer counts, so the report says 0, but the till time is
    // not moved.
    QTest::newRow("4.9 s is put down to the network") << qint64(4900) << qint64(400) << ""
                                                      << R"({"clockDifferenceSeconds":0})" << qint64(0);
    QTest::newRow("5 s behind is corrected")
        << qint64(5000) << qint64(400) << "Till clock corrected: the PC is 5 seconds behind the cloud"
        << R"({"clockDifferenceSeconds":5})" << qint64(5000);
    // Only the note and the report round to 7 seconds; the till time moves by the full 7200 ms.
    QTest::newRow("7.2 s ahead is corrected")
        << qint64(-7200) << qint64(400) << "Till clock corrected: the PC is 7 seconds ahead of the cloud"
        << R"({"clockDifferenceSeconds":-7})" << qint64(-7200);
  }
  void firstAnswer() {
    QFETCH(qint64, differenceMs);
    QFETCH(qint64, roundTripMs);
    QFETCH(QString, note);
    QFETCH(QString, report);
    QFETCH(qint64, tillAheadOfPcMs);
    Fixture f;
    f.answer(milliseconds(differenceMs), milliseconds(roundTripMs));
    QCOMPARE(f.notes, note.isEmpty() ? QStringList() : QStringList{note});
    QCOMPARE(f.report(), report);
    QCOMPARE(tillNow() - f.clock.pcNow(), Micros(milliseconds(tillAheadOfPcMs)));
    // The difference is written to the store only when a correction was made.
    QCOMPARE(f.keptMs(), note.isEmpty() ? std::nullopt : std::optional(differenceMs));
  }

  void laterAnswerReportsTheChange() {
    Fixture f;
    f.answer(-7200ms);
    f.answer(3000ms);
    QCOMPARE(f.notes.last(), QStringLiteral("Till clock corrected: the PC is 3 seconds behind the cloud"));
    // From -7.2 s to 3 s is a change of 10.2 s, reported as 10.
    QCOMPARE(f.report(), QStringLiteral(R"({"clockDifferenceSeconds":3,"clockChangedSeconds":10})"));
    QCOMPARE(f.keptMs(), std::optional<qint64>(3000));
    // A confirming answer keeps the difference and forgets the change.
    f.answer(4000ms);
    // 4 s is only 1 s away from the 3 s in force, so no third correction follows and the 3 stays
    // in the report.
    QCOMPARE(f.notes.size(), 2);
    QCOMPARE(f.report(), QStringLiteral(R"({"clockDifferenceSeconds":3})"));
  }

  void theTillTimeMayGoBackOnceCorrected() {
    Fixture f;
    f.answer(60s);
    const Instant ahead = tillNow();
    // The PC clock was right after all: the till time goes back with it.
    f.answer(0s);
    QCOMPARE(tillNow(), f.clock.pcNow());
    // A clock that only moved forward would still stand a minute ahead here.
    QVERIFY(tillNow() < ahead);
    // An answer that confirms the difference also lets go of a kept floor.
    keepTimeAfter(f.clock.pcNow() + 1h);
    f.answer(1s);
    // The floor lay an hour ahead; had it stayed, tillNow() would be held there.
    QCOMPARE(tillNow(), f.clock.pcNow());
  }

  void loadPutsTheKeptDifferenceInForce_data() {
    QTest::addColumn<QString>("document");  // empty: none
    QTest::addColumn<qint64>("tillAheadOfPcMs");
    QTest::addColumn<QString>("report");
    // The kept difference applies from the start, before the first answer, and to the millisecond.
    QTest::newRow("kept difference") << R"({"differenceMs":-7200})" << qint64(-7200)
                                     << R"({"clockDifferenceSeconds":-7})";
    QTest::newRow("no document") << "" << qint64(0) << "{}";
    // The number is given as text, so it is passed over as if nothing had been kept.
    QTest::newRow("not a whole number") << R"({"differenceMs":"7200"})" << qint64(0) << "{}";
  }
  void loadPutsTheKeptDifferenceInForce() {
    QFETCH(QString, document);
    QFETCH(qint64, tillAheadOfPcMs);
    QFETCH(QString, report);
    Fixture f;
    if (!document.isEmpty()) {
      awaitTask(f.store.writeJson(QStringLiteral("till_clock"), Json::parse(document.toStdString())));
    }
    awaitTask(f.tillClock.load());
    QCOMPARE(tillNow() - f.clock.pcNow(), Micros(milliseconds(tillAheadOfPcMs)));
    QCOMPARE(f.report(), report);
  }

  void aFailedSaveIsReportedAndTheCorrectionStands() {
    FakeClock clock;
    BrokenStore store;
    QStringList reports;
    errorListeners().push_back(
        [&](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    TillClock tillClock(store);
    // With a round trip of 0 nothing is added for the way home, so the difference is exactly 20 s.
    awaitTask(tillClock.learn(clock.pcNow() + 20s, 0s));
    // Removed before the checks, which return from the test when they fail and would leave the
    // listener pointing at a local list.
    errorListeners().pop_back();
    QCOMPARE(reports, QStringList{"till clock save"});
    // The correction is in force although it could not be stored; it would only be missing at the
    // next start.
    QCOMPARE(tillNow() - clock.pcNow(), Micros(20s));
  }
};

QTEST_GUILESS_MAIN(TestTillClock)
#include "tst_till_clock.moc"
