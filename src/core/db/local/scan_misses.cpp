// Scan misses in the local-only table scan_misses.
#include "core/db/local/scan_misses.h"

#include <QVariantList>

#include <algorithm>

#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

// Keeps one row per code that was asked about in vain: the number of misses and the next time to
// ask, as ISO text. A miss adds one to the stored count and lets waitAfter turn the new count into
// a wait; a find deletes the row, so a later miss starts again at the shortest wait. The question
// whether a code must wait compares the stored time with the caller's `now`. Failures of the
// database work are reported here and go no further.
ScanMisses::ScanMisses(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

// The clamp lets 0 or less count as the first miss and anything above 4 as the fourth: 3 gives
// 86,400 seconds, 9 gives 604,800.
std::chrono::seconds ScanMisses::waitAfter(std::int64_t misses) {
  switch (std::clamp<std::int64_t>(misses, 1, 4)) {
    case 1:
      return std::chrono::seconds(120);
    case 2:
      return std::chrono::seconds(3'600);
    case 3:
      return std::chrono::seconds(86'400);
    default:
      return std::chrono::seconds(604'800);
  }
}

QCoro::Task<void> ScanMisses::missed(QString code, Instant now) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return;
  try {
    // The read and the write share one write transaction, so two misses of the same code cannot
    // both start from the same count. The captured references stay valid because this coroutine's
    // frame waits for the transaction to end.
    auto count = [&](WriteContext& tx) -> QCoro::Task<void> {
      const QString readSql = QStringLiteral("SELECT tries FROM scan_misses WHERE id = ?");
      const QVariantList byCode{code};
      const std::optional<SqlRow> row = co_await tx.getOptional(readSql, byCode);
      // A missing row or a NULL count is taken as 0. With 2 stored, tries becomes 3 and the next
      // time lies one day after `now`.
      const qint64 tries = (row ? row->integer(u"tries").value_or(0) : 0) + 1;
      const QString next = isoNow(now + waitAfter(tries));
      if (row) {
        const QString sql = QStringLiteral("UPDATE scan_misses SET tries = ?, next_try_at = ? WHERE id = ?");
        const QVariantList values{tries, next, code};
        co_await tx.execute(sql, values);
      } else {
        const QString sql = QStringLiteral("INSERT INTO scan_misses (id, tries, next_try_at) VALUES (?, ?, ?)");
        const QVariantList values{code, tries, next};
        co_await tx.execute(sql, values);
      }
    };
    co_await db->writeTransaction(count);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep a scan miss"));
  }
}

QCoro::Task<void> ScanMisses::found(QString code) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return;
  try {
    const QString sql = QStringLiteral("DELETE FROM scan_misses WHERE id = ?");
    const QVariantList byCode{code};
    co_await db->execute(sql, byCode);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("clear a scan miss"));
  }
}

QCoro::Task<bool> ScanMisses::waiting(QString code, Instant now) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return false;
  try {
    const QString sql = QStringLiteral("SELECT next_try_at FROM scan_misses WHERE id = ?");
    const QVariantList byCode{code};
    const std::optional<SqlRow> row = co_await db->getOptional(sql, byCode);
    if (!row || !row->text(u"next_try_at")) co_return false;
    const std::optional<Instant> next = parseIso(*row->text(u"next_try_at"));
    // The comparison is strict, so at exactly the stored time the code may be asked about again; a
    // time that cannot be read holds nothing back.
    co_return next&& now < *next;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the scan miss list"));
  }
  // Reached only after a failure: the code then counts as free to ask about.
  co_return false;
}
