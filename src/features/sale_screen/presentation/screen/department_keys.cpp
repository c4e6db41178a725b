/*
 * Sells a department's own product when its key is pressed. The steps run in a fixed order:
 * refusals that need no lookup, the product lookup, the permission, the price limit, and then
 * ProductAdder, which does the ID check and the basket work. The screen or this object can go away
 * during a wait, so both are checked after the lookup and after the permission.
 */
#include "features/sale_screen/presentation/screen/department_keys.h"

#include <QPointer>

#include <coroutine>
#include <utility>

#include "keelson/errors.h"

DepartmentKeys::DepartmentKeys(BasketNotifier* basket, std::shared_ptr<CatalogueRepository> catalogue,
                               const SaleSeller& seller, DepartmentSaleApproval& approval, ProductAdder& adder,
                               ProductBoxText& box, ScreenFeedback& screen, QObject* parent)
    : QObject(parent),
      _basket(basket),
      _catalogue(std::move(catalogue)),
      _seller(seller),
      _approval(approval),
      _adder(adder),
      _box(box),
      _screen(screen) {}

void DepartmentKeys::departmentKey(const QString& departmentId) {
  runBesideScreen(this, sellDepartment(departmentId), QStringLiteral("department key"));
}

// The id is taken by value because the coroutine still needs it after the caller's string may be
// gone.
QCoro::Task<> DepartmentKeys::sellDepartment(QString departmentId, bool needPrice, std::optional<std::int64_t> price) {
  QPointer self(this);
  if (!_basket || !_catalogue) co_return;
  if (_seller.wastage()) {
    _screen.toast(QStringLiteral("Scan or pick the item you are throwing away."), ToastKind::warning);
    _screen.refocus();
    co_return;
  }
  if (_adder.refuseForCashbackSale()) co_return;
  if (needPrice && !price) {
    _screen.toast(QStringLiteral("Enter the price first."), ToastKind::warning);
    _screen.refocus();
    co_return;
  }
  try {
    // This copy of the shared pointer keeps the repository alive while the lookup is suspended,
    // even if this object is destroyed.
    auto catalogue = _catalogue;
    auto find = catalogue->departmentItem(departmentId);
    const std::optional<Product> product = co_await std::move(find);
    if (!self || !_screen.shown()) co_return;
    if (!product) {
      _screen.toast(QStringLiteral("This key isn’t ready yet. Try again in a minute."), ToastKind::warning);
      _screen.refocus();
      co_return;
    }
    // Asked only once the product is known, so nobody has to approve a key that isn't ready.
    auto allow = _approval.allowDepartmentSale();
    const bool allowed = co_await std::move(allow);
    if (!self || !_screen.shown()) co_return;
    if (!allowed) {
      _screen.refocus();
      co_return;
    }
    if (price && _adder.refuseOverMostKeyed(*price)) co_return;
    if (price) _box.clear();
    ProductAdder::Request request;
    // Without a keyed price this stays empty, and addProduct() works out for itself whether to ask
    // for one.
    request.price = price;
    auto add = _adder.addProduct(*product, request);
    co_await std::move(add);
  } catch (...) {
    // self is tested first, because _screen is reached through this object.
    if (self && _screen.shown())
      _screen.toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("department key"),
                                  QStringLiteral("Couldn’t add that. Try again.")),
                    ToastKind::error);
  }
}
