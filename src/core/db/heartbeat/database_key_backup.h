// The cloud's copy of this PC's database key, so that a database set aside
// on this PC can be opened again: when the heartbeat says the copy is missing
// or stale, the key is sent once more.
#pragma once

#include <QString>

#include <functional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

class ApiClient;
class LocalStore;
class TillStore;

class DatabaseKeyBackup {
 public:
  using Send = std::function<QCoro::Task<>(QString key)>;

  // The store must outlive the backup.
  DatabaseKeyBackup(LocalStore& store, Send send) : _store(store), _send(std::move(send)) {}

  // Acts on every heartbeat answer; never throws. Network and
  // service-unavailable failures, and a PC that is not a till, wait quietly
  // for a later heartbeat.
  QCoro::Task<> onHeartbeat(nlohmann::ordered_json answer);

 private:
  LocalStore& _store;
  Send _send;
  bool _busy = false;
};

// Sends the key with PUT "/tills/me/database-key" and the till's credential;
// fails with NotATillYet when the PC is not a till.
DatabaseKeyBackup::Send apiDatabaseKeySender(ApiClient& api, TillStore& tillStore);
