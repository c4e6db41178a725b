// Found items in the local-only table found_items.
#include "core/db/local/found_items.h"

#include <QVariantList>

#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

// Keeps JSON details per code in found_items and answers from them later. put() writes the row and
// then sweeps out old ones, while get() and keptWithin() each read one row. Database errors are
// reported and end as none or false instead of reaching the caller. Sweeping compares the stored
// isoNow() times as text, so found_at must stay in that one format.
FoundItems::FoundItems(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

QCoro::Task<void> FoundItems::put(QString code, OrderedJson details, Instant now) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return;
  try {
    // Inside the try because dump() throws on text that is not valid UTF-8.
    const QString text = QString::fromStdString(details.dump());
    const QString at = isoNow(now);
    // The lookup and the write share one transaction, so a code cannot gain a second row in
    // between. Capturing by reference works because put() waits for the transaction while these
    // locals are alive.
    auto keep = [&](WriteContext& tx) -> QCoro::Task<void> {
      const QString existsSql = QStringLiteral("SELECT 1 AS one FROM found_items WHERE id = ?");
      const QVariantList byCode{code};
      const std::optional<SqlRow> found = co_await tx.getOptional(existsSql, byCode);
      if (found) {
        const QString sql = QStringLiteral("UPDATE found_items SET details = ?, found_at = ? WHERE id = ?");
        const QVariantList values{text, at, code};
        co_await tx.execute(sql, values);
      } else {
        const QString sql = QStringLiteral("INSERT INTO found_items (id, details, found_at) VALUES (?, ?, ?)");
        const QVariantList values{code, text, at};
        co_await tx.execute(sql, values);
      }
    };
    co_await db->writeTransaction(keep);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep a found item"));
    co_return;
  }
  // The row just written carries this same time, so the sweep cannot take it.
  co_await sweepIn(db, now);
}

QCoro::Task<void> FoundItems::sweep(Instant now) { co_await sweepIn(_db, now); }

QCoro::Task<void> FoundItems::sweepIn(std::shared_ptr<SyncDatabase> db, Instant now) {
  if (!db) co_return;
  try {
    const QString sql = QStringLiteral("DELETE FROM found_items WHERE found_at < ?");
    // The test is strict: an item exactly 30 days old stays, one a day older goes.
    const QVariantList before{isoNow(now - kKeepFor)};
    co_await db->execute(sql, before);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("sweep found items"));
  }
}

QCoro::Task<std::optional<OrderedJson>> FoundItems::get(QString code) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return std::nullopt;
  try {
    const QString sql = QStringLiteral("SELECT details FROM found_items WHERE id = ?");
    const QVariantList byCode{code};
    const std::optional<SqlRow> row = co_await db->getOptional(sql, byCode);
    if (!row || !row->text(u"details")) co_return std::nullopt;
    OrderedJson details = OrderedJson::parse(row->text(u"details")->toStdString(), nullptr, false);
    // With exceptions off, broken JSON parses to a discarded value, which is not an object either.
    if (!details.is_object()) co_return std::nullopt;
    co_return details;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read a found item"));
  }
  co_return std::nullopt;
}

QCoro::Task<bool> FoundItems::keptWithin(QString code, Micros age, Instant now) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return false;
  try {
    const QString sql = QStringLiteral("SELECT found_at FROM found_items WHERE id = ?");
    const QVariantList byCode{code};
    const std::optional<SqlRow> row = co_await db->getOptional(sql, byCode);
    if (!row || !row->text(u"found_at")) co_return false;
    const std::optional<Instant> at = parseIso(*row->text(u"found_at"));
    if (!at) co_return false;
    const Micros kept = now - *at;
    // With an age of one hour, an item kept 59 minutes ago passes and one kept 60 minutes ago does
    // not. A negative difference means found_at lies after now, as when the clock was set back.
    co_return kept >= Micros(0) && kept < age;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read when a found item was kept"));
  }
  co_return false;
}
