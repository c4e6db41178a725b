/*
 * Carries a refund from the chosen lines to a stored return. For a sale it loops: read what is
 * left, check the limits, plan the money, give back the first planned card leg, write that leg
 * down, and start over until the plan holds no card legs. The voucher and cash parts are then
 * added and the return is recorded. Without a receipt the loop is skipped. Approved legs wait in a
 * held list until written, and both the reading and the saving count on that list.
 */
#include "features/sale_ops/presentation/refund/refund_saving.h"

#include <QStringList>

#include <stdexcept>
#include <utility>

#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/refund_rules.h"
#include "features/sale_ops/presentation/refund/refund_lines.h"
#include "features/sale_ops/presentation/refund/refund_services.h"
#include "keelson/format/money.h"
#include "keelson/ids.h"

namespace {

TillSettings settingsOf(const RefundSession& session) { return session.settings().value_or(TillSettings{}); }

// The staff-facing refusal of lines worth less than the cards have back.
class GivenOver final : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

// Refuses by throwing, so a caller that gets a plan can act on it. Lines worth less than the cards
// already have back are refused first: with £10.00 given and lines worth £8.00, staff are asked to
// choose at least £10.00. Any blocked amount refuses the whole refund, not just that part.
RefundPlan planOf(const RefundLines& lines, const TillSettings& settings) {
  if (lines.givenOver()) {
    throw GivenOver(givenWords(lines.given()) + QStringLiteral(". Choose what comes back for at least ") +
                    formatPence(lines.givenPence()) + QStringLiteral(" to finish this refund."));
  }
  const std::optional<RefundPlan> planned = lines.plan(settings);
  if (!planned || planned->blockedPence > 0) throw CardRefundRefused(CardRefundRefused::kCantRefund);
  return *planned;
}

// Starts from the card details of the original payment and lets the card side's answer override
// type and last digits where it gave them. The original's auth code is dropped, and the new
// payment gets its own id, with refundOf pointing back at the payment it returns.
CardLegGiven givenOf(const SaleRecord& sale, const CardLeg& leg, const CardLegDone& result) {
  CardDetails card = leg.payment.card.value_or(CardDetails{});
  card.cardType = result.cardType ? result.cardType : card.cardType;
  card.last4 = result.last4 ? result.last4 : card.last4;
  card.authCode.reset();
  return CardLegGiven{
      .reference = leg.reference,
      .saleId = sale.id,
      .refundOf = leg.payment.id,
      .payment = PaymentRecord{.id = newId(), .method = PaymentMethod::card, .amountPence = leg.pence, .card = card}};
}

// Card legs keep the payment records made when they were given, ids included. A part of zero gets
// no record: £10.00 given to a card and 250 pence planned in cash make two records.
QList<PaymentRecord> paymentsOf(const QList<CardLegGiven>& given, const RefundPlan& planned) {
  QList<PaymentRecord> list;
  for (const CardLegGiven& leg : given) list << leg.payment;
  if (planned.voucherPence > 0) {
    list << PaymentRecord{.id = newId(), .method = PaymentMethod::voucher, .amountPence = planned.voucherPence};
  }
  if (planned.cashPence > 0) {
    list << PaymentRecord{.id = newId(), .method = PaymentMethod::cash, .amountPence = planned.cashPence};
  }
  return list;
}

}  // namespace

RefundSaving::RefundSaving(SaleRepository& sales, CardLegRefunder& cards, RefundSession& session)
    : _sales(sales), _cards(cards), _session(session) {}

RefundSaving::~RefundSaving() { *_alive = false; }

QCoro::Task<LeftOfSale> RefundSaving::readLeft(QString saleId) {
  const std::shared_ptr<bool> alive = _alive;
  LeftOfSale left;
  QCoro::Task<MilliByLine> readingMilli = _sales.refundedMilli(saleId);
  left.refundedMilli = co_await readingMilli;
  if (!*alive) co_return left;
  QCoro::Task<RefundedSoFar> readingPence = _sales.refundedPence(saleId);
  left.soFar = co_await readingPence;
  if (!*alive) co_return left;
  QCoro::Task<QList<CardLegGiven>> readingGiven = _sales.cardLegsGiven(saleId);
  left.given = co_await readingGiven;
  if (!*alive) co_return left;
  // Held legs are not in what was just read, so they are added to both the list and the card
  // total: 1000 pence read and 500 held make 1500. Leaving either out would let the plan count
  // that money as still to be given.
  for (const CardLegGiven& leg : std::as_const(_held)) {
    if (leg.saleId != saleId) continue;
    left.given << leg;
    left.soFar.cardPence += leg.payment.amountPence;
  }
  co_return left;
}

QCoro::Task<void> RefundSaving::_keepHeld() {
  const std::shared_ptr<bool> alive = _alive;
  while (!_held.isEmpty()) {
    QCoro::Task<void> keeping = _sales.keepCardLegGiven(_held.first());
    co_await keeping;
    if (!*alive) co_return;
    // Removed only after its write has finished, so a write that throws leaves this leg and those
    // behind it held.
    _held.removeFirst();
  }
}

QCoro::Task<std::optional<ReturnRecord>> RefundSaving::save(RefundLines& lines, RefundSigned signedBy) {
  const std::shared_ptr<bool> alive = _alive;
  const QList<RefundLine> chosen = lines.chosen();
  std::optional<QList<PaymentRecord>> payments;
  const std::optional<SaleRecord> sale = lines.refundedSale();
  if (sale) {
    QCoro::Task<void> keeping = _keepHeld();
    co_await keeping;
    if (!*alive) co_return std::nullopt;
    // One leg at a time, with what is left read again before it: each leg
    // given back is on disk before the next card is asked.
    for (;;) {
      QCoro::Task<LeftOfSale> reading = readLeft(sale->id);
      const LeftOfSale left = co_await reading;
      if (!*alive) co_return std::nullopt;
      checkRefundLimits(*sale, sale->voided, left.refundedMilli, chosen);
      // Brings the lines up to date before planning, so the plan covers only what the given legs
      // do not. With £20.00 and £10.00 due on two cards, the first round gives £20.00, the second
      // plans £10.00, and the third finds no card leg and leaves the loop.
      lines.follow(left.refundedMilli, left.soFar, left.given);
      const RefundPlan planned = planOf(lines, settingsOf(_session));
      if (planned.cardLegs.isEmpty()) {
        payments = paymentsOf(lines.given(), planned);
        break;
      }
      const CardLeg leg = planned.cardLegs.first();
      // Stops before the card is asked if the plan brings up a reference that was already given
      // back.
      for (const CardLegGiven& given : lines.given()) {
        if (given.reference == leg.reference) throw std::logic_error("a card leg given back came up to be sent again");
      }
      QCoro::Task<std::optional<CardLegDone>> giving = _cards.refundLeg(leg, signedBy.reason);
      const std::optional<CardLegDone> result = co_await giving;
      if (!*alive || !result) co_return std::nullopt;
      // Held until it is on disk; a write that fails leaves it held, so
      // the window says the money moved and the next try writes it first.
      const CardLegGiven given = givenOf(*sale, leg, *result);
      _held << given;
      try {
        QCoro::Task<void> keepingLeg = _keepHeld();
        co_await keepingLeg;
      } catch (...) {
        if (*alive) {
          // The figures in hand were read before this leg was approved, so it is added to a copy
          // of them for the lines to follow. The error still goes on to the caller.
          LeftOfSale withHeld = left;
          withHeld.given << given;
          withHeld.soFar.cardPence += given.payment.amountPence;
          lines.follow(withHeld.refundedMilli, withHeld.soFar, withHeld.given);
        }
        throw;
      }
      if (!*alive) co_return std::nullopt;
    }
  }
  // For a sale the split is in the payments; without a receipt there are none, and the method
  // passed is cash. If this write throws, the card legs are already kept, so the next try plans
  // without them.
  QCoro::Task<ReturnRecord> recording =
      _sales.recordReturn(signedBy.approverId, chosen, PaymentMethod::cash, sale, payments, signedBy.reason,
                          signedBy.shiftId, signedBy.staffId);
  const ReturnRecord record = co_await recording;
  if (!*alive) co_return std::nullopt;
  _session.writeQueued();
  co_return record;
}

QString givenWords(const QList<CardLegGiven>& legs) {
  QStringList parts;
  for (const CardLegGiven& leg : legs) {
    const std::optional<CardDetails>& card = leg.payment.card;
    const QString to = refundCardWords(card ? card->cardType : std::nullopt, card ? card->last4 : std::nullopt);
    parts << formatPence(leg.payment.amountPence) +
                 (parts.isEmpty() ? QStringLiteral(" went back to ") : QStringLiteral(" to ")) + to;
  }
  // Covers an empty list, which gives an empty text, before the last part is taken off. Three legs
  // read as "A went back to X, B to Y and C to Z".
  if (parts.size() <= 1) return parts.join(QString());
  const QString last = parts.takeLast();
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
