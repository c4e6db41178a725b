/*
 * Turns typed or scanned text into a number search, or a day with an optional time and amount into
 * a lookup, and words both for the screen. NumberSearch::of settles the kind, which tag and run
 * then follow. FoundSaleRow::of turns a sale that was found into the texts of its row.
 */
#include "features/receipt/domain/history/receipt_search_terms.h"

#include <QLocale>

#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/receipt_number_scan.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

// The locale is fixed, so day and month names do not follow the language of the machine.
QString shortDay(QDate day) { return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(day, "ddd d MMM"); }

}  // namespace

std::optional<NumberSearch> NumberSearch::of(const QString& text) {
  const QString query = text.trimmed();
  if (query.isEmpty()) return std::nullopt;
  // The order decides the kind: a receipt number wins over a link token, and text that is neither
  // is still searched for as part of a number.
  if (const auto number = receiptNumberIn(query)) return NumberSearch{Kind::receipt, query, *number};
  if (const auto token = receiptTokenIn(query)) return NumberSearch{Kind::token, query, *token};
  return NumberSearch{Kind::part, query, query};
}

QString NumberSearch::tag() const {
  if (kind == Kind::token) return QStringLiteral("Scanned receipt");
  return QStringLiteral("Receipt ") + value;
}

QCoro::Task<QList<SaleRecord>> NumberSearch::run(SaleRepository& sales, int limit) const {
  if (kind == Kind::part) co_return co_await sales.findSales(limit, value);
  // Just one of number and token is set, which tells saleByReceipt what to look up by.
  const std::optional<QString> number = kind == Kind::receipt ? std::optional(value) : std::nullopt;
  const std::optional<QString> token = kind == Kind::token ? std::optional(value) : std::nullopt;
  const std::optional<SaleRecord> sale = co_await sales.saleByReceipt(number, token);
  co_return sale ? QList<SaleRecord>{*sale} : QList<SaleRecord>{};
}

std::optional<std::int64_t> DaySearch::amountOf(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const std::optional<qint64> pence = parsePence(trimmed);
  if (!pence) return std::nullopt;
  return *pence;
}

SaleLookup DaySearch::lookup() const {
  // Minutes since midnight, with seconds dropped: 14:05 becomes 14 * 60 + 5 = 845.
  const std::optional<int> minute = time ? std::optional(time->hour() * 60 + time->minute()) : std::nullopt;
  return SaleLookup::forSearch(day, minute, pence);
}

QStringList DaySearch::tags() const {
  QStringList tags{searchDayTag(day, daysBack)};
  if (time) tags << QStringLiteral("Around ") + clockText(*time);
  if (pence) tags << formatPence(*pence);
  return tags;
}

QString searchDayLabel(QDate day, int daysBack) {
  if (daysBack == 0) return QStringLiteral("Today \u00b7 ") + shortDay(day);
  if (daysBack == 1) return QStringLiteral("Yesterday \u00b7 ") + shortDay(day);
  return shortDay(day);
}

QString searchDayTag(QDate day, int daysBack) {
  if (daysBack == 0) return QStringLiteral("Today");
  if (daysBack == 1) return QStringLiteral("Yesterday");
  return shortDay(day);
}

QString clockText(QTime time) { return time.toString(QStringLiteral("h:mm AP")); }

// Picked 7 March with today 9 March gives 2. A day after today gives a negative count, which the
// day texts word as a plain date.
int daysBackTo(QDate picked, QDate today) { return static_cast<int>(picked.daysTo(today)); }

FoundSaleRow FoundSaleRow::of(const SaleRecord& sale) {
  FoundSaleRow row;
  row.id = sale.id;
  // The sale time is moved to the shop's clock before the date is dropped.
  row.time = clockText(shopTime(sale.soldAt).toQDateTime().time());
  row.receipt = sale.receiptNumber;
  const std::optional<int> till = tillNumberOf(sale.receiptNumber);
  row.till = till ? QStringLiteral("Till %1").arg(*till) : QString();
  const std::int64_t count = sale.itemCount();
  row.items = count == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 items").arg(count);
  row.voided = sale.voided;
  row.total = formatPence(sale.totalPence);
  return row;
}
