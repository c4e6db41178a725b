/*
 * Builds the drawer-count settings from an optional settings row, falling back to the currency's
 * standard set when there is no row.
 */
#include "keelson/cash/cash_counting.h"

#include "keelson/format/money.h"

namespace {
std::optional<QList<qint64>> chosenDenominations(const TableRow& row) {
  const QString text = textColumn(row, "cash_denominations").value_or(QString());
  if (text.isEmpty()) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which the array check turns away.
  const TableRow decoded = TableRow::parse(text.toStdString(), nullptr, false);
  if (!decoded.is_array()) return std::nullopt;
  QList<qint64> chosen;
  for (const auto& member : decoded) {
    // One member that is not a number drops the whole choice, while an empty array still gives an
    // empty list.
    if (!member.is_number()) return std::nullopt;
    // A fraction is cut towards zero: 50.9 becomes 50.
    chosen << (member.is_number_float() ? static_cast<qint64>(member.get<double>()) : member.get<qint64>());
  }
  return chosen;
}
}  // namespace

CashCounting CashCounting::standard(const QString& currencyCode) {
  return CashCounting{.blindClosing = true, .denominations = denominationsFor(currencyCode)};
}

CashCounting CashCounting::fromRow(const std::optional<TableRow>& row, const QString& currencyCode) {
  if (!row) return standard(currencyCode);
  return CashCounting{.blindClosing = onUnlessZero(*row, "blind_closing"),
                      .denominations = countedDenominations(currencyCode, chosenDenominations(*row))};
}
