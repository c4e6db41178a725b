// Our sync client's connection to the sync service: a thin host around the
// service's own client core, which keeps the buckets, checks the checksums
// and decides when a checkpoint is applied. With a connector's credentials
// the host opens the download stream the core asks for, hands it each line
// as the core takes them, carries out the core's instructions (credentials,
// closing the stream, status), uploads the till's queued writes through the
// connector and tells the core of them, and reconnects after a growing pause.
// Its status stream tells the till's services how syncing goes.
#pragma once

#include <QNetworkAccessManager>

#include <cstdint>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sync_client_status.h"
#include "core/db/sync/sync_connector.h"
#include "core/db/sync/sync_database.h"

class SeamTimer;

class SyncClient final : public SyncStatusStream {
  Q_OBJECT
 public:
  // A stream that stays silent this long (the service sends keep-alive lines
  // far more often) is taken for dead and opened again.
  static constexpr Millis kSilenceLimit{90'000};
  static constexpr Millis kRequestTimeout{20'000};
  // The shortest pause between one stream and the next (but for the one
  // quick restart with a renewed token), and the longest, reached by
  // doubling while streams keep failing.
  static constexpr Millis kShortestPause{5000};
  static constexpr Millis kLongestPause{30'000};
  // A stream open this long before it ends counts as a steady one: only then
  // do the pauses start again from the shortest. A completed checkpoint alone
  // does not, or a stream that fails just after each checkpoint would be
  // opened again every few seconds for ever.
  static constexpr Millis kSteadyStream{60'000};
  // A line refused for its size comes again, whole, on every stream until
  // the row changes in the cloud: the next try after such a refusal waits an
  // hour, doubling while the line is refused again, at most eight hours,
  // rather than fetching the same megabytes every half minute.
  static constexpr Millis kRefusedLinePause{3'600'000};
  static constexpr Millis kLongestRefusedLinePause{8 * 3'600'000};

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
  QCoro::Task<> startIteration(std::shared_ptr<Session> session);
  QCoro::Task<> control(std::shared_ptr<Session> session, QString op, QVariant payload);
  QCoro::Task<> handleInstructions(std::shared_ptr<Session> session, std::string instructions);
  QCoro::Task<> fetchCredentials(std::shared_ptr<Session> session, bool expired);
  void openStream(const std::shared_ptr<Session>& session, std::string request);
  void watchStream(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream);
  void armSilence(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream);
  QCoro::Task<> feedLines(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream);
  // After a steady stream, the pauses start again from the shortest.
  void forgiveAfterSteadyStream(const std::shared_ptr<Session>& session);
  void failIteration(const std::shared_ptr<Session>& session, std::exception_ptr error);
  void endIteration(const std::shared_ptr<Session>& session, bool hidden);
  void closeStream(const std::shared_ptr<Session>& session);
  void scheduleRestart(const std::shared_ptr<Session>& session, Millis pause);
  void applyCoreStatus(const std::string& statusJson);

  QCoro::Task<> runUploads(std::shared_ptr<Session> session);
  void scheduleUploadRetry(const std::shared_ptr<Session>& session);
  QCoro::Task<> settleWriteCheckpoint(std::shared_ptr<Session> session);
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
