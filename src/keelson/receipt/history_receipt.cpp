/*
 * Answers questions about a history entry by finding which record it holds, and merges entries
 * into one list by time. The accessors test the records in the same order, so they agree on the
 * kind of an entry.
 */
#include "keelson/receipt/history_receipt.h"

#include <algorithm>

Instant HistoryReceipt::at() const {
  if (sale) return sale->soldAt;
  if (refund) return refund->occurredAt;
  if (cashSlip) return cashSlip->at;
  if (wastage) return wastage->at;
  // An entry holding no record gets a default time, by which historyOf would sort it.
  return {};
}

std::optional<QString> HistoryReceipt::number() const {
  if (sale) return sale->receiptNumber;
  if (refund) return refund->returnNumber;
  if (cashSlip) return cashSlip->slipNumber;
  if (wastage) return wastage->slipNumber;
  return std::nullopt;
}

QString HistoryReceipt::title() const {
  if (sale) return QStringLiteral("Receipt");
  if (refund) return QStringLiteral("Refund");
  if (cashSlip) return labelOf(cashSlip->type);
  return QStringLiteral("Wastage");
}

bool HistoryReceipt::isMoneyOut() const {
  if (sale) return false;
  if (refund) return true;
  // A negative sign marks a movement that takes money out of the drawer.
  if (cashSlip) return signOf(cashSlip->type) < 0;
  return false;
}

bool WastageSlipRecord::showCost() const {
  return std::any_of(lines.cbegin(), lines.cend(),
                     [](const WastageSlipLine& line) { return line.costPence.has_value(); });
}

QList<HistoryReceipt> historyOf(const QList<SaleRecord>& sales, const QList<HistoryReceipt>& refunds,
                                const QList<HistoryReceipt>& others) {
  QList<HistoryReceipt> entries;
  entries.reserve(sales.size() + refunds.size() + others.size());
  for (const SaleRecord& sale : sales) entries << HistoryReceipt{.sale = sale};
  entries << refunds << others;
  // The sort must be stable: at equal times sales stay before refunds, and refunds before the
  // others.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HistoryReceipt& a, const HistoryReceipt& b) { return a.at() < b.at(); });
  return entries;
}
