/*
 * Asks staff for a price on the money keypad and puts it on a basket line. askLinePrice runs the
 * whole path: permission, keypad, setting the line's price, then storing the price for the day.
 * Each wait can outlast the screen, so the screen is held in a QPointer and checked again before
 * the next step.
 */
#include "features/sale_ops/presentation/keyed_price/enter_price.h"

#include <QPointer>
#include <QQuickItem>

#include <exception>

#include "features/sale/data/catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_ops/presentation/payment/amount_entry.h"
#include "keelson/errors.h"

namespace {

AmountEntry::Options priceKeypad(const Product& product) {
  // A weighed product's price is per unit, and its weight is asked next.
  if (product.saleUnit != SaleUnit::each) {
    // clearKey keeps its default of true here, while the keypad for a product sold by each turns
    // it off.
    return AmountEntry::Options{
        .title = QStringLiteral("Enter price"),
        .subtitle = product.displayName() + QStringLiteral(" · per ") + unitWord(product.saleUnit),
        .kind = AmountKind::money,
        .confirmLabel = QStringLiteral("Next")};
  }
  return AmountEntry::Options{.title = QStringLiteral("Enter price"),
                              .subtitle = product.displayName(),
                              .kind = AmountKind::money,
                              .confirmLabel = QStringLiteral("Add to sale"),
                              .unit = SaleUnit::each,
                              .clearKey = false};
}

}  // namespace

QCoro::Task<bool> mayEnterPrice(PriceKeyers& keyers) {
  if (keyers.signedIn()) co_return true;
  auto approving = keyers.approveEnterPrice();
  co_return co_await approving;
}

QCoro::Task<std::optional<std::int64_t>> askNewPrice(PriceKeyers& keyers, QQuickItem* over, Product product) {
  QPointer<QQuickItem> screen(over);
  auto checking = mayEnterPrice(keyers);
  const bool allowed = co_await checking;
  // The screen may have gone while the approval was open, so it is tested before a keypad is
  // opened over it.
  if (!allowed || !screen) co_return std::nullopt;
  AmountEntry::Options keypad = priceKeypad(product);
  auto asking = showAmountDialog(screen, std::move(keypad));
  const std::optional<qint64> pence = co_await asking;
  if (!screen || !pence) co_return std::nullopt;
  co_return *pence;
}

QCoro::Task<> askLinePrice(KeyedPriceServices services, QQuickItem* over, QString lineId) {
  const BasketLinePtr line = services.basket.basket()->lineById(lineId);
  if (!line) co_return;
  // The product is copied before the waits, so the later steps use it as it was when the question
  // was asked.
  const Product product = line->product;
  QPointer<QQuickItem> screen(over);
  auto asking = askNewPrice(services.keyers, over, product);
  const std::optional<std::int64_t> pence = co_await asking;
  if (!pence || !screen) co_return;
  // The price is stored for the day only after the line has accepted it; a refused price ends here
  // with a warning.
  if (!services.basket.setLinePrice(lineId, *pence)) {
    services.warnings.warn(kSaleTooBig);
    co_return;
  }
  auto keeping = keepPriceForToday(services, product, *pence);
  co_await keeping;
}

QCoro::Task<> keepPriceForToday(KeyedPriceServices services, Product product, std::int64_t pence) {
  const std::optional<StaffMember> who = services.keyers.signedIn();
  // A price kept for the day prices every later scan without asking, so it
  // needs the person who keyed it to be trusted with price overrides.
  if (!who || pence <= 0 || !services.keyers.mayKeepPriceForToday(*who)) co_return;
  // A missing price and a price of 0 both count as having none, so only a price of 1 or more stops
  // here.
  if (product.pricePence.value_or(0) > 0 || product.departmentItem) co_return;
  if (!product.barcode || product.barcode->trimmed().isEmpty()) co_return;
  try {
    co_await services.catalogue.rememberDayPrice(product.id, pence, who->id);
  } catch (...) {
    // The line already has its price by now, so a failed store must not reach the caller as a
    // failed sale step.
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep a keyed price for today"));
  }
}
