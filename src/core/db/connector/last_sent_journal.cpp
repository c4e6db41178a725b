// The kept time of the newest uploaded journal row.
#include "core/db/connector/last_sent_journal.h"

#include "core/db/sync/sql_context.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kId = QStringLiteral("last_sent_journal_at");

}  // namespace

QCoro::Task<> keepLastSentJournal(SqlContext& tx, QString occurredAt) {
  const std::optional<Instant> time = parseIso(occurredAt);
  if (!time) co_return;
  // Named first: GCC 12 destroys a braced temporary inside co_await twice.
  const QString select = QStringLiteral("SELECT value FROM measure_state WHERE id = ?");
  const QVariantList id{kId};
  const auto row = co_await tx.getOptional(select, id);
  if (!row) {
    const QString insert = QStringLiteral("INSERT INTO measure_state (id, value) VALUES (?, ?)");
    const QVariantList values{kId, occurredAt};
    co_await tx.execute(insert, values);
    co_return;
  }
  // Times compare as instants: their texts may differ in fraction digits.
  const std::optional<Instant> kept = parseIso(row->text(u"value").value_or(QString()));
  if (kept && *kept >= *time) co_return;
  const QString update = QStringLiteral("UPDATE measure_state SET value = ? WHERE id = ?");
  const QVariantList values{occurredAt, kId};
  co_await tx.execute(update, values);
}

QCoro::Task<std::optional<QString>> lastSentJournal(SqlContext& db) {
  const QString select = QStringLiteral("SELECT value FROM measure_state WHERE id = ?");
  const QVariantList id{kId};
  const auto row = co_await db.getOptional(select, id);
  if (!row) co_return std::nullopt;
  co_return row->text(u"value");
}
