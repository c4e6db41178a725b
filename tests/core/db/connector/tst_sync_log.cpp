// The sync log: a failure is logged once per ten minutes with a count of the
// repeats, a recovery once, network failures never; the sync client's own
// warnings reach it keyed by their first 60 characters.
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include "core/db/connector/sync_log.h"
#include "core/db/pos_database.h"
#include "keelson/api/api_exception.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Formats in the PC's own time zone, so the expected texts below hold in whichever zone the test
// runs.
QString hourMinute(Instant time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone()).toString("HH:mm");
}

std::exception_ptr failure(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

}  // namespace

// Each test feeds the log and then judges only what came out of it: the hook set in init collects
// the written entries in _entries, so a swallowed repeat shows up as a missing entry. The log's
// memory and the hook are global, which is why both are reset around each test. Time moves only
// through the FakeClock a test creates.
class TestSyncLog : public QObject {
  Q_OBJECT

  std::vector<SyncLogEntry> _entries;

 private slots:
  void init() {
    resetSyncLogForTests();
    _entries.clear();
    syncLogHook() = [this](const SyncLogEntry& entry) { _entries.push_back(entry); };
  }
  // The hook captures this test object, so it must not stay set once the test is over.
  void cleanup() { syncLogHook() = nullptr; }

  void repeatsAreCountedForTenMinutes() {
    FakeClock clock;
    const Instant start = clock.pcNow();
    // The calls fall at minutes 0 to 24 and entries come out at 0, 10 and 20. The second entry
    // counts the calls of minutes 1 to 10, itself included, which makes 10; the third counts 11 to
    // 20. Both name the first failure's time, and minutes 21 to 24 leave no entry.
    for (int minute = 0; minute < 25; ++minute) {
      logSyncError("upload", failure("disk full"), std::nullopt, std::nullopt, QStringLiteral("k"));
      clock.advance(1min);
    }
    QCOMPARE(_entries.size(), size_t(3));
    QCOMPARE(_entries[0].op, QStringLiteral("sync · upload"));
    QCOMPARE(_entries[0].code, QStringLiteral("std::runtime_error"));
    QCOMPARE(_entries[0].detail, QStringLiteral("disk full"));
    QVERIFY(!_entries[0].ok);
    const QString seen = QStringLiteral("seen 10 times since ") + hourMinute(start) + QStringLiteral(" · disk full");
    QCOMPARE(_entries[1].detail, seen);
    QCOMPARE(_entries[2].detail, seen);
  }

  void recoveryIsLoggedOnceAndResetsTheCount() {
    FakeClock clock;
    const Instant start = clock.pcNow();
    logSyncError("sync token", failure("refused"), std::nullopt);
    clock.advance(90s);
    logSyncError("sync token", failure("refused"), std::nullopt);
    logSyncRecovered("sync token", QStringLiteral("token fetched"));
    // Nothing is failing any more, so this second recovery adds no entry.
    logSyncRecovered("sync token");
    QCOMPARE(_entries.size(), size_t(2));
    QVERIFY(_entries[1].ok);
    // Measured from the first failure at 0 s, not from the repeat at 90 s.
    QCOMPARE(_entries[1].ms, 90000);
    QCOMPARE(_entries[1].detail,
             QStringLiteral("working again after failing since ") + hourMinute(start) + " · token fetched");
    // Still within ten minutes of the first failure, so this is written only because the recovery
    // cleared the count.
    logSyncError("sync token", failure("refused"), std::nullopt);
    QCOMPARE(_entries.size(), size_t(3));
  }

  void networkFailuresAreNeverLogged() {
    FakeClock clock;
    logSyncError("cloud fallback", std::make_exception_ptr(ApiException("network", "offline")), std::nullopt);
    logSyncRecovered("cloud fallback");
    QVERIFY(_entries.empty());
  }

  void backendRefusalsCarryCodeStatusAndRequest() {
    FakeClock clock;
    logSyncError("upload refused",
                 std::make_exception_ptr(ApiException("conflict", "Already recorded", 409, QStringLiteral("r-7"))),
                 QStringLiteral("at frame 1"), QStringLiteral("card 4111 1111 1111 1111 sale s1"));
    // The same operation twice, but under different keys, so neither counts as a repeat of the
    // other.
    logSyncError("upload refused", failure("a"), std::nullopt, std::nullopt, QStringLiteral("one"));
    logSyncError("upload refused", failure("b"), std::nullopt, std::nullopt, QStringLiteral("two"));
    QCOMPARE(_entries.size(), size_t(3));
    QCOMPARE(_entries[0].code, QStringLiteral("conflict 409"));
    QCOMPARE(_entries[0].message, QStringLiteral("Already recorded"));
    QCOMPARE(_entries[0].detail, QStringLiteral("request r-7 · card [card number removed] sale s1"));
  }

  void syncClientWarningsAreKeyedByTheirStart() {
    FakeClock clock;
    const SyncLogger logger = powerSyncLogger();
    const QString longText = QString(60, QLatin1Char('w')) + QString(140, QLatin1Char('x'));
    // The 200 characters arrive whole in the detail; only the key is cut to 60.
    logger(SyncLogRecord{SyncLogRecord::kWarning, longText, {}});
    // Its first 60 characters equal those of the record before, so it is counted as a repeat
    // although the tail differs.
    logger(SyncLogRecord{SyncLogRecord::kWarning, QString(60, QLatin1Char('w')) + "other tail", {}});
    logger(SyncLogRecord{SyncLogRecord::kInfo, "opened", {}});
    logger(SyncLogRecord{SyncLogRecord::kSevere, "could not open", failure("file is not a database")});
    QCOMPARE(_entries.size(), size_t(2));
    QCOMPARE(_entries[0].op, QStringLiteral("sync · powersync"));
    // A record without an exception gets this fixed code; one with an exception gets the
    // exception's type name.
    QCOMPARE(_entries[0].code, QStringLiteral("StateError"));
    QCOMPARE(_entries[0].detail, longText);
    QCOMPARE(_entries[1].code, QStringLiteral("std::runtime_error"));
    QCOMPARE(_entries[1].detail, QStringLiteral("could not open · file is not a database"));
  }
};

QTEST_GUILESS_MAIN(TestSyncLog)
#include "tst_sync_log.moc"
