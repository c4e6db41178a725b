// Sales made by hand for the refund tests: counted and weighed lines, and a
// cash sale of them with a sale-wide discount, sold at a given time.
#pragma once

#include <QList>

#include <cstdint>
#include <utility>

#include "keelson/receipt/sale_record.h"

inline SaleLineRecord counted(const char* id, const char* name, int quantity, std::int64_t each) {
  SaleLineRecord line;
  line.id = QString::fromLatin1(id);
  line.productId = QStringLiteral("p-") + line.id;
  line.name = QString::fromLatin1(name);
  line.quantity = quantity;
  line.unitPricePence = each;
  line.totalPence = each * quantity;
  return line;
}

inline SaleLineRecord weighedLine(const char* id, std::int64_t milli, std::int64_t perKg) {
  SaleLineRecord line = counted(id, "Cheese", 1, perKg);
  line.quantityMilli = milli;
  line.saleUnit = SaleUnit::kg;
  line.totalPence = perKg * milli / 1000;
  return line;
}

// A cash sale of the lines with a sale-wide discount of `percent`.
inline SaleRecord handMade(const char* id, QList<SaleLineRecord> lines, int percent = 0, Instant at = {}) {
  SaleRecord sale;
  sale.id = QString::fromLatin1(id);
  sale.receiptNumber = QStringLiteral("1-") + sale.id;
  sale.soldAt = at;
  sale.lines = std::move(lines);
  for (const SaleLineRecord& line : sale.lines) sale.subtotalPence += line.totalPence;
  sale.discountPercent = percent;
  sale.discountPence = sale.subtotalPence * percent / 100;
  sale.totalPence = sale.subtotalPence - sale.discountPence;
  PaymentRecord cash;
  cash.id = sale.id + QStringLiteral("-cash");
  cash.amountPence = sale.totalPence;
  sale.payments = {cash};
  return sale;
}
