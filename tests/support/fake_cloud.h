// The cloud behind the fake backend for the live tills' tests: the rows the
// till uploads, kept as the cloud would keep them and sent back down through
// the sync service; and the till's own database file, opened once the till
// has gone.
#pragma once

#include <QString>

#include <map>
#include <string>

#include "core/db/pos_database.h"
#include "core/db/sync/sql_connection.h"
#include "support/fake_backend.h"
#include "support/fake_sync_service.h"
#include "support/live_till.h"

using live::Json;

// What the cloud holds of the till's writes, row by row, as the backend's
// upload takes them; the sync service sends the rows back down to the shop's
// tills, as it would from the cloud's tables. The journals stay in the cloud.
class Cloud {
 public:
  Cloud(FakeBackend& backend, FakeSyncService& sync) : _sync(sync) {
    backend.on("POST", "/sync/upload").handle([this](const FakeRequest& request) {
      const Json body = request.json();
      for (const Json& op : body.value("ops", Json::array())) take(op);
      _sync.publish();
      return FakeReply{
          200,
          {{"Content-Type", "application/json"}},
          QByteArray::fromStdString(envelopeOk({{"tillRemoved", false}, {"rejected", Json::array()}}).dump())};
    });
  }

  // table → id → the row as the cloud has it.
  [[nodiscard]] const std::map<std::string, std::map<std::string, Json>>& rows() const { return _rows; }
  [[nodiscard]] std::map<std::string, Json> table(const std::string& name) const {
    const auto found = _rows.find(name);
    return found == _rows.end() ? std::map<std::string, Json>{} : found->second;
  }

 private:
  void take(const Json& op) {
    const std::string kind = op.value("op", std::string());
    const std::string table = op.value("table", std::string());
    const std::string id = op.value("id", std::string());
    Json& row = _rows[table][id];
    const bool keptInCloud = table == "till_transactions" || table == "till_journal";
    if (kind == "DELETE") {
      _rows[table].erase(id);
      if (!keptInCloud) _sync.remove(QStringLiteral("till"), QString::fromStdString(table), QString::fromStdString(id));
      return;
    }
    if (kind == "PUT" || !row.is_object()) row = Json::object();
    const Json data = op.value("data", Json::object());
    if (data.is_object()) row.update(data);
    if (keptInCloud) return;
    _sync.put(QStringLiteral("till"), QString::fromStdString(table), QString::fromStdString(id),
              nlohmann::json::parse(row.dump()));
  }

  FakeSyncService& _sync;
  std::map<std::string, std::map<std::string, Json>> _rows;
};

// The till's database file, opened with the PC's key once the till has gone.
inline SqlConnection openTillDatabase(const QString& path, const QString& key) {
  SqlConnection connection = openWithSqlCipher(path);
  QString literal = sqlcipherRawKey(key);
  literal.replace(QLatin1Char('\''), QStringLiteral("''"));
  connection.exec(QStringLiteral("PRAGMA key = '") + literal + QLatin1Char('\''));
  return connection;
}
