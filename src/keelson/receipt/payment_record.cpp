/*
 * Turns payment methods into their stored names and back, and picks the words people read for a
 * payment.
 */
#include "keelson/receipt/payment_record.h"

QString toText(PaymentMethod method) {
  switch (method) {
    case PaymentMethod::cash:
      return QStringLiteral("cash");
    case PaymentMethod::card:
      return QStringLiteral("card");
    case PaymentMethod::voucher:
      return QStringLiteral("voucher");
  }
  return QStringLiteral("cash");
}

QString paymentMethodName(const PaymentRecord& payment, const QString& voucherName) {
  // Comes before the switch: with unknownMethod set, method would name the wrong kind.
  if (payment.unknownMethod) return *payment.unknownMethod;
  switch (payment.method) {
    case PaymentMethod::card:
      return QStringLiteral("Card");
    case PaymentMethod::voucher:
      return voucherName;
    case PaymentMethod::cash:
      break;
  }
  return QStringLiteral("Cash");
}

std::optional<PaymentMethod> paymentMethodFromText(const QString& name) {
  // A new method must join this list too, or its stored name reads back as none.
  for (const PaymentMethod method : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::voucher})
    if (toText(method) == name) return method;
  return std::nullopt;
}
