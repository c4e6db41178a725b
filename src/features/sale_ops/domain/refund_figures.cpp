/*
 * Works out the amounts and wording shown while a refund is chosen. The functions are independent
 * of each other and keep no state, apart from the day and item wording that other sentences reuse.
 * RefundCountPad holds the digits as text and turns them into a number only when asked, so the
 * limit on how many may come back is applied on reading and not on typing.
 */
#include "features/sale_ops/domain/refund_figures.h"

#include <QStringList>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"

std::int64_t afterSaleDiscount(std::int64_t pence, const std::optional<SaleRecord>& sale) {
  if (!sale || sale->subtotalPence == 0) return pence;
  // The product of two 64-bit amounts may not fit in 64 bits, so the sum is done in 128.
  const __int128 product = static_cast<__int128>(pence) * sale->totalPence;
  const __int128 divisor = sale->subtotalPence;
  const bool negative = (product < 0) != (divisor < 0);
  const __int128 a = product < 0 ? -product : product;
  const __int128 b = divisor < 0 ? -divisor : divisor;
  // Works on sizes without sign, since integer division cuts towards zero. For 5 pence of a 1000
  // sale reduced to 900, the product is 4500 and (9000 + 1000) / 2000 gives 5; for -5 the sign is
  // put back to give -5.
  const __int128 rounded = (2 * a + b) / (2 * b);
  return static_cast<std::int64_t>(negative ? -rounded : rounded);
}

QString refundQuantityText(std::int64_t milli, bool weighed) {
  if (weighed) return formatMilli(milli, 3);
  return QString::number(milli / 1000);
}

QString refundSaleCaption(Instant soldAt, bool voided) {
  const QDateTime local = shopTime(soldAt).toQDateTime();
  QString text = local.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + QString::number(local.date().day()) +
                 QLatin1Char('/') + QString::number(local.date().month());
  if (voided) text += QStringLiteral(" · voided");
  return text;
}

QString paidWith(const SaleRecord& sale, const QString& voucherName) {
  QStringList names;
  for (const PaymentRecord& payment : sale.payments) {
    const QString name = paymentMethodName(payment, voucherName);
    // A sale split over two payments of the same name lists that name once.
    if (!names.contains(name)) names << name;
  }
  return names.join(QStringLiteral(" + "));
}

QString dayCount(int days) {
  return days == 1 ? QStringLiteral("1 day") : QString::number(days) + QStringLiteral(" days");
}

QString refundLimitMessage(int limitDays, int ageDays) {
  return QStringLiteral("Your shop refunds sales up to ") + dayCount(limitDays) +
         QStringLiteral(" old. This sale is ") + dayCount(ageDays) + QStringLiteral(" old.");
}

QString itemCountText(std::int64_t count) {
  return count == 1 ? QStringLiteral("1 item") : QString::number(count) + QStringLiteral(" items");
}

// A current count below 1 starts the pad empty, and a negative limit becomes 0.
RefundCountPad::RefundCountPad(int current, int most)
    : _digits(current >= 1 ? QString::number(current) : QString()), _most(qMax(0, most)) {}

void RefundCountPad::key(const QString& key) {
  if (key == QLatin1String("C")) {
    _digits.clear();
  } else if (key == QLatin1String("del")) {
    _digits.chop(1);
  } else if (key.size() == 1 && key.at(0).isDigit()) {
    // A fifth digit is ignored, not swapped in for an earlier one.
    if (_digits.size() >= 4) return;
    // A 0 keyed first is stripped again at once, so the pad stays empty.
    _digits += key;
    while (_digits.startsWith(QLatin1Char('0'))) _digits.remove(0, 1);
  }
}
