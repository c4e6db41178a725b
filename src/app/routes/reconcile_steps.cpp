#include "app/routes/reconcile_steps.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

#include "app/permissions/action_guard.h"
#include "app/permissions/guard_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/receipt/presentation/history/receipt_dialog_controller.h"
#include "features/receipt/presentation/printing/history_printing_of.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale_screen/domain/actions/menu_tiles.h"
#include "features/shift/presentation/reconcile_controller.h"
#include "keelson/platform/provider_container.h"

namespace {

// The shop's staff, the sale behind a line and its receipt, from the session.
class SessionReconcileLinks final : public ReconcileLinks {
 public:
  SessionReconcileLinks(ProviderContainer& container, QQuickItem* over)
      : _identity(container.read(tillIdentityProvider)),
        _staff(container.read(staffRepositoryProvider)),
        _sales(container.read(saleRepositoryProvider)),
        _printing(container.read(receiptPrintingProvider)),
        _over(over) {}

  [[nodiscard]] std::optional<QString> shopId() const override {
    const std::optional<TillIdentity> till = _identity->value();
    if (!till || till->site.id.isEmpty()) return std::nullopt;
    return till->site.id;
  }

  QCoro::Task<QList<ReconcileStaff>> staffOfShop(QString shopId) override {
    const QList<StaffMember> members = co_await _staff->staffForSite(shopId);
    QList<ReconcileStaff> staff;
    for (const StaffMember& member : members) staff << ReconcileStaff{member.id, member.name, member.displayName};
    co_return staff;
  }

  QCoro::Task<std::optional<SaleRecord>> saleById(QString id) override { return _sales->saleById(std::move(id)); }

  QCoro::Task<void> showSaleReceipt(SaleRecord sale) override {
    if (!_over) co_return;
    HistoryPrintingOf history(*_printing, _over);
    co_await ::showSaleReceipt(_over, std::move(sale), history);
  }

 private:
  std::shared_ptr<TillIdentityHolder> _identity;
  std::shared_ptr<StaffRepository> _staff;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<ReceiptPrinting> _printing;
  QPointer<QQuickItem> _over;
};

}  // namespace

QCoro::Task<bool> ScreenReconcileSteps::backOffice(bool masterTill, StaffMember approver) {
  // Only the master till reconciles every till's money.
  if (!masterTill) {
    _planned.sayPlanned(QStringLiteral("Back office"));
    co_return false;
  }
  ProviderContainer& container = _place.container();
  std::shared_ptr<ActionGuard> guard = container.read(actionGuardProvider);
  // The back office's own person first; without the right, the signed-in
  // person or an approver, as for any guarded step.
  if (!mayDo(approver, PosAction::reconcile)) {
    const std::optional<StaffMember> other = co_await guard->approveAction(PosAction::reconcile);
    if (!other) co_return false;
  }
  QQuickItem* over = _place.over();
  if (!over) co_return false;
  const double screenHeight = over->window() ? over->window()->height() : over->height();
  ReconcileInputs inputs{.reconcile = container.read(reconcileRepositoryProvider).get(),
                         .shifts = container.read(shiftRepositoryProvider).get(),
                         .links = std::make_shared<SessionReconcileLinks>(container, over)};
  co_await showReconcilePage(over, std::move(inputs), menuDialogHeight(screenHeight));
  co_return false;
}
