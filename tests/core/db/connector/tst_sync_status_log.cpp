// The sync client's status in the sync log: a download's start and end, and
// each new download or upload error once, with a word when it clears.
#include <QTest>

#include "core/db/connector/sync_log.h"
#include "core/db/connector/sync_status_log.h"
#include "keelson/api/api_exception.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

// Feeds a series of client statuses to the status log and compares the entries that come out. What
// is written depends on how a status differs from the one before, so the order of the calls is
// part of the test. Both logs keep global memory and both are reset in init.
class TestSyncStatusLog : public QObject {
  Q_OBJECT

  std::vector<SyncLogEntry> _entries;

  static SyncClientStatus status(bool connected, bool downloading, std::exception_ptr download = nullptr,
                                 std::exception_ptr upload = nullptr) {
    SyncClientStatus status;
    status.connected = connected;
    status.downloading = downloading;
    status.downloadError = std::move(download);
    status.uploadError = std::move(upload);
    return status;
  }
  // Folds operation and outcome into one text per entry, so a single comparison checks order,
  // number and result.
  QStringList ops() const {
    QStringList ops;
    for (const SyncLogEntry& entry : _entries) ops << entry.op + (entry.ok ? " ok" : " failed");
    return ops;
  }

 private slots:
  void init() {
    resetSyncLogForTests();
    resetSyncStatusLogForTests();
    _entries.clear();
    syncLogHook() = [this](const SyncLogEntry& entry) { _entries.push_back(entry); };
  }
  void cleanup() { syncLogHook() = nullptr; }

  void downloadsAndErrorsAreLoggedOnce() {
    FakeClock clock;
    const auto broken = std::make_exception_ptr(std::runtime_error("bad line"));
    const auto offline = std::make_exception_ptr(ApiException("network", "offline"));
    const auto refused = std::make_exception_ptr(ApiException("validation_failed", "No", 400));
    logPowerSyncStatus(status(true, true));
    clock.advance(90s);
    logPowerSyncStatus(status(true, false));
    logPowerSyncStatus(status(false, false, broken));
    // The same error again: no second entry.
    logPowerSyncStatus(status(false, false, broken));
    // The download error turns into a network one, which is neither logged nor taken as a
    // recovery; only the new upload error is written.
    logPowerSyncStatus(status(false, false, offline, refused));
    // The download error is gone, so its recovery is written now; the upload error is unchanged
    // and stays silent until the next status clears it.
    logPowerSyncStatus(status(true, false, nullptr, refused));
    logPowerSyncStatus(status(true, false));

    QCOMPARE(ops(), QStringList({"sync · download ok", "sync · download ok", "sync · powersync download failed",
                                 "sync · powersync upload failed", "sync · powersync download ok",
                                 "sync · powersync upload ok"}));
    QCOMPARE(_entries[0].detail, QStringLiteral("products and data downloading"));
    // The 90 s the clock moved between the start and the end of the download.
    QCOMPARE(_entries[1].ms, 90'000);
    QVERIFY(_entries[1].detail->startsWith("download finished, started "));
    QVERIFY(_entries[2].detail->contains("not connected"));
  }
};

QTEST_GUILESS_MAIN(TestSyncStatusLog)
#include "tst_sync_status_log.moc"
