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
  return AmountEntry::Options{.title = QStringLiteral("Enter price"),
                              .subtitle = product.displayName(),
                              .kind = AmountKind::money,
                              .confirmLabel = QStringLiteral("Add to sale"),
                              .unit = SaleUnit::each,
                              .clearKey = false};
}

}  // namespace

QCoro::Task<bool> mayEnterPrice(const KeyedPriceServices& services) {
  if (services.signedIn && services.signedIn()) co_return true;
  if (!services.approveEnterPrice) co_return false;
  auto approving = services.approveEnterPrice();
  co_return co_await approving;
}

QCoro::Task<std::optional<std::int64_t>> askNewPrice(KeyedPriceServices services, Product product) {
  QPointer<QQuickItem> screen(services.over);
  auto checking = mayEnterPrice(services);
  const bool allowed = co_await checking;
  if (!allowed || !screen) co_return std::nullopt;
  AmountEntry::Options keypad = priceKeypad(product);
  auto asking = showAmountDialog(screen, std::move(keypad));
  const std::optional<qint64> pence = co_await asking;
  if (!screen || !pence) co_return std::nullopt;
  co_return *pence;
}

QCoro::Task<> askLinePrice(KeyedPriceServices services, QString lineId) {
  if (!services.basket) co_return;
  const BasketLinePtr line = services.basket->basket()->lineById(lineId);
  if (!line) co_return;
  const Product product = line->product;
  QPointer<QQuickItem> screen(services.over);
  auto asking = askNewPrice(services, product);
  const std::optional<std::int64_t> pence = co_await asking;
  if (!pence || !screen) co_return;
  if (!services.basket->setLinePrice(lineId, *pence)) {
    if (services.warn) services.warn(kSaleTooBig);
    co_return;
  }
  auto keeping = keepPriceForToday(std::move(services), product, *pence);
  co_await keeping;
}

QCoro::Task<> keepPriceForToday(KeyedPriceServices services, Product product, std::int64_t pence) {
  const std::optional<StaffMember> who = services.signedIn ? services.signedIn() : std::nullopt;
  if (!who || pence <= 0 || !services.catalogue) co_return;
  if (product.pricePence.value_or(0) > 0 || product.departmentItem) co_return;
  if (!product.barcode || product.barcode->trimmed().isEmpty()) co_return;
  try {
    co_await services.catalogue->rememberDayPrice(product.id, pence, who->id);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("keep a keyed price for today"));
  }
}
