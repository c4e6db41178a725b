#include "keelson/receipt/history_receipt.h"

#include <algorithm>

Instant HistoryReceipt::at() const {
  if (sale) return sale->soldAt;
  if (refund) return refund->occurredAt;
  if (cashSlip) return cashSlip->at;
  if (wastage) return wastage->at;
  return {};
}

std::optional<QString> HistoryReceipt::number() const {
  if (sale) return sale->receiptNumber;
  if (refund) return refund->returnNumber;
  if (cashSlip) return cashSlip->slipNumber;
  if (wastage) return wastage->slipNumber;
  return std::nullopt;
}

QList<HistoryReceipt> historyOf(const QList<SaleRecord>& sales, const QList<HistoryReceipt>& refunds,
                                const QList<HistoryReceipt>& others) {
  QList<HistoryReceipt> entries;
  entries.reserve(sales.size() + refunds.size() + others.size());
  for (const SaleRecord& sale : sales) entries << HistoryReceipt{.sale = sale};
  entries << refunds << others;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const HistoryReceipt& a, const HistoryReceipt& b) { return a.at() < b.at(); });
  return entries;
}
