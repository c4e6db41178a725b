// Our sync client's connection to the sync service: with a connector's
// credentials it opens the download stream, keeps the buckets' operations as
// they arrive, applies each whole checkpoint to the synced tables, uploads
// the till's queued writes through the connector, and reconnects with a
// growing pause after failures. Its status stream tells the till's services
// how syncing goes.
#pragma once

#include <QNetworkAccessManager>
#include <QPointer>

#include <memory>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sync_client_status.h"
#include "core/db/sync/sync_connector.h"
#include "core/db/sync/sync_database.h"
#include "core/db/sync/sync_protocol.h"

class SeamTimer;

class SyncClient final : public SyncStatusStream {
  Q_OBJECT
 public:
  // A stream that stays silent this long (the service sends keep-alive lines
  // far more often) is taken for dead and opened again.
  static constexpr Millis kSilenceLimit{90'000};
  static constexpr Millis kRequestTimeout{20'000};

  // Reads the saved sync time at once (see `ready`).
  explicit SyncClient(std::shared_ptr<SyncDatabase> db, QObject* parent = nullptr);
  ~SyncClient() override;

  [[nodiscard]] SyncClientStatus currentStatus() const override { return _status; }
  [[nodiscard]] const std::shared_ptr<SyncDatabase>& database() const { return _db; }

  // Completes once the saved sync time and has-synced flag are read.
  QCoro::Task<> ready();

  // Starts syncing with the connector, after ending any earlier connection.
  void connectWith(std::shared_ptr<SyncConnector> connector);
  // Ends the stream, the uploads and every retry. Safe to repeat.
  void disconnectFromService();
  // Disconnects, then deletes every synced row, every queued write and what
  // is kept of the buckets; local-only tables stay.
  QCoro::Task<> disconnectAndClear();

 private:
  struct Session;
  struct Stream;

  QCoro::Task<> loadSavedState();
  QCoro::Task<> openStream(std::shared_ptr<Session> session);
  QCoro::Task<> openStreamOnce(std::shared_ptr<Session> session);
  void watchReply(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream);
  void readStream(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream);
  QCoro::Task<> processLines(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream);
  QCoro::Task<> handleLine(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream, SyncLine line);
  QCoro::Task<> completeCheckpoint(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream, bool checkSums);
  void endStream(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream,
                 std::exception_ptr error, Millis delay);
  void scheduleReconnect(const std::shared_ptr<Session>& session, std::optional<Millis> delay = std::nullopt);

  QCoro::Task<> runUploads(std::shared_ptr<Session> session);
  void scheduleUploadRetry(const std::shared_ptr<Session>& session);
  QCoro::Task<std::int64_t> fetchWriteCheckpoint(std::shared_ptr<Session> session);
  void onTablesChanged(const QSet<QString>& tables);

  template <typename Change>
  void updateStatus(Change change);

  std::shared_ptr<SyncDatabase> _db;
  QNetworkAccessManager _network;
  SyncClientStatus _status;
  std::shared_ptr<Session> _session;
  SeamTimer* _reconnectTimer;
  SeamTimer* _uploadTimer;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
