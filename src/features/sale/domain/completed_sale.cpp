/*
 * Works out the figures for a finished sale from its stored record on each call and keeps no
 * totals of its own, so they always agree with the payments.
 */
#include "features/sale/domain/completed_sale.h"

#include <QList>
#include <QStringList>

std::int64_t CompletedSale::changePence() const {
  std::int64_t change = 0;
  for (const PaymentRecord& payment : record.payments) change += payment.changePence.value_or(0);
  // Change of 150, paid-outs of 500 and a paid-out credit of 200 give 150 + 500 - 200 = 450.
  return change + record.paidOutPence() - record.paidOutCreditPence();
}

std::int64_t CompletedSale::cashbackPence() const {
  std::int64_t cashback = 0;
  for (const PaymentRecord& payment : record.payments) cashback += payment.cashbackPence;
  return cashback;
}

std::int64_t CompletedSale::tenderedPence() const {
  std::int64_t tendered = 0;
  // A payment of 1200 with 2000 tendered adds 2000; without a tendered figure it adds 1200.
  for (const PaymentRecord& payment : record.payments) tendered += payment.tenderedPence.value_or(payment.amountPence);
  return tendered;
}

QString CompletedSale::method(const QString& voucherName) const {
  QList<PaymentMethod> seen;
  QStringList names;
  for (const PaymentRecord& payment : record.payments) {
    // Card, cash and card again give "Card + Cash".
    if (seen.contains(payment.method)) continue;
    seen << payment.method;
    switch (payment.method) {
      case PaymentMethod::cash:
        names << QStringLiteral("Cash");
        break;
      case PaymentMethod::card:
        names << QStringLiteral("Card");
        break;
      case PaymentMethod::voucher:
        names << voucherName;
        break;
    }
  }
  return names.join(QStringLiteral(" + "));
}
