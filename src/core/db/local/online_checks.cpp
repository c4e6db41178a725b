// Online price answers in the local-only table online_checks.
#include "core/db/local/online_checks.h"

#include <QVariantList>

#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

// Stores the latest price answer for a key as JSON text in one row and hands it back while it is
// recent enough. Outdated rows go only when another answer is written, so a read checks the age
// again for itself. Both paths build the key with keyOf and report a caught error, so a failed
// read looks like having no answer.
bool has(const OrderedJson& object, const char* key) { return object.contains(key) && !object.at(key).is_null(); }

}  // namespace

OnlineChecks::OnlineChecks(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

QString OnlineChecks::keyOf(const QString& code, bool community) {
  return community ? QStringLiteral("community:") + code : code;
}

QCoro::Task<void> OnlineChecks::keep(QString code, OrderedJson answer, bool community, Instant now) {
  // The coroutine holds its own reference, so the database outlives the awaits even if this object
  // is destroyed meanwhile.
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return;
  try {
    const QString key = keyOf(code, community);
    const QString text = QString::fromStdString(answer.dump());
    const QString at = isoNow(now);
    const QString dayAgo = isoNow(now - kUsableFor);
    // Captures by reference are sound because this frame, which owns them and the closure, stays
    // suspended until the transaction ends.
    auto write = [&](WriteContext& tx) -> QCoro::Task<void> {
      const QString forgetSql = QStringLiteral("DELETE FROM online_checks WHERE checked_at < ? OR id = ?");
      const QVariantList forget{dayAgo, key};
      // Removing the key's earlier row first lets the insert below reuse the id; in one
      // transaction, a failed insert leaves the old answer in place.
      co_await tx.execute(forgetSql, forget);
      const QString insertSql = QStringLiteral("INSERT INTO online_checks (id, answer, checked_at) VALUES (?, ?, ?)");
      const QVariantList values{key, text, at};
      co_await tx.execute(insertSql, values);
    };
    co_await db->writeTransaction(write);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep an online price"));
  }
}

QCoro::Task<std::optional<SavedOnlineCheck>> OnlineChecks::saved(QString code, bool community, Instant now) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return std::nullopt;
  try {
    const QString sql = QStringLiteral("SELECT answer, checked_at FROM online_checks WHERE id = ?");
    const QVariantList byKey{keyOf(code, community)};
    const std::optional<SqlRow> row = co_await db->getOptional(sql, byKey);
    if (!row || !row->text(u"answer") || !row->text(u"checked_at")) co_return std::nullopt;
    const std::optional<Instant> at = parseIso(*row->text(u"checked_at"));
    if (!at) co_return std::nullopt;
    const Micros age = now - *at;
    // A negative age means the clock was set back since the answer was kept.
    if (age < Micros(0) || age >= kUsableFor) co_return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, which the object check turns
    // into none.
    OrderedJson answer = OrderedJson::parse(row->text(u"answer")->toStdString(), nullptr, false);
    if (!answer.is_object()) co_return std::nullopt;
    // At 599 s an answer with both fields is fresh; at 600 s it is still returned, but not fresh.
    const bool fresh = has(answer, "rrpPence") && has(answer, "confidence") && age < kFreshFor;
    co_return SavedOnlineCheck{std::move(answer), fresh};
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read a kept online price"));
  }
  co_return std::nullopt;
}
