/*
 * Runs the check for a scanned code the shop does not know, from the dialog to the line on the
 * sale. checkUnknown waits for the dialog's answer, adds the product through the screen if there
 * is one, and hands on the codes kept in _behind at the end. The same object is the dialog's host
 * and serves its approval, its sound and the signed-in staff member. The screen may close during
 * either wait, so checkUnknown tests for it again after both.
 */
#include "app/routes/product_check_steps.h"

#include <QPointer>
#include <QQuickItem>

#include <exception>
#include <utility>

#include "app/permissions/guard_providers.h"
#include "app/permissions/pos_action.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "core/hardware/till_sound.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/not_found_resolver.h"
#include "features/sale/data/online_price_check.h"
#include "features/sale/data/product_lookups.h"
#include "features/sale/data/shared_catalogue_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/errors.h"
#include "keelson/platform/provider_container.h"

std::optional<StaffMember> ScreenProductCheck::signedIn() const {
  return _place.container().read(currentStaffProvider)->value();
}

QCoro::Task<std::optional<StaffMember>> ScreenProductCheck::approveQuickAdd() {
  auto guard = _place.container().read(actionGuardProvider);
  // While the approval dialog is up, keys belong to it, not to the check.
  ++_approvals;
  std::optional<StaffMember> approver;
  // The count must come down on the failing way out too. Left up, it would go on saying that an
  // approval is showing, and the check would not get its keys back.
  try {
    auto approving = guard->approveAction(PosAction::quickAdd);
    approver = co_await approving;
  } catch (...) {
    --_approvals;
    throw;
  }
  --_approvals;
  co_return approver;
}

// The sound is started and not waited for, so the dialog is not held up by it, and a failure to
// play is only reported.
void ScreenProductCheck::outcomeShown() {
  auto sounds = _place.container().read(tillSoundProvider);
  auto playing = reportingFailures(sounds->unknownBarcode(), QStringLiteral("play the unknown barcode sound"));
}

QCoro::Task<> ScreenProductCheck::checkUnknown(QString code) {
  QQuickItem* over = _place.over();
  if (!over) co_return;
  ProviderContainer& c = _place.container();
  auto catalogue = c.read(catalogueRepositoryProvider);
  auto shared = c.read(sharedCatalogueRepositoryProvider);
  auto resolver = c.read(notFoundResolverProvider);
  auto stock = c.read(stockRepositoryProvider);
  auto lookups = c.read(productLookupsProvider);
  // Read once and passed as a plain value: a change of the setting while the check is open does
  // not reach it.
  const bool onlineOn = c.read(onlinePriceCheckProvider)->onlinePriceCheck();
  // The screen (and this, which it owns) may go while the check is open.
  const QPointer<QQuickItem> screenItem(over);
  const QPointer<SaleScreenController> screen(&_place.screen());
  std::optional<ProductCheckSell> answer;
  try {
    auto checking = showProductCheck(over, std::move(code),
                                     ProductCheckServices{.catalogue = *catalogue,
                                                          .shared = *shared,
                                                          .resolver = *resolver,
                                                          .stock = *stock,
                                                          .host = *this,
                                                          .lookups = *lookups,
                                                          .onlineChecksOn = onlineOn,
                                                          .defaultCheck = c.read(defaultCheckProvider),
                                                          .country = shopCountry(c)});
    answer = co_await checking;
  } catch (...) {
    const QString told = describeError(std::current_exception(), currentStack(), QStringLiteral("product check"),
                                       QStringLiteral("Couldn’t open the product check. Try again."));
    // The toast goes through _place, a member of this object, so it may be used only while the
    // screen still exists.
    if (screen) _place.toast(told, ToastKind::error);
  }
  // The screen went while the check was open: there is no sale to add to.
  if (!screen || !screenItem) co_return;
  if (answer) {
    auto selling = sell(*answer);
    co_await selling;
    // Adding may have asked staff (an ID check) while the screen went.
    if (!screen) co_return;
  } else {
    // A check closed without an answer and one that failed both end here: nothing is added, and
    // the screen takes the focus back.
    _place.screen().refocus();
  }
  // Comes last so that the product just sold is added before the codes that were scanned after it.
  handBehind();
}

QCoro::Task<> ScreenProductCheck::sell(ProductCheckSell sell) {
  // The pending quantity is multiplied, and before addProduct is called: a pack of 6 with 2
  // pending sets 12. A pack quantity of 1, or a product not sold by each, leaves it alone.
  auto basket = _place.container().read(basketProvider);
  // One scan of a multipack's barcode sells the pack's units.
  if (sell.packQty > 1 && sell.product.saleUnit == SaleUnit::each)
    basket->setPendingQuantity(static_cast<int>(sell.packQty * basket->basket()->pendingQuantity));
  auto adding = _place.screen().addProduct(std::move(sell.product), SaleScreenController::AddRequest{});
  co_await adding;
}

void ScreenProductCheck::handBehind() {
  // The list is emptied before the first code is handed on, so a code that joins _behind during
  // the loop waits for the next round and none is submitted twice.
  const QStringList codes = std::exchange(_behind, {});
  for (const QString& code : codes) {
    // The submissions start in list order, but none waits for the one before it to finish.
    auto handing =
        reportingFailures(_place.screen().onSubmitted(code, ScanVia::scannerKeys), QStringLiteral("a scan during product check"));
  }
}
