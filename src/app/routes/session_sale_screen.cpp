#include "app/routes/session_sale_screen.h"

#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/routes/screen_keyed_prices.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/sale_ops/presentation/weighed/weight_entry.h"
#include "features/sale_screen/presentation/items/add_again_dialog.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/format/shop_time.h"

SessionSaleScreen::SessionSaleScreen(ProviderContainer& container, SaleScreenHost& host)
    : _container(container), _host(host) {}

void SessionSaleScreen::showOn(SaleScreenController* screen) {
  _screen = screen;
}

void SessionSaleScreen::_warn(const QString& message) {
  if (_screen) _screen->toast(message, ToastKind::warning);
}

// --- The session ---

std::optional<QString> SessionSaleScreen::staffId() const { return staffIdOf(*_container.read(currentStaffProvider)); }

int SessionSaleScreen::ageLookMargin() const {
  const std::optional<TillSettings>& settings = _container.read(tillSettingsProvider)->value();
  return settings ? settings->ageLookMargin : 7;
}

bool SessionSaleScreen::refundsOn() const {
  const std::optional<TillSettings>& settings = _container.read(tillSettingsProvider)->value();
  return !settings || settings->refundsEnabled;
}

// The standard look's sale panel does not take wastage mode yet: its lines
// and totals stay those of a sale while goods are written off.
bool SessionSaleScreen::wastage() const { return _container.read(wastageProvider)->value().has_value(); }

bool SessionSaleScreen::paymentIdle() const {
  const PaymentState& now = _container.read(paymentProvider)->state();
  return !now.tendersTaken() && !now.saving;
}

bool SessionSaleScreen::screenCovered() const {
  // A sale left open by someone else or a sale that did not save covers the
  // screen: the arrow keys leave the lines alone under it.
  const PaymentState& now = _container.read(paymentProvider)->state();
  return _container.read(leftOpenProvider)->value().has_value() || (now.saveFailures > 0 && !now.done);
}

// --- The layout in force ---

bool SessionSaleScreen::hasSearch() const {
  return _container.read(activeTemplateProvider)->value().single(ItemKind::search).has_value();
}

bool SessionSaleScreen::hasProductButtons() const {
  return _container.read(activeTemplateProvider)->value().hasProductButtons();
}

bool SessionSaleScreen::styledLook() const {
  return _container.read(activeTemplateProvider)->value().look != LayoutLook::standard;
}

bool SessionSaleScreen::hasTender() const { return _container.read(activeTemplateProvider)->value().paysOnScreen(); }

int SessionSaleScreen::chargeStep() const {
  return buttonHeightStep(_container.read(activeTemplateProvider)->value().charge);
}

// --- Opening the screen ---

QCoro::Task<> SessionSaleScreen::restoreBasket() {
  auto basket = _container.read(basketProvider);
  auto restore = basket->restore();
  co_await std::move(restore);
}

QCoro::Task<> SessionSaleScreen::resumeWaitingCard() { return _host.resumeWaitingCard(); }

void SessionSaleScreen::tick() { _container.read(tillClockProvider)->set(tillNow()); }

void SessionSaleScreen::dropButtonLook() { _container.read(buttonLookProvider)->drop(); }

// --- Scans ---

void SessionSaleScreen::log(DeviceLogEntry entry) { _container.read(deviceLogProvider)->add(std::move(entry)); }

QCoro::Task<> SessionSaleScreen::unknownBarcodeSound() {
  auto sounds = _container.read(tillSoundProvider);
  co_await sounds->unknownBarcode();
}

// --- Adding a product ---

QCoro::Task<std::optional<std::int64_t>> SessionSaleScreen::askPrice(Product product) {
  QQuickItem* item = _host.over();
  if (!item) co_return std::nullopt;
  auto prices = ScreenKeyedPrices::make(_container, _screen.data());
  auto asking = prices->askNewPrice(item, std::move(product));
  co_return co_await asking;
}

QCoro::Task<bool> SessionSaleScreen::mayEnterPrice() {
  // Without a screen to ask over, nobody is asked.
  if (!_host.asksOverScreen()) co_return true;
  QQuickItem* item = _host.over();
  if (!item) co_return false;
  auto prices = ScreenKeyedPrices::make(_container, _screen.data());
  auto asking = prices->mayEnterPrice();
  co_return co_await asking;
}

QCoro::Task<bool> SessionSaleScreen::allowDepartmentSale() {
  // Staff without the permission are refused here until a manager's
  // approval can be asked for on this screen.
  auto staff = _container.read(currentStaffProvider);
  co_return staff->value() && mayDo(*staff->value(), PosAction::departmentSale);
}

QCoro::Task<std::optional<int>> SessionSaleScreen::askAddAgain(BasketLine line) {
  QQuickItem* item = _host.over();
  if (!item) co_return std::nullopt;
  auto asking = showAddAgainDialog(item, std::move(line));
  co_return co_await std::move(asking);
}

void SessionSaleScreen::priceLine(QString lineId, std::int64_t pence) {
  auto basket = _container.read(basketProvider);
  const BasketLinePtr line = basket->basket()->lineById(lineId);
  if (!line) return;
  const Product product = line->product;
  if (!basket->setLinePrice(lineId, pence)) {
    _warn(kSaleTooBig);
    return;
  }
  // A price keyed for the line waiting for one may be remembered for the
  // rest of the shop day, so the next scan of that barcode is priced by itself.
  keepPriceForToday(product, pence);
}

void SessionSaleScreen::keepPriceForToday(Product product, std::int64_t pence) {
  if (!_host.asksOverScreen() || !_screen) return;
  auto prices = ScreenKeyedPrices::make(_container, _screen.data());
  QCoro::connect(prices->keepPriceForToday(std::move(product), pence), _screen.data(), [] {});
}

QCoro::Task<std::optional<std::int64_t>> SessionSaleScreen::askWeight(Product product,
                                                                      std::optional<std::int64_t> unitPricePence) {
  QQuickItem* item = _host.over();
  if (!item) co_return std::nullopt;
  AmountEntry::Options keypad = saleWeightKeypad(product, unitPricePence, wastage());
  auto asking = showAmountDialog(item, std::move(keypad));
  const std::optional<qint64> milli = co_await asking;
  co_return milli;
}
