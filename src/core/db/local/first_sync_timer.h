// How long the first full download of a new till database took, in whole
// seconds from start-up, measured once and kept for ever; the heartbeat
// reports it.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/stopwatch.h"

class SyncDatabase;

// What the timer needs of the sync client: whether this database has ever
// completed a full download, and each new status as it comes.
class SyncClientProgress : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual QCoro::Task<bool> hasSynced() = 0;

 signals:
  // A new status; `hasSynced` is true once a full download has completed.
  void statusChanged(bool hasSynced);
  // The status stream failed.
  void statusFailed(const QString& message);
};

class SyncClient;

// The progress of the till's own sync client.
class SyncClientProgressOf final : public SyncClientProgress {
 public:
  explicit SyncClientProgressOf(std::shared_ptr<SyncClient> client, QObject* parent = nullptr);
  // Read once the client has loaded the state kept in the database.
  QCoro::Task<bool> hasSynced() override;

 private:
  std::shared_ptr<SyncClient> _client;
};

class FirstSyncTimer : public QObject {
  Q_OBJECT
 public:
  static inline const QString kKey = QStringLiteral("first_sync_seconds");

  FirstSyncTimer(std::shared_ptr<SyncDatabase> db, SyncClientProgress* progress, QObject* parent = nullptr);
  ~FirstSyncTimer() override;

  // Starts measuring unless the database has synced before or a time is
  // already kept. Never throws.
  QCoro::Task<void> start();
  [[nodiscard]] bool isListening() const { return static_cast<bool>(_listening); }

  // The kept seconds, or none when none are kept or the kept text is not a
  // whole number. Throws on a database error.
  static QCoro::Task<std::optional<qint64>> read(std::shared_ptr<SyncDatabase> db);

 signals:
  // The first full download finished and its time was kept (or was already).
  void kept();

 private:
  void onStatus(bool hasSynced);
  QCoro::Task<void> keep(std::int64_t seconds);
  void stopListening();

  std::shared_ptr<SyncDatabase> _db;
  SyncClientProgress* _progress;
  Stopwatch _stopwatch;
  QMetaObject::Connection _listening;
  QMetaObject::Connection _failing;
};
