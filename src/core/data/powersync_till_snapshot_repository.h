// The snapshot's facts as the till database holds them: the upload queue
// (`ps_crud`), `upload_errors`, the journal rows and the kept time of the
// last one sent, and the database's pages.
#pragma once

#include <memory>

#include "core/data/till_snapshot_repository.h"

class SyncDatabase;

class PowerSyncTillSnapshotRepository final : public TillSnapshotRepository {
 public:
  explicit PowerSyncTillSnapshotRepository(std::shared_ptr<SyncDatabase> db);

  QCoro::Task<QList<QueuedTransaction>> waiting() override;
  QCoro::Task<qint64> waitingCount() override;
  QCoro::Task<QList<RefusedUpload>> refusedUploads() override;
  QCoro::Task<std::optional<QString>> lastSentJournalAt() override;
  QCoro::Task<std::optional<qint64>> databaseBytes() override;

 private:
  std::shared_ptr<SyncDatabase> _db;
};
