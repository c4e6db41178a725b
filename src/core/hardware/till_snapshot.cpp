// The till snapshot's five parts and its map.
#include "core/hardware/till_snapshot.h"

#include <optional>

#include <QSysInfo>

#include "core/hardware/device_log.h"
#include "core/net/app_version.h"
#include "keelson/device_facts.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kWaiting = QStringLiteral(
    "SELECT tx_id,\n"
    "  COUNT(*) AS row_count,\n"
    "  MIN(json_extract(data, '$.data.occurred_at')) AS at,\n"
    "  MAX(CASE WHEN json_extract(data, '$.type') IN ('sales', 'sale_returns', 'sale_voids', 'cash_movements', "
    "'shifts', 'held_sales')\n"
    "      THEN json_extract(data, '$.type') END) AS money_type,\n"
    "  GROUP_CONCAT(DISTINCT json_extract(data, '$.type')) AS types,\n"
    "  MAX(COALESCE(json_extract(data, '$.data.receipt_number'), json_extract(data, '$.data.return_number'))) AS "
    "number,\n"
    "  MAX(CASE WHEN json_extract(data, '$.type') IN ('sales', 'sale_returns', 'cash_movements')\n"
    "      THEN COALESCE(json_extract(data, '$.data.total_pence'), json_extract(data, '$.data.amount_pence')) END) "
    "AS pence,\n"
    "  MAX(CASE WHEN json_extract(data, '$.type') = 'till_transactions' THEN json_extract(data, '$.data.seq') END) "
    "AS seq,\n"
    "  MAX(json_extract(data, '$.data.staff_id')) AS staff_id\n"
    "FROM ps_crud\n"
    "GROUP BY tx_id\n"
    "ORDER BY MIN(id)\n"
    "LIMIT 100\n");
const QString kWaitingCount = QStringLiteral("SELECT COUNT(DISTINCT tx_id) AS n FROM ps_crud");
const QString kNotAccepted = QStringLiteral(
    "SELECT created_at, table_name, row_id, code, message\n"
    "FROM upload_errors ORDER BY created_at DESC LIMIT 50\n");
const QString kLastSent = QStringLiteral(
    "SELECT MAX(occurred_at) AS at FROM till_transactions\n"
    "WHERE id NOT IN (SELECT json_extract(data, '$.id') FROM ps_crud WHERE json_extract(data, '$.type') = "
    "'till_transactions')\n");
// Kept when the uploaded journal rows are deleted (see last_sent_journal.h).
const QString kLastSentKept = QStringLiteral("SELECT value AS at FROM measure_state WHERE id = 'last_sent_journal_at'");
const QString kDatabaseSize =
    QStringLiteral("SELECT page_count * page_size AS bytes FROM pragma_page_count(), pragma_page_size()");

Json jsonOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Long:
      return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::UInt:
      return value.toULongLong();
    case QMetaType::Double:
      return value.toDouble();
    case QMetaType::Bool:
      return value.toBool();
    default:
      return jsonText(value.toString());
  }
}

struct Parts {
  QStringList problems;

  // Runs one part; a failure is reported and noted, and gives none.
  template <typename T>
  QCoro::Task<std::optional<T>> guarded(const QString& name, std::function<QCoro::Task<T>()> part) {
    try {
      co_return co_await part();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("till snapshot · ") + name);
      problems << name + QStringLiteral(": ") + redact(errorText(std::current_exception()));
    }
    co_return std::nullopt;
  }
};

Json waitingOf(const SqlRow& row, const QHash<QString, QString>& staffNames) {
  Json item = Json::object();
  item["at"] = jsonOf(row.value(u"at"));
  QString type = row.text(u"money_type").value_or(QString());
  if (type.isEmpty()) type = row.text(u"types").value_or(QString()).section(QLatin1Char(','), 0, 0);
  item["what"] = jsonText(waitingLabel(type));
  if (!row.isNull(u"number")) item["number"] = jsonOf(row.value(u"number"));
  if (!row.isNull(u"pence")) item["pence"] = jsonOf(row.value(u"pence"));
  if (!row.isNull(u"seq")) item["journalNo"] = jsonOf(row.value(u"seq"));
  item["rows"] = row.integer(u"row_count").value_or(0);
  if (const auto staffId = row.text(u"staff_id")) {
    if (const auto name = staffNames.constFind(*staffId); name != staffNames.cend()) item["staff"] = jsonText(*name);
  }
  return item;
}

Json lastUploadProblemOf(const DeviceLog& log) {
  const auto& entries = log.entries();
  for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
    if (entry->ok || !entry->op.contains(QStringLiteral("upload"))) continue;
    Json problem = Json::object();
    problem["at"] = jsonText(isoNow(entry->at));
    problem["op"] = jsonText(entry->op);
    putIfSet(problem, "code", entry->code);
    putIfSet(problem, "message", entry->message);
    putIfSet(problem, "detail", entry->detail);
    return problem;
  }
  return nullptr;
}

}  // namespace

QHash<QString, QString> staffNamesOf(const std::optional<Json>& staffDocument) {
  QHash<QString, QString> names;
  if (!staffDocument || !staffDocument->is_object()) return names;
  const auto staff = staffDocument->find("staff");
  if (staff == staffDocument->end() || !staff->is_array()) return names;
  const auto textAt = [](const Json& member, const char* key) -> std::optional<QString> {
    const auto found = member.find(key);
    if (found == member.end() || !found->is_string()) return std::nullopt;
    return textOf(*found);
  };
  for (const Json& member : *staff) {
    if (!member.is_object()) continue;
    const auto id = textAt(member, "id");
    if (!id) continue;
    names.insert(*id, textAt(member, "displayName").value_or(textAt(member, "name").value_or(QString())));
  }
  return names;
}

Json snapshotPcMap(const SnapshotPc& pc) {
  Json map = Json::object();
  map["version"] = jsonText(appVersionText());
  map["os"] = jsonText(deviceOs());
  map["hostname"] = jsonText(QSysInfo::machineHostName());
  putIfSet(map, "till", pc.tillName);
  map["database"] = jsonText(pc.database);
  if (pc.clockReport.is_object()) {
    for (const auto& [key, value] : pc.clockReport.items()) map[key] = value;
  }
  if (pc.devices) map["devices"] = *pc.devices;
  return map;
}

QString waitingLabel(const QString& type) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("sales"), QStringLiteral("Sale")},
      {QStringLiteral("sale_returns"), QStringLiteral("Refund")},
      {QStringLiteral("sale_voids"), QStringLiteral("Void")},
      {QStringLiteral("cash_movements"), QStringLiteral("Cash in or out")},
      {QStringLiteral("shifts"), QStringLiteral("Open or close till")},
      {QStringLiteral("held_sales"), QStringLiteral("Hold")},
      {QStringLiteral("stock_movements"), QStringLiteral("Stock")},
      {QStringLiteral("till_journal"), QStringLiteral("Till journal")},
  };
  return labels.value(type, QStringLiteral("Till record"));
}

QCoro::Task<Json> buildTillSnapshot(DeviceLog& log, Json pc, SnapshotQuery query, QHash<QString, QString> staffNames,
                                    Json sync) {
  Parts parts;

  std::function<QCoro::Task<Json>()> readWaiting = [&]() -> QCoro::Task<Json> {
    const SqlRows rows = co_await query(kWaiting);
    Json items = Json::array();
    for (const SqlRow& row : rows) items.push_back(waitingOf(row, staffNames));
    co_return items;
  };
  const Json waiting = (co_await parts.guarded(QStringLiteral("waiting"), readWaiting)).value_or(Json::array());

  std::function<QCoro::Task<qint64>()> readCount = [&]() -> QCoro::Task<qint64> {
    const SqlRows rows = co_await query(kWaitingCount);
    co_return rows.empty() ? 0 : rows.front().integer(u"n").value_or(0);
  };
  const std::optional<qint64> waitingTotal = co_await parts.guarded(QStringLiteral("waiting count"), readCount);

  std::function<QCoro::Task<Json>()> readNotAccepted = [&]() -> QCoro::Task<Json> {
    const SqlRows rows = co_await query(kNotAccepted);
    Json items = Json::array();
    for (const SqlRow& row : rows) {
      Json item = Json::object();
      item["at"] = jsonOf(row.value(u"created_at"));
      item["table"] = jsonOf(row.value(u"table_name"));
      item["rowId"] = jsonOf(row.value(u"row_id"));
      item["code"] = jsonOf(row.value(u"code"));
      item["message"] = jsonOf(row.value(u"message"));
      items.push_back(std::move(item));
    }
    co_return items;
  };
  const Json notAccepted =
      (co_await parts.guarded(QStringLiteral("not accepted"), readNotAccepted)).value_or(Json::array());

  // The uploaded journal rows are deleted from the till, so the query alone
  // finds only rows that came down from the cloud; the time kept when rows
  // are deleted stands beside it, and the later of the two counts.
  std::function<QCoro::Task<std::optional<QString>>()> readLastSent = [&]() -> QCoro::Task<std::optional<QString>> {
    std::optional<QString> latest;
    std::optional<Instant> latestTime;
    for (const QString* sql : {&kLastSent, &kLastSentKept}) {
      const SqlRows rows = co_await query(*sql);
      if (rows.empty()) continue;
      const std::optional<QString> at = rows.front().text(u"at");
      if (!at) continue;
      const std::optional<Instant> time = parseIso(*at);
      if (!latest || (time && (!latestTime || *time > *latestTime))) {
        latest = at;
        latestTime = time;
      }
    }
    co_return latest;
  };
  const std::optional<std::optional<QString>> lastSent =
      co_await parts.guarded(QStringLiteral("last sent"), readLastSent);

  std::function<QCoro::Task<std::optional<qint64>>()> readSize = [&]() -> QCoro::Task<std::optional<qint64>> {
    const SqlRows rows = co_await query(kDatabaseSize);
    co_return rows.empty() ? std::nullopt : rows.front().integer(u"bytes");
  };
  const std::optional<std::optional<qint64>> databaseBytes =
      co_await parts.guarded(QStringLiteral("database size"), readSize);

  Json snapshot = Json::object();
  snapshot["waiting"] = waiting;
  snapshot["waitingTotal"] = waitingTotal.value_or(qint64(waiting.size()));
  snapshot["lastUploadProblem"] = lastUploadProblemOf(log);
  snapshot["notAccepted"] = notAccepted;
  Json syncPart = sync.is_object() ? sync : Json::object();
  if (lastSent && *lastSent) syncPart["lastSentAt"] = jsonText(**lastSent);
  snapshot["sync"] = std::move(syncPart);
  Json pcPart = pc.is_object() ? pc : Json::object();
  if (databaseBytes && *databaseBytes) pcPart["databaseBytes"] = **databaseBytes;
  snapshot["pc"] = std::move(pcPart);
  if (!parts.problems.isEmpty()) {
    Json problems = Json::array();
    for (const QString& problem : parts.problems) problems.push_back(jsonText(problem));
    snapshot["problems"] = std::move(problems);
  }
  co_return snapshot;
}
