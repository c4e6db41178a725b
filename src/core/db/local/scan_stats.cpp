// Scan counts in the local-only table scan_stats, one row per day and source.
#include "core/db/local/scan_stats.h"

#include <QVariantList>

#include <algorithm>
#include <chrono>

#include "core/db/sync/sync_database.h"
#include "keelson/errors.h"
#include "keelson/platform/stopwatch.h"

// Counts scans in rows whose id joins the shop day and the source key, such as "2024-03-05:shop",
// so each day and source has one row to add to. record works out the day and key first, then reads
// and writes the row in one transaction; today deletes the days that are too old and returns the
// current day's rows as JSON. The keys made here are what the table stores, so changing one would
// split a source's counts from those already kept.
QString toString(ScanSource source) {
  switch (source) {
    case ScanSource::shop:
      return QStringLiteral("shop");
    case ScanSource::cloud:
      return QStringLiteral("cloud");
    case ScanSource::sharedCopy:
      return QStringLiteral("shared_copy");
    case ScanSource::notFound:
      return QStringLiteral("not_found");
    case ScanSource::noAnswer:
      return QStringLiteral("no_answer");
  }
  return QString();
}

// Goes through the sources and compares their toString keys, so both directions share one
// spelling. A new source must join this list too, or its key gives none.
std::optional<ScanSource> scanSourceFromString(const QString& key) {
  for (ScanSource source :
       {ScanSource::shop, ScanSource::cloud, ScanSource::sharedCopy, ScanSource::notFound, ScanSource::noAnswer}) {
    if (toString(source) == key) return source;
  }
  return std::nullopt;
}

ScanStats::ScanStats(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

QString ScanStats::dayOf(const WallTime& time) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(time)};
  // The zero padding makes text order equal date order, which the `day < ?` of the clean-up in
  // today() relies on: "2024-03-05" sorts before "2024-03-12", while "2024-3-5" would not.
  return QStringLiteral("%1-%2-%3")
      .arg(static_cast<int>(date.year()), 4, 10, QLatin1Char('0'))
      .arg(static_cast<unsigned>(date.month()), 2, 10, QLatin1Char('0'))
      .arg(static_cast<unsigned>(date.day()), 2, 10, QLatin1Char('0'));
}

QCoro::Task<void> ScanStats::record(ScanSource source, std::int64_t ms) {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return;
  try {
    // The day is fixed before any waiting, so a scan just before midnight counts for its own day
    // even when the write happens after it.
    const QString day = dayOf(shopNow());
    const QString key = toString(source);
    const QString id = day + QLatin1Char(':') + key;
    const std::int64_t time = std::max<std::int64_t>(ms, 0);
    // Reading and writing in one transaction keeps two scans that end together from both adding to
    // the same old count.
    auto count = [&](WriteContext& tx) -> QCoro::Task<void> {
      const QString readSql = QStringLiteral("SELECT n, ms_sum, ms_max FROM scan_stats WHERE id = ?");
      const QVariantList byId{id};
      const std::optional<SqlRow> row = co_await tx.getOptional(readSql, byId);
      // The first scan of this day and source: its time is both the sum and the longest.
      if (!row) {
        const QString insertSql =
            QStringLiteral("INSERT INTO scan_stats (id, day, source, n, ms_sum, ms_max) VALUES (?, ?, ?, 1, ?, ?)");
        const QVariantList values{id, day, key, qint64(time), qint64(time)};
        co_await tx.execute(insertSql, values);
        co_return;
      }
      const QString updateSql = QStringLiteral("UPDATE scan_stats SET n = ?, ms_sum = ?, ms_max = ? WHERE id = ?");
      // With n 2, ms_sum 300 and ms_max 200 stored, a scan of 250 ms writes 3, 550 and 250.
      const QVariantList values{qint64(row->integer(u"n").value_or(0) + 1),
                                qint64(row->integer(u"ms_sum").value_or(0) + time),
                                qint64(std::max<std::int64_t>(row->integer(u"ms_max").value_or(0), time)), id};
      co_await tx.execute(updateSql, values);
    };
    co_await db->writeTransaction(count);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("count a scan"));
  }
}

// A QCoro task starts at once and runs on when its handle is dropped, so the count is still
// written. The elapsed time is read before the call, and record uses its own copy of the database
// pointer once it waits.
void ScanStats::note(const Stopwatch& stopwatch) { record(ScanSource::shop, stopwatch.elapsedMs()); }

QCoro::Task<std::optional<ScanDay>> ScanStats::today() {
  const std::shared_ptr<SyncDatabase> db = _db;
  if (!db) co_return std::nullopt;
  try {
    const ShopDateTime now = shopNow();
    const QString day = dayOf(now);
    // The limit day itself stays, as the comparison is strict: on 20 March the limit is 6 March,
    // and 5 March is the latest day deleted.
    const QString oldest = dayOf(calendarDay(now, -14));
    const QString pruneSql = QStringLiteral("DELETE FROM scan_stats WHERE day < ?");
    const QVariantList before{oldest};
    // Old days are deleted here and not in record, so they go only when today's counts are asked
    // for.
    co_await db->execute(pruneSql, before);
    const QString readSql =
        QStringLiteral("SELECT source, n, ms_sum, ms_max FROM scan_stats WHERE day = ? ORDER BY source");
    const QVariantList onDay{day};
    const SqlRows rows = co_await db->getAll(readSql, onDay);
    if (rows.empty()) co_return std::nullopt;
    ScanDay result{day, nlohmann::ordered_json::object()};
    for (const SqlRow& row : rows) {
      result.scans[row.text(u"source").value_or(QString()).toStdString()] = {
          {"n", row.integer(u"n").value_or(0)},
          {"msSum", row.integer(u"ms_sum").value_or(0)},
          {"msMax", row.integer(u"ms_max").value_or(0)}};
    }
    co_return result;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read the scan counts"));
  }
  co_return std::nullopt;
}
