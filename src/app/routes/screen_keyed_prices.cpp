/*
 * Runs the keyed-price questions as coroutines that can outlast the screen they were asked from.
 * Each question takes shared ownership of this object, then passes it to the free function of the
 * same name, which turns back to it for the signed-in person, the approval and the warnings. The
 * questions that touch the sale also read the basket from the container as they start.
 */
#include "app/routes/screen_keyed_prices.h"

#include <QQuickItem>

#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/sale_ops/presentation/payment/missing_price.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"

namespace {

// The open sale and the catalogue a question reaches, held for as long as it runs.
struct QuestionHold {
  std::shared_ptr<BasketNotifier> basket;
  std::shared_ptr<CatalogueRepository> catalogue;
};

QuestionHold holdOf(ProviderContainer& container) {
  return QuestionHold{.basket = container.read(basketProvider),
                      .catalogue = container.read(catalogueRepositoryProvider)};
}

}  // namespace

std::shared_ptr<ScreenKeyedPrices> ScreenKeyedPrices::make(ProviderContainer& container, SaleScreenController* screen) {
  // The constructor is private, which `std::make_shared` could not reach. Shared ownership has to
  // exist before a question is asked, because each one calls `shared_from_this`.
  return std::shared_ptr<ScreenKeyedPrices>(new ScreenKeyedPrices(container, screen));
}

ScreenKeyedPrices::ScreenKeyedPrices(ProviderContainer& container, SaleScreenController* screen)
    : _container(container), _screen(screen) {}

std::optional<StaffMember> ScreenKeyedPrices::signedIn() const {
  return _container.read(currentStaffProvider)->value();
}

QCoro::Task<bool> ScreenKeyedPrices::approveEnterPrice() {
  auto guard = _container.read(actionGuardProvider);
  auto approving = guard->approveAction(PosAction::enterPrice);
  const std::optional<StaffMember> approver = co_await approving;
  // Who approved is dropped here: no approver means false, anyone else true.
  co_return approver.has_value();
}

// The leading `::` picks the free function; without it this method would call itself without end.
bool ScreenKeyedPrices::mayKeepPriceForToday(const StaffMember& person) const { return ::mayKeepPriceForToday(person); }

void ScreenKeyedPrices::warn(const QString& message) {
  // The pointer clears itself when the controller is deleted, and a later warning is then dropped.
  if (_screen) _screen->toast(message, ToastKind::warning);
}

QCoro::Task<bool> ScreenKeyedPrices::mayEnterPrice() {
  // Held in the coroutine's frame, so the object outlives the wait even if the caller lets go of
  // its pointer.
  const std::shared_ptr<ScreenKeyedPrices> self = shared_from_this();
  auto asking = ::mayEnterPrice(*this);
  co_return co_await asking;
}

QCoro::Task<std::optional<std::int64_t>> ScreenKeyedPrices::askNewPrice(QQuickItem* over, Product product) {
  const std::shared_ptr<ScreenKeyedPrices> self = shared_from_this();
  auto asking = ::askNewPrice(*this, over, std::move(product));
  co_return co_await asking;
}

QCoro::Task<> ScreenKeyedPrices::askLinePrice(QQuickItem* over, QString lineId) {
  const std::shared_ptr<ScreenKeyedPrices> self = shared_from_this();
  const QuestionHold hold = holdOf(_container);
  // The services are given the objects, not the shared pointers, so `hold` must stay in scope
  // until the wait ends.
  const KeyedPriceServices services{*hold.basket, *hold.catalogue, *this, *this};
  auto asking = ::askLinePrice(services, over, std::move(lineId));
  co_await asking;
}

QCoro::Task<bool> ScreenKeyedPrices::askMissingPrice(QQuickItem* over) {
  const std::shared_ptr<ScreenKeyedPrices> self = shared_from_this();
  auto basket = _container.read(basketProvider);
  QPointer<QQuickItem> screen(over);
  // The item may be deleted before the price is asked; `screen.data()` is then null instead of
  // dangling.
  AskLinePrice ask = [self, screen](QString lineId) { return self->askLinePrice(screen.data(), std::move(lineId)); };
  auto asking = ::askMissingPrice(*basket, std::move(ask));
  co_return co_await asking;
}

QCoro::Task<> ScreenKeyedPrices::keepPriceForToday(Product product, std::int64_t pence) {
  const std::shared_ptr<ScreenKeyedPrices> self = shared_from_this();
  const QuestionHold hold = holdOf(_container);
  const KeyedPriceServices services{*hold.basket, *hold.catalogue, *this, *this};
  auto keeping = ::keepPriceForToday(services, std::move(product), pence);
  co_await keeping;
}
