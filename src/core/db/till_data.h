// What the Data tab of the diagnostics screen does to the till database: it
// counts what waits to be sent, counts the rows of the main synced tables with
// their last update, explains where a scanned code is known, fetches missing
// products on demand, and rebuilds the till's synced data by clearing it and
// downloading it again, which it refuses while the till is offline, a sale is
// open or changes wait to be sent.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class SyncDatabase;

// Why a rebuild is refused.
enum class RebuildBlock { waitingToSend, offline, saleOpen };

// The sentence staff see for a refused rebuild.
QString rebuildBlockText(RebuildBlock block);

struct TableCount {
  QString label;
  QString table;
  qint64 rows = 0;  // -1 when the table could not be counted
  std::optional<Instant> updatedAt;
  bool operator==(const TableCount&) const = default;
};

struct TableGroup {
  QString title;
  QList<TableCount> tables;
  bool operator==(const TableGroup&) const = default;
};

// Whether a scanned code is known in one place, in one sentence.
struct BarcodeLine {
  QString label;
  bool ok = false;
  QString text;
  bool operator==(const BarcodeLine&) const = default;
};

// The sync side of the Data tab's repairs.
class TillDataSync {
 public:
  virtual ~TillDataSync() = default;
  // Disconnects the sync client and clears its synced data, keeping the
  // local-only tables.
  virtual QCoro::Task<void> disconnectAndClear() = 0;
  // Connects the sync service again with the till's connector.
  virtual QCoro::Task<void> reconnect() = 0;
  // Runs the products catch-up; true when it ran to its end.
  virtual QCoro::Task<bool> catchUpProducts() = 0;
};

class TillData {
 public:
  // Without a database nothing is counted, listed or explained; without the
  // sync side every rebuild is refused as offline and nothing is fetched.
  explicit TillData(std::shared_ptr<SyncDatabase> db = nullptr, std::shared_ptr<TillDataSync> sync = nullptr);

  // Row operations waiting in the upload queue.
  QCoro::Task<qint64> unsent();
  // The four groups of counted tables; empty without a database.
  QCoro::Task<QList<TableGroup>> tables();
  // Why a rebuild would be refused now, checked in the order offline, sale
  // open, waiting to send; none when it may go ahead.
  QCoro::Task<std::optional<RebuildBlock>> blocked(bool online, bool saleOpen);
  // Refuses as `blocked` does, else clears the synced data and reconnects
  // (the download then runs in the background); none when started. A step
  // that fails goes to the sync log and fails the rebuild, after connecting
  // again has still been tried.
  QCoro::Task<std::optional<RebuildBlock>> rebuild(bool online, bool saleOpen);
  // Where the code is known: this shop, the shared catalogue, and the list
  // of codes waiting to be asked online, in that order; empty for a blank code.
  QCoro::Task<QList<BarcodeLine>> checkBarcode(QString code);
  // Runs the products catch-up; true when it ran to its end.
  QCoro::Task<bool> fetchMissing();

 private:
  std::shared_ptr<SyncDatabase> _db;
  std::shared_ptr<TillDataSync> _sync;
};
