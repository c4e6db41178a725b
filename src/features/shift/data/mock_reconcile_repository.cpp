/*
 * Answers the day's money lines from an in-memory store: sales, refunds and cash movements are
 * gathered in turn into one list, which is then sorted newest first. The helpers supply the words
 * and flags that mark a line for a closer look. The lines and the till list take their till id
 * from the same place, so they can be matched with each other.
 */
#include "features/shift/data/mock_reconcile_repository.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "features/shift/data/powersync_reconcile_repository.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/format/money.h"
#include "keelson/receipt/payment_record.h"

namespace {

// None when nothing was paid, as a line with no payment shows no method.
std::optional<QString> howPaidOfPayments(const QList<PaymentRecord>& payments) {
  QStringList methods;
  for (const PaymentRecord& payment : payments) methods << toText(payment.method);
  const QString words = howPaidOf(methods);
  return words.isEmpty() ? std::nullopt : std::optional<QString>(words);
}

// What a sale needs a look for: a department key first, else a price set by
// hand, each with its amount as the back office reads it.
void describeSale(const MockStore& store, const SaleRecord& sale, MoneyLine& line) {
  // Two passes over the lines, so a department key late in the sale still wins over a hand-set
  // price before it. Only the first match is described, and a product the store does not hold is
  // passed over.
  for (const SaleLineRecord& sold : sale.lines) {
    const auto product = store.products.constFind(sold.productId);
    if (product != store.products.cend() && product->departmentItem) {
      line.what = QStringLiteral("Department key: ") + sold.name + QLatin1Char(' ') + formatPence(sold.totalPence);
      line.flag = MoneyFlag::departmentSale;
      return;
    }
  }
  for (const SaleLineRecord& sold : sale.lines) {
    // Lines that hang under a parent are skipped, as are discounts from any source other than a
    // price set by hand.
    if (sold.parentLineId || sold.discountSource != QLatin1String("price")) continue;
    // Taken off the list price for what was sold, or the discount given when
    // the line kept no list price; below nothing the price was raised.
    const std::int64_t off = sold.listPricePence
                                 ? std::llround(double(*sold.listPricePence) *
                                                double(sold.quantityMilli.value_or(sold.quantity * 1000)) / 1000.0) -
                                       sold.totalPence
                                 : sold.discountPence;
    // With a list price of 250 and a quantity of 2 (2000 in thousandths), the list total is 500.
    // Sold for 400, off is 100 and reads as reduced; sold for 560, off is -60, and the minus turns
    // it into 60 more. An off of exactly 0 takes the override wording.
    line.what = off > 0 ? QStringLiteral("Price reduced: ") + sold.name + QLatin1Char(' ') + formatPence(off) +
                              QStringLiteral(" off")
                        : QStringLiteral("Price override: ") + sold.name + QLatin1Char(' ') + formatPence(-off) +
                              QStringLiteral(" more");
    line.flag = MoneyFlag::priceOverride;
    return;
  }
}

// The name of the reason staff picked, else the reason as typed: lines show
// words, never a reason's id.
std::optional<QString> movementWhat(const MockStore& store, const DemoCashMovement& movement) {
  // The lists are searched in order, whatever the movement's type, and the first match wins. An id
  // found in none of them falls through to the typed reason.
  if (movement.reasonId) {
    for (const QList<CashReason>* reasons :
         {&store.paidInReasons, &store.paidOutReasons, &store.noSaleReasons, &store.noFloatReasons, &store.holdReasons,
          &store.voidReasons, &store.refundReasons, &store.wastageReasons}) {
      for (const CashReason& reason : *reasons) {
        if (reason.id == *movement.reasonId) return reason.name;
      }
    }
  }
  // A reason of nothing but spaces counts as none, so the line does not show an empty text.
  if (movement.reason && !movement.reason->trimmed().isEmpty()) return movement.reason->trimmed();
  return std::nullopt;
}

MoneyKind kindOf(CashMovementType type) {
  // There is no default case, so a compiler can warn when a new movement type is left out. The
  // return after the switch only serves a value outside the enum.
  switch (type) {
    case CashMovementType::paidIn:
      return MoneyKind::paidIn;
    case CashMovementType::paidOut:
      return MoneyKind::paidOut;
    case CashMovementType::safeDrop:
      return MoneyKind::cashLift;
    case CashMovementType::floatTopUp:
      return MoneyKind::floatTopUp;
    case CashMovementType::noSale:
      return MoneyKind::noSale;
  }
  return MoneyKind::noSale;
}

}  // namespace

MockReconcileRepository::MockReconcileRepository(std::shared_ptr<MockStore> store,
                                                 std::function<std::optional<QString>()> tillId)
    : _store(std::move(store)), _tillId(std::move(tillId)) {}

QString MockReconcileRepository::tillIdNow() const {
  // Both an unset function and one that answers none lead to the fallback id. It is asked on each
  // call, so a till id that becomes known later is picked up.
  const std::optional<QString> id = _tillId ? _tillId() : std::nullopt;
  return id.value_or(QStringLiteral("t"));
}

QCoro::Task<QList<MoneyLine>> MockReconcileRepository::today(Instant since) const {
  const MockStore& store = *_store;
  const QString till = tillIdNow();
  QList<MoneyLine> lines;
  for (const SaleRecord& sale : store.sales) {
    // The start is inclusive: a sale at exactly `since` is kept. Refunds and movements are cut off
    // the same way.
    if (sale.soldAt < since) continue;
    MoneyLine line{.id = sale.id,
                   .at = sale.soldAt,
                   .tillId = till,
                   .kind = MoneyKind::sale,
                   .totalPence = sale.totalPence,
                   .receiptNumber = sale.receiptNumber,
                   .saleId = sale.id,
                   .staffId = sale.staffId,
                   .howPaid = howPaidOfPayments(sale.payments)};
    describeSale(store, sale, line);
    lines << line;
    // A voided sale keeps its own line and gets a second one with the total negated, so 1250 and
    // -1250 add up to nothing. The id prefix keeps the two apart, and the void carries the time of
    // the sale, not a time of its own.
    if (store.voidedSaleIds.contains(sale.id)) {
      lines << MoneyLine{.id = QStringLiteral("void-") + sale.id,
                         .at = sale.soldAt,
                         .tillId = till,
                         .kind = MoneyKind::voided,
                         .totalPence = -sale.totalPence,
                         .receiptNumber = sale.receiptNumber,
                         .saleId = sale.id,
                         .staffId = sale.staffId,
                         .howPaid = howPaidOfPayments(sale.payments),
                         .flag = MoneyFlag::voided};
    }
  }
  for (const ReturnRecord& refund : store.returns) {
    if (refund.occurredAt < since) continue;
    // Without an original sale the line says so in place of the refund's reason, and is flagged.
    const bool noReceipt = !refund.originalSaleId;
    lines << MoneyLine{.id = refund.id,
                       .at = refund.occurredAt,
                       .tillId = till,
                       .kind = MoneyKind::refund,
                       .totalPence = -refund.totalPence,
                       .receiptNumber = refund.returnNumber,
                       .staffId = refund.staffId,
                       .what = noReceipt ? QStringLiteral("No receipt") : refund.reason,
                       .howPaid = howPaidOfPayments(refund.payments),
                       .flag = noReceipt ? std::optional(MoneyFlag::noReceipt) : std::nullopt};
  }
  // Each movement at its own time, like every other line of the day.
  for (qsizetype i = 0; i < store.cashMovements.size(); ++i) {
    const DemoCashMovement& movement = store.cashMovements.at(i);
    if (movement.at < since) continue;
    const bool noSale = movement.type == CashMovementType::noSale;
    // The id is the movement's position in the store's list, counted before the time filter, so it
    // stays the same for a different `since` but would shift if an earlier movement were removed.
    // The sign of the amount comes from the type, and a no sale shows no payment method.
    lines << MoneyLine{.id = QStringLiteral("cash-%1").arg(i),
                       .at = movement.at,
                       .tillId = till,
                       .kind = kindOf(movement.type),
                       .totalPence = movement.amountPence * signOf(movement.type),
                       .staffId = movement.staffId.isEmpty() ? std::nullopt : std::optional(movement.staffId),
                       .what = movementWhat(store, movement),
                       .howPaid = noSale ? std::nullopt : std::optional(QStringLiteral("Cash")),
                       .flag = noSale ? std::optional(MoneyFlag::noSale) : std::nullopt};
  }
  // A stable sort with a strict comparison keeps lines of equal time in the order they were added,
  // so a sale stays ahead of its void.
  std::stable_sort(lines.begin(), lines.end(), [](const MoneyLine& a, const MoneyLine& b) { return a.at > b.at; });
  co_return lines;
}

QCoro::Task<QList<ShopTill>> MockReconcileRepository::tills() const {
  co_return QList<ShopTill>{ShopTill{.id = tillIdNow(), .number = 1, .name = QStringLiteral("Till 1")}};
}
