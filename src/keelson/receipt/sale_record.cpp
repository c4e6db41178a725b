#include "keelson/receipt/sale_record.h"

#include <algorithm>
#include <utility>

SaleLineRecord SaleLineRecord::_copyWith(bool newCashbackCharge, std::optional<std::int64_t> newCostPence) const {
  SaleLineRecord line = *this;
  line.cashbackCharge = newCashbackCharge;
  line.costPence = newCostPence;
  return line;
}

QList<SaleLineRecord> SaleRecord::topLines() const {
  QList<SaleLineRecord> top;
  for (const auto& line : lines)
    if (!line.parentLineId) top << line;
  return top;
}

QList<SaleLineRecord> SaleRecord::componentsOf(const QString& kitLineId) const {
  QList<SaleLineRecord> parts;
  for (const auto& line : lines)
    if (line.parentLineId == kitLineId) parts << line;
  return parts;
}

std::int64_t SaleRecord::itemCount() const {
  std::int64_t count = 0;
  for (const auto& line : lines)
    if (!line.parentLineId) count += line.quantity;
  return count;
}

std::int64_t SaleRecord::paidOutPence() const {
  std::int64_t sum = 0;
  for (const auto& paidOut : paidOuts) sum += paidOut.amountPence;
  return sum;
}

std::int64_t SaleRecord::paidOutCreditPence() const { return std::min(paidOutPence(), totalPence); }

QList<PaidOutShare> SaleRecord::paidOutShares() const {
  QList<PaidOutShare> shares;
  std::int64_t remainder = totalPence;
  for (const auto& paidOut : paidOuts) {
    const std::int64_t credit = std::min(paidOut.amountPence, remainder);
    shares << PaidOutShare{credit, paidOut.amountPence - credit, paidOut};
    remainder -= credit;
  }
  return shares;
}

SaleRecord SaleRecord::withLines(QList<SaleLineRecord> newLines) const {
  SaleRecord sale = *this;
  sale.lines = std::move(newLines);
  return sale;
}

SaleRecord SaleRecord::withPaidOuts(QList<PaidOutRecord> newPaidOuts) const {
  SaleRecord sale = *this;
  sale.paidOuts = std::move(newPaidOuts);
  return sale;
}

SaleRecord SaleRecord::markCashbackCharge(const QSet<QString>& departmentIds) const {
  const auto inSet = [&](const SaleLineRecord& line) {
    return line.departmentId && departmentIds.contains(*line.departmentId);
  };
  if (std::none_of(lines.cbegin(), lines.cend(), inSet)) return *this;
  QList<SaleLineRecord> marked;
  for (const auto& line : lines) marked << (inSet(line) ? line._copyWith(true, line.costPence) : line);
  return withLines(std::move(marked));
}
