#include "app/routes/screen_parts_session.h"

#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/routes/screen_keyed_prices.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/sale_screen/domain/scan/keyed_input.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"

ScreenPartsSession::ScreenPartsSession(ProviderContainer& container, SaleScreenController* screen,
                                       const QPointer<QQuickItem>& item)
    : _container(container), _screen(screen), _item(item) {}

std::optional<QString> ScreenPartsSession::staffId() const { return staffIdOf(*_container.read(currentStaffProvider)); }

bool ScreenPartsSession::wastage() const { return _container.read(wastageProvider)->value().has_value(); }

QCoro::Task<std::optional<QString>> ScreenPartsSession::approve(QString permission) {
  // Steps are named by their stored names; an unknown name is refused.
  const std::optional<PosAction> action = posActionFromText(permission);
  if (!action) co_return std::nullopt;
  auto guard = _container.read(actionGuardProvider);
  const std::optional<StaffMember> approver = co_await guard->approveAction(*action);
  co_return approver ? std::optional<QString>(approver->id) : std::nullopt;
}

void ScreenPartsSession::toast(QString message, ToastKind kind) {
  if (_screen) _screen->toast(message, kind);
}

std::optional<std::int64_t> ScreenPartsSession::keyedPrice() const {
  // A line waiting for its price takes the price keyed in the product box.
  if (!_screen) return std::nullopt;
  const QString keyed = _screen->searchText().trimmed();
  return isKeyedPrice(keyed) ? ::keyedPrice(keyed) : std::nullopt;
}

QCoro::Task<bool> ScreenPartsSession::mayEnterPrice() {
  // Only someone who may key prices, or whom a manager allows, prices a line.
  if (!_item) co_return false;
  auto prices = ScreenKeyedPrices::make(_container, _screen.data());
  auto asking = prices->mayEnterPrice();
  co_return co_await asking;
}

QCoro::Task<> ScreenPartsSession::keepPriceForToday(QString productId, std::int64_t pence) {
  if (!_item) co_return;
  auto prices = ScreenKeyedPrices::make(_container, _screen.data());
  auto basket = _container.read(basketProvider);
  for (const BasketLinePtr& line : basket->basket()->lines) {
    if (line->product.id != productId) continue;
    auto keeping = prices->keepPriceForToday(line->product, pence);
    co_await keeping;
    co_return;
  }
}

int ScreenPartsSession::cashLineCount() const {
  // The arrows move through the sale's paid ins and outs after its lines.
  return static_cast<int>(_container.read(cashLinesProvider)->lines().size());
}

std::optional<int> ScreenPartsSession::selectedCashLine() const {
  return _container.read(cashLineSelectedProvider)->value();
}

void ScreenPartsSession::selectCashLine(std::optional<int> index) {
  _container.read(cashLineSelectedProvider)->set(index);
}

bool ScreenPartsSession::use24h() const { return _container.read(activeTemplateProvider)->value().clock24h; }

std::optional<int> ScreenPartsSession::tillNumber() const {
  const std::optional<TillIdentity>& till = _container.read(tillIdentityProvider)->value();
  return till ? std::optional<int>(till->tillNumber) : std::nullopt;
}

// The open sale's changes are kept and sent by the basket itself.
void ScreenPartsSession::queued() {}
