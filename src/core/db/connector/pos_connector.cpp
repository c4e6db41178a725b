// The sync token call, the upload chain and the handling of the backend's
// answers to uploads.
#include "core/db/connector/pos_connector.h"

#include <QUrl>

#include <utility>

#include "core/db/connector/last_sent_journal.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/net/till_refusal.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

using Json = nlohmann::ordered_json;

namespace {

// Turns the till's credential into sync credentials and carries queued write transactions to the
// backend. An upload enters through `uploadData`, waits for its turn in `onChain`, is built and
// logged by `_uploadOne`, and is sent by `_send`. There the order matters: refusals are stored
// first, then the transaction is completed, and only then does `_forgetUploaded` delete journal
// rows. An exception before completion leaves the transaction queued for a later upload. The token
// call and the upload share `startRevocation`, which acts once per credential.
const QString kTokenSource = QStringLiteral("sync token");

// A token answer the till cannot use.
class UnreadableAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Copies the API error out, so that callers can look at status and code outside a catch block,
// where `co_await` is allowed. `error` must not be null, since rethrowing a null pointer is
// undefined; callers ask only after a failure was caught.
std::optional<ApiException> apiErrorOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& api) {
    return api;
  } catch (...) {
    return std::nullopt;
  }
}

// A missing key, a null and a number all end in the same exception. An empty string passes here,
// so further checks are up to `readCredentials`.
QString textField(const Json& data, const char* key) {
  const auto found = data.find(key);
  if (found == data.end() || !found->is_string()) {
    throw UnreadableAnswer(std::string("the token answer has no text \"") + key + "\"");
  }
  return QString::fromStdString(found->get<std::string>());
}

// Gives complete credentials or throws `UnreadableAnswer`. Strict mode makes a malformed address
// invalid instead of having QUrl repair it, and the host is checked separately because a URL can
// be valid without one.
SyncCredentials readCredentials(const Json& data) {
  if (!data.is_object()) throw UnreadableAnswer("the token answer is not an object");
  const QUrl endpoint(textField(data, "endpoint"), QUrl::StrictMode);
  const QString token = textField(data, "token");
  const std::optional<Instant> expiresAt = parseIso(textField(data, "expiresAt"));
  if (!expiresAt) throw UnreadableAnswer("the token's expiry is not a time");
  const QString scheme = endpoint.scheme().toLower();
  if (!endpoint.isValid() || endpoint.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    throw UnreadableAnswer("the sync service's address is not a web address");
  }
  // The token and the shop's data travel to this address.
  if (!isAllowedSyncEndpoint(endpoint)) throw UnreadableAnswer("the sync service's address is not an https address");
  return SyncCredentials{endpoint, token, *expiresAt};
}

// Text comes out without the quotes that `dump` would add: "R-1001" gives R-1001, 41 gives 41, and
// other values such as true appear as their JSON text.
QString jsonValueText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  return QString::fromStdString(value.dump());
}

// The lenient counterpart of `textField`: a wrong shape gives the fallback instead of an
// exception. A text that is present but empty is returned as it is, not replaced.
QString stringOr(const Json& object, const char* key, const QString& fallback) {
  if (!object.is_object()) return fallback;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return fallback;
  return QString::fromStdString(found->get<std::string>());
}

}  // namespace

// Awaiting this takes the upload turn. If no upload runs, `await_ready` sets the flag and the
// coroutine goes on without suspending; otherwise its handle joins the back of `_waiting`. A
// resumed waiter already owns the turn, because `passOnTurn` leaves the flag set for it. Nothing
// is locked, so uploads must be started on one thread.
class PosConnector::ChainTurn {
 public:
  explicit ChainTurn(PosConnector* connector) : _connector(connector) {}
  bool await_ready() const noexcept {
    if (_connector->_uploading) return false;
    _connector->_uploading = true;
    return true;
  }
  void await_suspend(std::coroutine_handle<> handle) { _connector->_waiting.push_back(handle); }
  void await_resume() const noexcept {}

 private:
  PosConnector* _connector;
};

PosConnector::PosConnector(ApiClient& api, OnRevoked onRevoked, TillStore& tillStore, NoteRefusal noteRefusal)
    : _api(api),
      _onRevoked(std::move(onRevoked)),
      _tillStore(tillStore),
      _noteRefusal(noteRefusal ? std::move(noteRefusal) : NoteRefusal(&TillRefusal::note)) {}

PosConnector::~PosConnector() = default;

// The credential is remembered before the callback is queued, so a 401 seen by both the token call
// and an upload gives one callback, while a different credential can be revoked later. Posting to
// `_context` means Qt drops the callback if the connector is destroyed first.
void PosConnector::startRevocation(const QString& authorization) {
  if (_revoked == authorization) return;
  _revoked = authorization;
  // Never inside the upload or token call that saw the refusal.
  QMetaObject::invokeMethod(
      &_context,
      [onRevoked = _onRevoked] {
        if (onRevoked) onRevoked();
      },
      Qt::QueuedConnection);
}

// No value means the till has no credential or the backend answered 401; every other failure is
// logged and thrown. The caller can thus tell "not a till" from "try again".
QCoro::Task<std::optional<SyncCredentials>> PosConnector::fetchCredentials() {
  const std::optional<QString> authorization = co_await _tillStore.authorization();
  if (!authorization) co_return std::nullopt;

  Json data;
  std::exception_ptr failure;
  ErrorStack stack;
  try {
    auto call = _api.post(QStringLiteral("/tills/powersync-token"), authorization);
    data = co_await call;
  } catch (...) {
    // The failure is carried out of the handler because the pause further down needs `co_await`,
    // which C++ forbids inside a catch block. The stack is taken here, while the exception is
    // still being handled.
    failure = std::current_exception();
    stack = currentStack();
  }
  if (failure) {
    const std::optional<ApiException> api = apiErrorOf(failure);
    if (api && api->status() == 401) {
      if (_noteRefusal) _noteRefusal(*api);
      logSyncError(kTokenSource, failure, stack,
                   QStringLiteral("this till was removed or taken over (") +
                       api->reason().value_or(QStringLiteral("no reason given")) + QLatin1Char(')'));
      startRevocation(*authorization);
      co_return std::nullopt;
    }
    if (!api) {
      logSyncError(kTokenSource, failure, stack, QStringLiteral("unreadable answer"));
      std::rethrow_exception(failure);
    }
    logSyncError(kTokenSource, failure, stack);
    // Holds the exception back for 15 seconds, which delays any retry the caller makes while the
    // backend says it is unavailable.
    if (api->code() == QLatin1String("service_unavailable")) co_await sleepFor(kUnavailablePause);
    std::rethrow_exception(failure);
  }

  SyncCredentials credentials;
  try {
    credentials = readCredentials(data);
  } catch (...) {
    logSyncError(kTokenSource, std::current_exception(), currentStack(), QStringLiteral("unreadable answer"));
    throw;
  }
  // Reached only once the answer has been read in full, so an answer that arrives but cannot be
  // used does not end the failing period in the log.
  logSyncRecovered(kTokenSource);
  co_return credentials;
}

// With a waiter in line `_uploading` stays true, so an upload that arrives before the queued
// resume runs cannot slip in ahead. The resume goes through the event loop because this is called
// from a destructor while the finished upload is still unwinding.
void PosConnector::passOnTurn() {
  if (_waiting.empty()) {
    _uploading = false;
    return;
  }
  const std::coroutine_handle<> next = _waiting.front();
  _waiting.pop_front();
  QMetaObject::invokeMethod(
      &_context, [next] { next.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> PosConnector::uploadData(SyncDatabase& db) { return onChain(db); }

QCoro::Task<> PosConnector::onChain(SyncDatabase& db) {
  // Each upload waits for the one before it, whether that one worked or not.
  ChainTurn turn(this);
  co_await turn;
  // Created only after the turn is held, and its destructor runs on a normal end and on an
  // exception alike. Without it one failed upload would leave the chain blocked for good.
  struct Release {
    PosConnector* connector;
    ~Release() { connector->passOnTurn(); }
  } release{this};
  auto uploading = _uploadOne(db);
  co_await uploading;
}

// The drain credential is asked for only when the till has no ordinary one. An exception from an
// upload ends the loop and reaches the caller, with the rest of the queue untouched.
QCoro::Task<> PosConnector::uploadPending(SyncDatabase& db) {
  if (!co_await _tillStore.authorization() && !co_await _tillStore.drainAuthorization()) co_return;
  for (int i = 0; i < kMostUploadsAtOnce; ++i) {
    const std::optional<CrudTransaction> before = co_await db.nextCrudTransaction();
    if (!before) co_return;
    auto uploading = uploadData(db);
    co_await uploading;
    // Comparing the ids around one upload shows whether the queue moved: 12 then 13 goes on, 12
    // then 12 stops. `uploadData` returns normally when it has no credential, so without this
    // check the loop would repeat up to 500 times for nothing.
    const std::optional<CrudTransaction> after = co_await db.nextCrudTransaction();
    // Nothing went (the credential went away meanwhile).
    if (after && after->transactionId == before->transactionId) co_return;
  }
}

// `data` is present in every op, as null when the entry holds no object, and `describeUpload`
// relies on that. `metadata` is left out when there is none.
Json PosConnector::uploadOp(const CrudEntry& entry) {
  Json op = Json::object();
  op["op"] = toString(entry.op).toStdString();
  op["table"] = entry.table.toStdString();
  op["id"] = entry.id.toStdString();
  op["data"] = entry.data.is_object() ? entry.data : Json(nullptr);
  if (entry.metadata) op["metadata"] = entry.metadata->toStdString();
  return op;
}

// Builds the text that identifies an upload in the log. The writes must come from `uploadOp`,
// since reading a missing "data" key from a const JSON object is undefined. An empty transaction
// 12 gives "tx 12 · 0 rows".
QString PosConnector::describeUpload(const std::vector<Json>& writes, qint64 transactionId) {
  QStringList parts{QStringLiteral("tx ") + QString::number(transactionId)};
  for (const Json& write : writes) {
    if (stringOr(write, "table", {}) != QLatin1String("till_transactions")) continue;
    const Json& data = write["data"];
    if (data.is_object() && data.contains("seq") && !data["seq"].is_null()) {
      parts << QStringLiteral("seq ") + jsonValueText(data["seq"]);
    }
    break;
  }
  static const QStringList moneyTables{QStringLiteral("sales"),      QStringLiteral("sale_returns"),
                                       QStringLiteral("sale_voids"), QStringLiteral("cash_movements"),
                                       QStringLiteral("shifts"),     QStringLiteral("held_sales")};
  // The order of the writes decides, not the order of `moneyTables`: with a shift before a sale,
  // the shift is named. If no money table is among them, the first write stands in.
  const Json* money = nullptr;
  for (const Json& write : writes) {
    if (moneyTables.contains(stringOr(write, "table", {}))) {
      money = &write;
      break;
    }
  }
  if (!money && !writes.empty()) money = &writes.front();
  if (money) {
    QStringList words{stringOr(*money, "table", {}), stringOr(*money, "id", {})};
    const Json& data = (*money)["data"];
    for (const char* key : {"receipt_number", "return_number"}) {
      if (data.is_object() && data.contains(key) && !data[key].is_null()) {
        words << jsonValueText(data[key]);
        break;
      }
    }
    parts << words.join(QLatin1Char(' '));
  }
  parts << QString::number(writes.size()) + QStringLiteral(" rows");
  return parts.join(QStringLiteral(" · "));
}

// Returns normally, with nothing sent, when the queue is empty or no credential exists. The
// ordinary credential is preferred; `drain` tells `_send` that the other one is in use.
QCoro::Task<> PosConnector::_uploadOne(SyncDatabase& db) {
  const std::optional<CrudTransaction> transaction = co_await db.nextCrudTransaction();
  if (!transaction) co_return;
  std::optional<QString> authorization = co_await _tillStore.authorization();
  bool drain = false;
  if (!authorization) {
    authorization = co_await _tillStore.drainAuthorization();
    drain = true;
  }
  // Not a till, or a drain that is stuck: the writes wait.
  if (!authorization) co_return;

  std::vector<Json> writes;
  writes.reserve(transaction->crud.size());
  for (const CrudEntry& entry : transaction->crud) writes.push_back(uploadOp(entry));
  const QString text = describeUpload(writes, transaction->transactionId);

  std::exception_ptr failure;
  ErrorStack stack;
  try {
    auto sending = _send(db, *transaction, writes, *authorization, drain, text);
    co_await sending;
  } catch (...) {
    failure = std::current_exception();
    stack = currentStack();
  }
  if (failure) {
    // The transaction id as key gives each failing transaction its own quiet period in the log, so
    // a new one is logged at once while repeats of the same one are only counted.
    logSyncError(QStringLiteral("upload"), failure, stack, text, QString::number(transaction->transactionId));
    std::rethrow_exception(failure);
  }
  logSyncRecovered(QStringLiteral("upload"), text);
}

// Returning means the transaction has left the queue, refused or not; throwing before completion
// means it stays. The arguments are taken by value so that the coroutine owns them across its
// suspensions.
QCoro::Task<> PosConnector::_send(SyncDatabase& db, CrudTransaction transaction, std::vector<Json> writes,
                                  QString authorization, bool drain, QString text) {
  ApiPostOptions options;
  options.body = Json{{"ops", writes}};
  Json answer;
  std::exception_ptr failure;
  try {
    auto call = _api.post(QStringLiteral("/sync/upload"), authorization, std::move(options));
    answer = co_await call;
  } catch (...) {
    failure = std::current_exception();
  }

  Json rejected = Json::array();
  if (failure) {
    const std::optional<ApiException> api = apiErrorOf(failure);
    if (api && api->status() == 401) {
      // A refused drain credential is neither noted nor revoked, but the exception still goes up
      // and the writes stay queued.
      if (!drain) {
        if (_noteRefusal) _noteRefusal(*api);
        startRevocation(authorization);
      }
      std::rethrow_exception(failure);
    }
    // Only a 400 counts as a final answer about the writes. Other failures, including an API error
    // without a status, are thrown so that the same transaction can be sent again.
    if (!api || api->status() != 400) std::rethrow_exception(failure);
    // The backend refused the whole transaction.
    for (const Json& write : writes) {
      rejected.push_back({{"table", write["table"]},
                          {"id", write["id"]},
                          {"code", api->code().toStdString()},
                          {"message", api->message().toStdString()}});
    }
  } else {
    // The backend can report the removal in a successful answer. The revocation is only queued
    // here, so the writes of this transaction are still settled below.
    if (answer.is_object() && answer.contains("tillRemoved") && answer["tillRemoved"] == true && !drain) {
      startRevocation(authorization);
    }
    // A missing list is not taken as "nothing refused": that would complete the transaction and
    // could lose refusals without a record.
    if (!answer.is_object() || !answer.contains("rejected") || !answer["rejected"].is_array()) {
      throw ApiException(QStringLiteral("internal_error"), QStringLiteral("The upload answer had no rejected list"));
    }
    rejected = answer["rejected"];
  }

  if (!rejected.empty()) {
    // Prefers an entry with a code of its own: for transaction_rejected, bad_price,
    // transaction_rejected the log names the second. If all carry the general code, the first is
    // used.
    const Json* first = &rejected.front();
    for (const Json& entry : rejected) {
      if (stringOr(entry, "code", {}) != QLatin1String("transaction_rejected")) {
        first = &entry;
        break;
      }
    }
    const ApiException refusal(stringOr(*first, "code", QStringLiteral("refused")),
                               stringOr(*first, "message", QStringLiteral("Not accepted")));
    logSyncError(QStringLiteral("upload refused"), std::make_exception_ptr(refusal), std::nullopt,
                 text + QStringLiteral(" · failed ") + stringOr(*first, "table", {}) + QLatin1Char(' ') +
                     stringOr(*first, "id", {}),
                 QString::number(transaction.transactionId));

    // One time for every row of this upload, so that the refused uploads can be counted.
    const QString createdAt = isoNow();
    std::vector<QVariantList> rows;
    // Each refusal is matched by row id to the first write sent with it, and the whole op is kept,
    // not just its data. Without a match the text "null" is stored.
    for (const Json& entry : rejected) {
      const QString rowId = stringOr(entry, "id", {});
      QString data = QStringLiteral("null");
      for (const Json& write : writes) {
        if (stringOr(write, "id", {}) == rowId) {
          data = QString::fromStdString(write.dump());
          break;
        }
      }
      rows.push_back({newId(), stringOr(entry, "table", {}), rowId, stringOr(entry, "code", QStringLiteral("refused")),
                      stringOr(entry, "message", QStringLiteral("Not accepted")), data, createdAt});
    }
    // Captures belong to the lambda object, not to the coroutine's frame, so both `insert` and
    // `rows` must stay alive until the transaction has been awaited. One transaction keeps all
    // refusals or none.
    auto insert = [&rows](WriteContext& tx) -> QCoro::Task<> {
      for (const QVariantList& row : rows) {
        auto inserting = tx.execute(
            QStringLiteral("INSERT INTO upload_errors (id, table_name, row_id, code, message, data, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
            row);
        co_await inserting;
      }
    };
    auto inserting = db.writeTransaction(insert);
    co_await inserting;
  }

  // Refused or not, every write of the transaction leaves the queue.
  auto completing = db.completeCrudTransaction(transaction);
  co_await completing;
  auto forgetting = _forgetUploaded(db, std::move(writes));
  co_await forgetting;
}

// Handles each table in its own transaction, so trouble with one does not stop the other. Three
// ids give " WHERE id IN (?, ?, ?)", and the same condition serves the read and the delete, so the
// time kept comes from the very rows that go.
QCoro::Task<> PosConnector::_forgetUploaded(SyncDatabase& db, std::vector<Json> writes) {
  // The cloud keeps these rows; the journal's chain head lives in the counter row.
  for (const QString& table : {QStringLiteral("till_transactions"), QStringLiteral("training_records")}) {
    QVariantList ids;
    for (const Json& write : writes) {
      if (stringOr(write, "table", {}) == table) ids << stringOr(write, "id", {});
    }
    if (ids.isEmpty()) continue;
    QStringList marks;
    for (qsizetype i = 0; i < ids.size(); ++i) marks << QStringLiteral("?");
    const QString in = QStringLiteral(" WHERE id IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const bool journal = table == QStringLiteral("till_transactions");
    // The support snapshot reports the newest journal time the cloud took; the
    // rows that hold it go now, so the time is kept in the same transaction.
    auto forget = [&](WriteContext& tx) -> QCoro::Task<> {
      if (journal) {
        auto reading =
            tx.getAll(QStringLiteral(
                          "SELECT json_extract(data, '$.occurred_at') AS occurred_at FROM ps_data__till_transactions") +
                          in,
                      ids);
        const SqlRows rows = co_await reading;
        std::optional<Instant> newest;
        QString newestText;
        for (const SqlRow& row : rows) {
          const QString text = row.text(u"occurred_at").value_or(QString());
          const std::optional<Instant> time = parseIso(text);
          // Times are compared as instants because text order can mislead: "10:00:00.5Z" sorts
          // before "10:00:00Z" although it is later. Unreadable times are skipped, and if none can
          // be read the time kept earlier stands.
          if (time && (!newest || *time > *newest)) {
            newest = time;
            newestText = text;
          }
        }
        if (newest) {
          auto keeping = keepLastSentJournal(tx, newestText);
          co_await keeping;
        }
      }
      // A table name cannot be bound as a parameter, so it is joined in from the two literals
      // above, while the ids are bound.
      auto deleting = tx.execute(QStringLiteral("DELETE FROM ps_data__") + table + in, ids);
      co_await deleting;
    };
    try {
      auto forgetting = db.writeTransaction(forget);
      co_await forgetting;
    } catch (...) {
      // The transaction is already complete by now, so a failed clean-up is reported and not
      // thrown; otherwise `_uploadOne` would log a finished upload as failed.
      reportError(std::current_exception(), currentStack(), QStringLiteral("clear uploaded ") + table);
    }
  }
}
