// Sending the database key to the cloud when it asks for it.
#include "core/db/heartbeat/database_key_backup.h"

#include "core/db/pos_database.h"
#include "core/hardware/not_a_till_yet.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "keelson/storage/local_store.h"

// Sends the database key when the answer's "databaseKey" is "missing" or "stale", and does nothing
// for other values. The key is read from the local store, checked, and passed to _send, which
// apiDatabaseKeySender builds as an authorised PUT. While one sending is under way, _busy makes
// further heartbeats return at once. There is no retry here: after a failure, the next heartbeat
// that asks for the key starts over.
QCoro::Task<> DatabaseKeyBackup::onHeartbeat(nlohmann::ordered_json answer) {
  if (!answer.is_object() || !answer.contains("databaseKey")) co_return;
  const auto& state = answer["databaseKey"];
  if (state != "missing" && state != "stale") co_return;
  if (_busy) co_return;
  _busy = true;
  std::exception_ptr failure;
  ErrorStack stack;
  try {
    auto reading = _store.readSecret(kPosDbKeySecret);
    const std::optional<QString> key = co_await reading;
    if (key && isDatabaseKey(*key)) {
      auto sending = _send(*key);
      co_await sending;
    }
  } catch (...) {
    failure = std::current_exception();
    stack = currentStack();
  }
  // Reached after success and failure alike; if it stayed true, no later heartbeat could send the
  // key.
  _busy = false;
  if (!failure || isQuietFailure(failure)) co_return;
  try {
    // Rethrown only to look at its type and code; whatever is not service_unavailable falls
    // through to the report.
    std::rethrow_exception(failure);
  } catch (const ApiException& error) {
    if (error.code() == QLatin1String("service_unavailable")) co_return;
  } catch (...) {
  }
  reportError(failure, stack, QStringLiteral("keep the database key"));
}

namespace {

QCoro::Task<> sendKey(ApiClient& api, TillStore& tillStore, QString key) {
  auto reading = tillStore.authorization();
  const std::optional<QString> authorization = co_await reading;
  if (!authorization) throw NotATillYet();
  nlohmann::ordered_json body = {{"key", key.toStdString()}};
  auto putting = api.put(QStringLiteral("/tills/me/database-key"), authorization, std::move(body));
  co_await putting;
}

}  // namespace

DatabaseKeyBackup::Send apiDatabaseKeySender(ApiClient& api, TillStore& tillStore) {
  // The sender holds references, so the client and the store must outlive it. The key is moved
  // into the coroutine, which owns it across its awaits.
  return [&api, &tillStore](QString key) { return sendKey(api, tillStore, std::move(key)); };
}
