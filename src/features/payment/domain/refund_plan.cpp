#include "features/payment/domain/refund_plan.h"

#include <QCryptographicHash>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

std::optional<QString> referenceOf(const PaymentRecord& payment) {
  if (!payment.card || !payment.card->providerRef || payment.card->providerRef->isEmpty()) return std::nullopt;
  return payment.card->providerRef;
}

// What earlier refunds left of each card payment of the sale, in the sale's
// order. A payment's own refunds (by its reference) come off it alone, shared
// over payments of the same reference in order; card refunds that name none
// of the sale's card payments could have gone to any card, so they come off
// every one, and a card is never offered more than it may still have.
QList<std::int64_t> cardRooms(const SaleRecord& sale, const RefundedBefore& before) {
  QMap<QString, std::int64_t> ownLeft;
  for (const PaymentRecord& payment : sale.payments) {
    const std::optional<QString> reference = referenceOf(payment);
    if (payment.method == PaymentMethod::card && reference && !ownLeft.contains(*reference))
      ownLeft.insert(*reference, std::max<std::int64_t>(before.cardByReference.value(*reference), 0));
  }
  std::int64_t named = 0;
  for (const std::int64_t pence : std::as_const(ownLeft)) named += pence;
  const std::int64_t unnamed = std::max<std::int64_t>(before.cardPence - named, 0);
  QList<std::int64_t> rooms;
  for (const PaymentRecord& payment : sale.payments) {
    if (payment.method != PaymentMethod::card) continue;
    const std::int64_t paid = std::max<std::int64_t>(payment.amountPence, 0);
    std::int64_t own = 0;
    if (const std::optional<QString> reference = referenceOf(payment)) {
      own = std::min(ownLeft.value(*reference), paid);
      ownLeft[*reference] -= own;
    }
    rooms << std::max<std::int64_t>(paid - own - unnamed, 0);
  }
  return rooms;
}

bool knownProvider(const PaymentRecord& payment) {
  if (!payment.card) return false;
  const QString& provider = payment.card->provider;
  return provider == QLatin1String("dojo") || provider == QLatin1String("teya") ||
         provider == QLatin1String("paymentsave");
}

}  // namespace

std::int64_t RefundPlan::cardPence() const {
  std::int64_t sum = 0;
  for (const CardLeg& leg : cardLegs) sum += leg.pence;
  return sum;
}

bool refundableToCard(const PaymentRecord& payment) {
  return payment.method == PaymentMethod::card && knownProvider(payment) && payment.card->providerRef &&
         !payment.card->providerRef->isEmpty();
}

bool approvedWithoutReference(const PaymentRecord& payment) {
  return payment.method == PaymentMethod::card && knownProvider(payment) &&
         payment.card->providerRef.value_or(QString()).trimmed().isEmpty();
}

QString refundSignature(const QList<RefundLine>& lines) {
  QStringList parts;
  for (const RefundLine& line : lines) {
    const std::int64_t milli = line.quantityMilli ? *line.quantityMilli : std::int64_t(line.quantity) * 1000;
    if (milli <= 0) continue;
    parts << line.saleLineId.value_or(line.productId) + QLatin1Char(':') + QString::number(milli);
  }
  parts.sort();
  return parts.join(QLatin1Char(','));
}

QString cardRefundReference(const QString& text) {
  QByteArray bytes = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).left(16);
  bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x50);
  bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
  const QString hex = QString::fromLatin1(bytes.toHex());
  return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
         hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

RefundPlan planRefund(const QList<RefundLine>&, const RefundedBefore& before, const SaleRecord& sale,
                      const TillSettings& settings, std::int64_t totalPence) {
  struct Candidate {
    PaymentRecord payment;
    std::int64_t room;
  };
  QList<Candidate> candidates;
  std::int64_t cardPaid = 0;
  std::int64_t cashAllowedCard = 0;
  const bool noCardSwitch =
      !settings.refundDojoLinked && !settings.refundDojoDirect && !settings.refundTeya && !settings.refundPaymentsave;
  const QList<std::int64_t> rooms = cardRooms(sale, before);
  qsizetype card = 0;
  for (const PaymentRecord& payment : sale.payments) {
    if (payment.method != PaymentMethod::card) continue;
    cardPaid += payment.amountPence;
    const std::int64_t room = rooms.at(card++);
    if (refundableToCard(payment) && settings.refundsToCard(payment.card->provider)) {
      candidates.append({payment, room});
    } else if (refundableToCard(payment)) {
      cashAllowedCard += room;
    } else if (settings.refundCashOnly || noCardSwitch) {
      cashAllowedCard += room;
    }
  }
  const std::int64_t cashLimit =
      std::clamp<std::int64_t>(sale.totalPence - cardPaid + cashAllowedCard - before.voucherPence - before.cashPence, 0,
                               std::max<std::int64_t>(sale.totalPence, 0));
  std::int64_t voucherPaid = 0;
  for (const PaymentRecord& payment : sale.payments) {
    if (payment.method == PaymentMethod::voucher) voucherPaid += payment.amountPence;
  }
  const std::int64_t voucherLimit =
      settings.refundCashOnly ? 0 : std::clamp<std::int64_t>(voucherPaid - before.voucherPence, 0, cashLimit);

  RefundPlan plan;
  std::int64_t left = totalPence;
  for (const Candidate& candidate : candidates) {
    if (left == 0) break;
    const std::int64_t pence = std::min(left, candidate.room);
    if (pence <= 0) continue;
    const QString& provider = candidate.payment.card->provider;
    const bool linked = (provider == QLatin1String("dojo") && settings.refundDojoLinked) ||
                        (provider == QLatin1String("teya") && settings.refundTeya);
    // Named by the sale, the card payment and what the sale's cards had back
    // before: the same leg keeps its reference whatever lines are chosen
    // when it is tried again, while each leg given back (kept at once, so it
    // counts in cardBefore) makes the next one to that card a new refund.
    const QString content =
        QStringList{sale.id, QString::number(before.cardPence), candidate.payment.id}.join(QLatin1Char('|'));
    plan.cardLegs.append(CardLeg{.payment = candidate.payment,
                                 .pence = pence,
                                 .reference = cardRefundReference(content),
                                 .way = linked ? CardWay::linked : CardWay::machine});
    left -= pence;
  }
  plan.voucherPence = std::min(voucherLimit, left);
  left -= plan.voucherPence;
  plan.cashPence = std::min(left, cashLimit - plan.voucherPence);
  plan.blockedPence = left - plan.cashPence;
  return plan;
}
