#include "features/sale_ops/presentation/refund/refund_saving.h"

#include <utility>

#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/refund_rules.h"
#include "features/sale_ops/presentation/refund/refund_lines.h"
#include "features/sale_ops/presentation/refund/refund_services.h"
#include "keelson/ids.h"

namespace {

TillSettings settingsOf(const RefundSession& session) { return session.settings().value_or(TillSettings{}); }

}  // namespace

RefundSaving::RefundSaving(SaleRepository& sales, CardLegRefunder& cards, RefundSession& session)
    : _sales(sales), _cards(cards), _session(session) {}

RefundSaving::~RefundSaving() { *_alive = false; }

QCoro::Task<std::optional<ReturnRecord>> RefundSaving::save(RefundLines& lines, RefundSigned signedBy) {
  const std::shared_ptr<bool> alive = _alive;
  const QList<RefundLine> chosen = lines.chosen();
  std::optional<QList<PaymentRecord>> payments;
  const std::optional<SaleRecord> sale = lines.refundedSale();
  if (sale) {
    std::optional<RefundPlan> planned = lines.plan(settingsOf(_session));
    if (!planned || planned->blockedPence > 0) throw CardRefundRefused(CardRefundRefused::kCantRefund);
    if (!planned->cardLegs.isEmpty()) {
      QCoro::Task<MilliByLine> readingMilli = _sales.refundedMilli(sale->id);
      const MilliByLine refunded = co_await readingMilli;
      if (!*alive) co_return std::nullopt;
      QCoro::Task<RefundedSoFar> readingPence = _sales.refundedPence(sale->id);
      const RefundedSoFar soFar = co_await readingPence;
      if (!*alive) co_return std::nullopt;
      checkRefundLimits(*sale, sale->voided, refunded, chosen);
      if (lines.follow(refunded, soFar)) {
        planned = lines.plan(settingsOf(_session));
        if (!planned || planned->blockedPence > 0) throw CardRefundRefused(CardRefundRefused::kCantRefund);
      }
    }
    QList<PaymentRecord> list;
    for (const CardLeg& leg : planned->cardLegs) {
      if (const auto done = _doneLegs.constFind(leg.reference); done != _doneLegs.cend()) {
        list << *done;
        continue;
      }
      QCoro::Task<std::optional<CardLegDone>> giving = _cards.refundLeg(leg, signedBy.reason);
      const std::optional<CardLegDone> result = co_await giving;
      if (!*alive || !result) co_return std::nullopt;
      CardDetails card = leg.payment.card.value_or(CardDetails{});
      card.cardType = result->cardType ? result->cardType : card.cardType;
      card.last4 = result->last4 ? result->last4 : card.last4;
      card.authCode.reset();
      PaymentRecord payment{.id = newId(), .method = PaymentMethod::card, .amountPence = leg.pence, .card = card};
      // Kept at once: a retry after a later leg fails never sends this one again.
      _doneLegs.insert(leg.reference, payment);
      list << payment;
    }
    if (planned->voucherPence > 0) {
      list << PaymentRecord{.id = newId(), .method = PaymentMethod::voucher, .amountPence = planned->voucherPence};
    }
    if (planned->cashPence > 0) {
      list << PaymentRecord{.id = newId(), .method = PaymentMethod::cash, .amountPence = planned->cashPence};
    }
    payments = list;
  }
  QCoro::Task<ReturnRecord> recording =
      _sales.recordReturn(signedBy.approverId, chosen, PaymentMethod::cash, sale, payments, signedBy.reason,
                          signedBy.shiftId, signedBy.staffId);
  const ReturnRecord record = co_await recording;
  if (!*alive) co_return std::nullopt;
  _session.writeQueued();
  co_return record;
}
