/*
 * Works out how much of each sale line can still be refunded, checks a requested refund against
 * that, and builds the record of the refund. Quantities are in thousandths, keyed by sale line id:
 * refundedMilliOf sums earlier returns, and refundable takes that sum from what was sold.
 * checkRefundLimits compares a request with the result. buildReturnRecord doesn't repeat that
 * comparison, so the limits must be checked before it is called.
 */
#include "features/sale/domain/refund_rules.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

#include "features/sale/domain/sale_exception.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/rounding.h"

namespace {
[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

// A line without quantityMilli counts whole units, so a quantity of 3 gives 3000.
std::int64_t soldMilli(const SaleLineRecord& line) {
  return line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
}

// A line and its kit parts, each with what it asks of its sale line.
template <typename Visit>
void eachPart(const RefundLine& line, Visit visit) {
  visit(line);
  for (const auto& component : line.components) visit(component);
}
}  // namespace

MilliByLine refundable(const SaleRecord& sale, const MilliByLine& refunded) {
  MilliByLine left;
  for (const auto& line : sale.lines) {
    const std::int64_t sold = soldMilli(line);
    // The clamp keeps an over-refunded line at 0 rather than negative: 3000 sold and 1000 refunded
    // leaves 2000. A cashback charge has nothing refundable.
    left.insert(line.id,
                line.cashbackCharge ? 0 : std::clamp<std::int64_t>(sold - refunded.value(line.id, 0), 0, sold));
  }
  return left;
}

// An empty map gives false, since all_of alone would be true for a sale without lines.
bool nothingLeftToRefund(const MilliByLine& refundable) {
  return !refundable.isEmpty() &&
         std::all_of(refundable.cbegin(), refundable.cend(), [](std::int64_t milli) { return milli == 0; });
}

// Components aren't walked here: buildReturnRecord stores each as an item of its own, so walking
// them would count them twice.
MilliByLine refundedMilliOf(const QList<ReturnRecord>& returns) {
  MilliByLine refunded;
  for (const auto& refund : returns)
    for (const auto& item : refund.items)
      if (item.line.saleLineId) refunded[*item.line.saleLineId] += item.line.milli();
  return refunded;
}

void checkRefundLimits(const SaleRecord& sale, bool saleVoided, const MilliByLine& refundedBefore,
                       const QList<RefundLine>& lines) {
  if (saleVoided) throw SaleException(QStringLiteral("This sale was voided, so there is nothing to refund."));
  const MilliByLine left = refundable(sale, refundedBefore);
  // Requests are totalled before any is compared, because several lines or kit parts may draw on
  // one sale line. With 1000 left, two requests of 1000 are both seen as 2000 and refused.
  MilliByLine wanted;
  for (const auto& line : lines)
    eachPart(line, [&](const RefundLine& part) {
      if (part.saleLineId) wanted[*part.saleLineId] += part.milli();
    });
  for (const auto& line : lines)
    eachPart(line, [&](const RefundLine& part) {
      // An id the sale doesn't have counts as 0 left. The message names the outer line even when a
      // kit part is over.
      if (part.saleLineId && left.value(*part.saleLineId, 0) < wanted.value(*part.saleLineId))
        throw SaleException(line.name + QStringLiteral(": more than is left to refund on this receipt."));
    });
}

QString refundReasonOf(const QList<RefundLine>& lines) {
  QStringList reasons;
  for (const auto& line : lines) {
    if (!line.reason) continue;
    const QString reason = line.reason->trimmed();
    if (!reason.isEmpty() && !reasons.contains(reason)) reasons << reason;
  }
  const QString joined = reasons.join(QStringLiteral(", "));
  if (joined.size() <= 200) return joined;
  // 199 characters plus the ellipsis keep the result at 200.
  return joined.left(199) + QStringLiteral("…");
}

int saleAgeInDays(Instant now, Instant soldAt) { return calendarDaysBetween(shopTime(soldAt), shopTime(now)); }

// The last day is included: with a limit of 30, day 30 passes and day 31 is too late. Without a
// limit no sale is too old.
bool pastRefundLimit(Instant now, Instant soldAt, std::optional<int> refundDays) {
  return refundDays && saleAgeInDays(now, soldAt) > *refundDays;
}

ReturnRecord buildReturnRecord(const QList<RefundLine>& lines, const std::optional<SlipNumbering>& numbering,
                               Instant at, const std::optional<SaleRecord>& sale,
                               const std::optional<QList<PaymentRecord>>& payments, const QString& reason,
                               std::int64_t returnSeq, const QString& shiftId, const QString& staffId, int tillNumber) {
  QList<RefundLine> kept;
  for (const auto& line : lines)
    if (line.milli() > 0) kept << line;
  if (kept.isEmpty()) refuse("Nothing to refund");
  const QString trimmedReason = reason.trimmed();
  if (trimmedReason.isEmpty()) refuse("A refund needs a reason");
  if (sale) {
    QSet<QString> chargeLines;
    for (const auto& line : sale->lines)
      if (line.cashbackCharge) chargeLines.insert(line.id);
    for (const auto& line : kept) {
      if (!line.saleLineId) refuse("Items refunded from a receipt name their line");
      if (chargeLines.contains(*line.saleLineId)) refuse("The cashback charge isn’t refunded");
    }
  }

  std::int64_t subtotal = 0;
  std::int64_t vat = 0;
  for (const auto& line : kept) {
    subtotal += line.totalPence();
    vat += line.vatPence();
  }
  // A sale-wide discount of the refunded sale goes back in proportion.
  const bool scaled = sale && sale->subtotalPence != 0;
  // Multiplies before dividing, in WideInt so the product has room. If a 2000 subtotal was sold
  // for 1800, 500 becomes 450. A zero subtotal skips the division.
  const auto scale = [&](std::int64_t pence) {
    return scaled ? roundedDiv(WideInt(sale->totalPence) * pence, sale->subtotalPence) : pence;
  };
  const std::int64_t total = scale(subtotal);
  if (payments) {
    std::int64_t paid = 0;
    for (const auto& payment : *payments) paid += payment.amountPence;
    // Payments are compared with the scaled total, not the subtotal.
    if (paid != total) refuse("A refund’s payments must add up to what it comes to");
  }

  ReturnRecord refund;
  refund.id = newId();
  refund.shiftId = shiftId;
  refund.staffId = staffId;
  if (sale) refund.originalSaleId = sale->id;
  refund.returnSeq = returnSeq;
  refund.returnNumber = numbering ? numbering->refund(returnSeq) : returnNumber(tillNumber, returnSeq);
  refund.reason = trimmedReason;
  refund.subtotalPence = subtotal;
  refund.vatPence = scale(vat);
  refund.totalPence = total;
  refund.occurredAt = at;
  for (const auto& line : kept) {
    // The item comes first because its components' items carry its id as their parent.
    const ReturnItemRecord item{newId(), line, std::nullopt};
    refund.items << item;
    for (const auto& component : line.components) refund.items << ReturnItemRecord{newId(), component, item.id};
  }
  if (payments)
    refund.payments = *payments;
  else
    refund.payments << PaymentRecord{.id = newId(), .method = PaymentMethod::cash, .amountPence = total};
  return refund;
}
