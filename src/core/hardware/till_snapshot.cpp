// The till snapshot's five parts and its map.
#include "core/hardware/till_snapshot.h"

#include <functional>
#include <optional>

#include <QSysInfo>

#include "core/hardware/device_log.h"
#include "core/net/app_version.h"
#include "core/net/outgoing_redaction.h"
#include "keelson/device_facts.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

namespace {

// Keeps the value's own kind: whole numbers, doubles and booleans stay what they are in the JSON,
// and a type not listed goes out as its toString() text. An invalid or null value becomes JSON
// null.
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

// One instance serves the whole snapshot. Its `problems` gather a note for each failed read, in
// the order the reads ran.
struct Parts {
  QStringList problems;

  // Runs one part; a failure is reported and noted, and gives none.
  template <typename T>
  QCoro::Task<std::optional<T>> guarded(const QString& name, std::function<QCoro::Task<T>()> part) {
    // The part is awaited inside the try, so an exception thrown while its task runs is caught as
    // well as one thrown while the task is being made.
    try {
      co_return co_await part();
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("till snapshot · ") + name);
      // The part's name leads the note, as in "waiting count: ...", so support can tell which read
      // failed.
      problems << name + QStringLiteral(": ") + redact(errorText(std::current_exception()));
    }
    co_return std::nullopt;
  }
};

// Decides whether an optional key is written at all, where jsonOf alone would write it as null.
bool present(const QVariant& value) { return value.isValid() && !value.isNull(); }

// `at`, `what` and `rows` are in each item; the other keys appear only when the transaction has a
// value for them.
Json waitingOf(const QueuedTransaction& transaction, const QHash<QString, QString>& staffNames) {
  Json item = Json::object();
  item["at"] = jsonOf(transaction.at);
  QString type = transaction.moneyType;
  // The money type names the transaction. Without one the first of the comma-separated types does:
  // "shifts,till_journal" gives "shifts", so "Open or close till". If both are empty the label is
  // "Till record".
  if (type.isEmpty()) type = transaction.types.section(QLatin1Char(','), 0, 0);
  item["what"] = jsonText(waitingLabel(type));
  if (present(transaction.number)) item["number"] = jsonOf(transaction.number);
  if (present(transaction.pence)) item["pence"] = jsonOf(transaction.pence);
  if (present(transaction.seq)) item["journalNo"] = jsonOf(transaction.seq);
  item["rows"] = transaction.rows;
  if (transaction.staffId) {
    // An id with no entry in `staffNames` leaves the key out rather than showing the bare id.
    if (const auto name = staffNames.constFind(*transaction.staffId); name != staffNames.cend())
      item["staff"] = jsonText(*name);
  }
  return item;
}

// Searches from the end of the log's list and stops at the first failed entry whose operation
// contains "upload", in lower case. Successful uploads are skipped and do not end the search, so
// an older failure is still given after later uploads went through.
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

// Checks the shape at each step, so a missing or malformed document gives an empty hash instead of
// an exception, and one bad member does not cost the others their names.
QHash<QString, QString> staffNamesOf(const std::optional<Json>& staffDocument) {
  QHash<QString, QString> names;
  if (!staffDocument || !staffDocument->is_object()) return names;
  const auto staff = staffDocument->find("staff");
  if (staff == staffDocument->end() || !staff->is_array()) return names;
  // A value that is not a string counts as missing, so a numeric "displayName" falls back to
  // "name".
  const auto textAt = [](const Json& member, const char* key) -> std::optional<QString> {
    const auto found = member.find(key);
    if (found == member.end() || !found->is_string()) return std::nullopt;
    return textOf(*found);
  };
  for (const Json& member : *staff) {
    if (!member.is_object()) continue;
    const auto id = textAt(member, "id");
    if (!id) continue;
    // Only a missing "displayName" falls back: an empty one is kept as "". When an id comes twice,
    // the later member's name replaces the earlier one.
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
    // The report's keys are merged into the top level, not nested, so one named like a key set
    // above would replace it. "devices" is set afterwards and wins over a report key of that name.
    for (const auto& [key, value] : pc.clockReport.items()) map[key] = value;
  }
  if (pc.devices) map["devices"] = *pc.devices;
  return map;
}

QString waitingLabel(const QString& type) {
  // Built once, at the first call. Types are matched whole and with their case.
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

// The four reads run one after another, each through `guarded` with its own fallback, and the map
// is put together only once all have ended. The log is searched directly, with no guard.
QCoro::Task<Json> buildTillSnapshot(DeviceLog& log, Json pc, TillSnapshotRepository& facts,
                                    QHash<QString, QString> staffNames, Json sync) {
  Parts parts;

  // The declared std::function type lets `guarded` deduce its T, which it could not do from a bare
  // lambda. The references captured here stay valid because each read is awaited before this
  // coroutine goes on.
  std::function<QCoro::Task<Json>()> readWaiting = [&]() -> QCoro::Task<Json> {
    const QList<QueuedTransaction> queued = co_await facts.waiting();
    Json items = Json::array();
    for (const QueuedTransaction& transaction : queued) items.push_back(waitingOf(transaction, staffNames));
    co_return items;
  };
  // A failed read gives an empty list, just as an empty queue does; the note among the problems
  // tells the two apart.
  const Json waiting = (co_await parts.guarded(QStringLiteral("waiting"), readWaiting)).value_or(Json::array());

  std::function<QCoro::Task<qint64>()> readCount = [&] { return facts.waitingCount(); };
  const std::optional<qint64> waitingTotal = co_await parts.guarded(QStringLiteral("waiting count"), readCount);

  std::function<QCoro::Task<Json>()> readNotAccepted = [&]() -> QCoro::Task<Json> {
    const QList<RefusedUpload> refused = co_await facts.refusedUploads();
    Json items = Json::array();
    for (const RefusedUpload& row : refused) {
      Json item = Json::object();
      item["at"] = jsonOf(row.at);
      item["table"] = jsonOf(row.table);
      item["rowId"] = jsonOf(row.rowId);
      item["code"] = jsonOf(row.code);
      item["message"] = jsonOf(row.message);
      items.push_back(std::move(item));
    }
    co_return items;
  };
  const Json notAccepted =
      (co_await parts.guarded(QStringLiteral("not accepted"), readNotAccepted)).value_or(Json::array());

  std::function<QCoro::Task<std::optional<QString>>()> readLastSent = [&] { return facts.lastSentJournalAt(); };
  // The outer optional is empty when the read failed, the inner one when it succeeded but there
  // was no value. Either way the key is not set below, but only a failure leaves a note.
  const std::optional<std::optional<QString>> lastSent =
      co_await parts.guarded(QStringLiteral("last sent"), readLastSent);

  std::function<QCoro::Task<std::optional<qint64>>()> readSize = [&] { return facts.databaseBytes(); };
  const std::optional<std::optional<qint64>> databaseBytes =
      co_await parts.guarded(QStringLiteral("database size"), readSize);

  Json snapshot = Json::object();
  snapshot["waiting"] = waiting;
  // If the count could not be read, the listed items are counted instead: three items give 3, and
  // if the list failed too the total is 0.
  snapshot["waitingTotal"] = waitingTotal.value_or(qint64(waiting.size()));
  snapshot["lastUploadProblem"] = lastUploadProblemOf(log);
  snapshot["notAccepted"] = notAccepted;
  // Anything but an object is replaced by an empty one, so that a key can be added below.
  Json syncPart = sync.is_object() ? sync : Json::object();
  // A time read from the database replaces a "lastSentAt" the caller supplied; without one the
  // caller's stays.
  if (lastSent && *lastSent) syncPart["lastSentAt"] = jsonText(**lastSent);
  snapshot["sync"] = std::move(syncPart);
  Json pcPart = pc.is_object() ? pc : Json::object();
  if (databaseBytes && *databaseBytes) pcPart["databaseBytes"] = **databaseBytes;
  snapshot["pc"] = std::move(pcPart);
  // The key is left out when each read succeeded, so its presence alone says that something
  // failed.
  if (!parts.problems.isEmpty()) {
    Json problems = Json::array();
    for (const QString& problem : parts.problems) problems.push_back(jsonText(problem));
    snapshot["problems"] = std::move(problems);
  }
  // It goes to the maker's support: every text in it through the one scrubber.
  co_return redactForOutside(snapshot);
}
