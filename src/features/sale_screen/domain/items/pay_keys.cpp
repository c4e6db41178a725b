/*
 * Derives the texts and enabled states of the payment keys, and the payment details, from one set
 * of inputs. A shared gate closes the keys together, and each key then adds its own condition.
 * Nothing is stored, so the answers must be asked for again after the payment changes.
 */
#include "features/sale_screen/domain/items/pay_keys.h"

#include <algorithm>

#include "keelson/format/money.h"

namespace {

bool cashbackPending(const PayKeysInputs& in) { return in.state.cashbackPence > 0; }

bool keysOpen(const PayKeysInputs& in) { return !in.basketEmpty && !in.wastage && !in.state.busy() && !in.shortfall; }

QString voucherWord(const PayKeysInputs& in) {
  // A missing or empty shop name falls back to the plain word.
  return in.voucherName && !in.voucherName->isEmpty() ? *in.voucherName : QStringLiteral("Voucher");
}

QString methodWord(PaymentMethod method, const PayKeysInputs& in) {
  switch (method) {
    case PaymentMethod::cash:
      return QStringLiteral("Cash");
    case PaymentMethod::card:
      return QStringLiteral("Card");
    case PaymentMethod::voucher:
      return voucherWord(in);
  }
  return QStringLiteral("Cash");
}

}  // namespace

QString tenderWord(TenderKind kind, const PayKeysInputs& in) {
  return kind == TenderKind::voucher ? voucherWord(in) : labelOf(kind);
}

QString payKeyText(TenderKind kind, const PayKeysInputs& in) {
  // The waiting text comes first, so a keyed amount does not show on the card key meanwhile.
  if (kind == TenderKind::card && in.state.cardInProgress) return QStringLiteral("Waiting for card…");
  const QString word = tenderWord(kind, in);
  const auto keyed = in.state.keyed();
  if (!keyed) return word;
  // Only cash may be handed over above what is left: the rest would be change.
  const std::int64_t amount = kind == TenderKind::cash ? *keyed : std::min<std::int64_t>(*keyed, in.leftPence);
  // With 500 left and 2000 keyed, the cash key shows 2000 and the other keys show 500.
  return word + QLatin1Char(' ') + formatPence(amount);
}

bool payKeyEnabled(TenderKind kind, const PayKeysInputs& in) {
  if (!keysOpen(in)) return false;
  // Card is decided before the cashback check, so pending cashback closes every other pay key but
  // leaves card open.
  if (kind == TenderKind::card) return in.cardPossible;
  return !cashbackPending(in);
}

QString noteKeyText(std::int64_t notePence) {
  QString text = formatPence(notePence);
  // A text of £5.00 becomes £5, while £0.50 keeps its pence.
  if (text.endsWith(QLatin1String(".00"))) text.chop(3);
  return text;
}

bool noteKeyEnabled(const PayKeysInputs& in) { return keysOpen(in) && !cashbackPending(in); }

PaymentDetails paymentDetailsOf(const PayKeysInputs& in) {
  PaymentDetails details;
  details.leftLabel = in.state.tenders.isEmpty() ? QStringLiteral("To pay") : QStringLiteral("Left to pay");
  details.leftText = formatPence(in.leftPence);
  for (const Tender& tender : in.state.tenders) {
    details.tenders << TenderRow{methodWord(tender.method, in) + QStringLiteral(" paid"),
                                 formatPence(tender.amountPence), tender.method != PaymentMethod::card};
  }
  const auto keyed = in.state.keyed();
  details.handedText = keyed ? currencySymbol() + in.state.tendered : QStringLiteral("Exact");
  if (keyed) {
    // With 1500 left, keying 2000 gives change of 500, and keying 1000 gives a part payment with
    // 500 left. An exact amount counts as change of zero.
    if (*keyed >= in.leftPence) {
      details.changeText = formatPence(*keyed - in.leftPence);
    } else {
      details.partText = QStringLiteral("Part payment: ") + formatPence(in.leftPence - *keyed) +
                         QStringLiteral(" will be left to pay.");
    }
  }
  return details;
}

QString wastageCountText(int items) {
  return QString::number(items) + (items == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}
