// What the till database says of the till's uploads, for the snapshot support
// sees when it asks for the logs: the transactions waiting in the upload
// queue, the rows the backend refused, when a journal row last got through
// and how big the database is. Values whose form follows what was stored
// (texts or numbers) stay as stored. Database failures pass to the caller.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

// One transaction waiting in the upload queue, summed over its rows.
struct QueuedTransaction {
  // When its first row happened, as stored; null when no row says.
  QVariant at;
  // The type of its money row (sale, refund, void, cash, shift, hold), "" when it has none.
  QString moneyType;
  // Every row type it holds, comma-separated.
  QString types;
  // Its receipt or refund number, its amount in pence and its journal
  // number, as stored; null when it has none.
  QVariant number;
  QVariant pence;
  QVariant seq;
  qint64 rows = 0;
  std::optional<QString> staffId;
};

// A row the backend refused to take.
struct RefusedUpload {
  QVariant at;
  QVariant table;
  QVariant rowId;
  QVariant code;
  QVariant message;
};

class TillSnapshotRepository {
 public:
  virtual ~TillSnapshotRepository() = default;

  // The first 100 transactions waiting to be uploaded, oldest first.
  virtual QCoro::Task<QList<QueuedTransaction>> waiting() = 0;
  // How many transactions wait to be uploaded.
  virtual QCoro::Task<qint64> waitingCount() = 0;
  // The 50 latest refused rows, newest first.
  virtual QCoro::Task<QList<RefusedUpload>> refusedUploads() = 0;
  // When the latest journal row that got through happened, as stored.
  virtual QCoro::Task<std::optional<QString>> lastSentJournalAt() = 0;
  // The database's size in bytes.
  virtual QCoro::Task<std::optional<qint64>> databaseBytes() = 0;
};
