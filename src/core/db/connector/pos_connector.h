// What the till gives our sync client: a token for the sync service, fetched
// from the backend with the till's credential, and the upload of the writes
// the till database queued, one write transaction at a time on one chain, to
// the backend's "/sync/upload". Writes the cloud refuses are kept in
// `upload_errors` and leave the queue, so one bad record never blocks the
// sales behind it; journal rows the cloud has are deleted from the till. A
// refusal of the till itself (401) is noted and revokes the till.
#pragma once

#include <QObject>
#include <QString>

#include <coroutine>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/db/sync/crud_entry.h"
#include "core/db/sync/sync_connector.h"
#include "keelson/api/api_exception.h"

class ApiClient;
class SyncDatabase;
class TillStore;

class PosConnector final : public SyncConnector {
 public:
  using OnRevoked = std::function<void()>;
  // Records the reason the cloud gave for refusing the till.
  using NoteRefusal = std::function<void(const ApiException&)>;

  static constexpr Millis kUnavailablePause{15'000};
  static constexpr int kMostUploadsAtOnce = 500;

  // The API client and till store must outlive the connector. Refusals are
  // noted with `TillRefusal` unless another note is given.
  PosConnector(ApiClient& api, OnRevoked onRevoked, TillStore& tillStore, NoteRefusal noteRefusal = nullptr);
  ~PosConnector() override;

  QCoro::Task<std::optional<SyncCredentials>> fetchCredentials() override;
  // Starts one upload on the chain and completes with it.
  QCoro::Task<> uploadData(SyncDatabase& db) override;
  // Uploads until the queue is empty (at most 500 transactions).
  QCoro::Task<> uploadPending(SyncDatabase& db);

  // "tx 12 · seq 41 · sales 0190… R-1001 · 3 rows"
  static QString describeUpload(const std::vector<nlohmann::ordered_json>& writes, qint64 transactionId);
  // The write as the upload sends it.
  static nlohmann::ordered_json uploadOp(const CrudEntry& entry);

 private:
  class ChainTurn;
  QCoro::Task<> onChain(SyncDatabase& db);
  QCoro::Task<> _uploadOne(SyncDatabase& db);
  QCoro::Task<> _send(SyncDatabase& db, CrudTransaction transaction, std::vector<nlohmann::ordered_json> writes,
                      QString authorization, bool drain, QString text);
  QCoro::Task<> _forgetUploaded(SyncDatabase& db, std::vector<nlohmann::ordered_json> writes);
  void startRevocation(const QString& authorization);
  void passOnTurn();

  ApiClient& _api;
  OnRevoked _onRevoked;
  TillStore& _tillStore;
  NoteRefusal _noteRefusal;
  // The chain: whether an upload runs, and the uploads waiting their turn.
  bool _uploading = false;
  std::deque<std::coroutine_handle<>> _waiting;
  // The credential already revoked, so a refusal revokes once.
  std::optional<QString> _revoked;
  QObject _context;
};
