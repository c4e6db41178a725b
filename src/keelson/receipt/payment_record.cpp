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

std::optional<PaymentMethod> paymentMethodFromText(const QString& name) {
  for (const PaymentMethod method : {PaymentMethod::cash, PaymentMethod::card, PaymentMethod::voucher})
    if (toText(method) == name) return method;
  return std::nullopt;
}
