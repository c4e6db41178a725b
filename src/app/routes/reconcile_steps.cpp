/*
 * Opens the back office dialog over the sale screen and returns its answer. backOffice gathers the
 * page areas and the approval as locals, hands them to the dialog and waits. The reconcile area
 * makes its page's controller when the dialog asks for the page, and gives it a links object that
 * holds shares of the session's identity, staff, sales and printing. Approvals first look at the
 * acting person's own rights and then go to the action guard.
 */
#include "app/routes/reconcile_steps.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <stdexcept>

#include "app/permissions/action_guard.h"
#include "app/permissions/guard_providers.h"
#include "app/routes/bo_customers_area.h"
#include "app/routes/bo_slip_areas.h"
#include "app/routes/bo_users_area.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/back_office/presentation/back_office_controller.h"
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
  // Takes shares of the session's objects, because the page's inputs carry this object on after
  // reconcilePage has returned.
  SessionReconcileLinks(ProviderContainer& container, QQuickItem* over)
      : _identity(container.read(tillIdentityProvider)),
        _staff(container.read(staffRepositoryProvider)),
        _sales(container.read(saleRepositoryProvider)),
        _printing(container.read(receiptPrintingProvider)),
        _over(over) {}

  [[nodiscard]] std::optional<QString> shopId() const override {
    const std::optional<TillIdentity> till = _identity->value();
    // An identity whose site has no id counts as no shop, so callers have one case to test.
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
    // A local of this coroutine, so it lives until the receipt dialog has ended.
    HistoryPrintingOf history(*_printing, _over);
    // The leading :: names the free function; the plain name would find this method itself.
    co_await ::showSaleReceipt(_over, std::move(sale), history);
  }

 private:
  std::shared_ptr<TillIdentityHolder> _identity;
  std::shared_ptr<StaffRepository> _staff;
  std::shared_ptr<SaleRepository> _sales;
  std::shared_ptr<ReceiptPrinting> _printing;
  QPointer<QQuickItem> _over;
};

// The Reconcile page inside the back office, for the till's money today.
class SessionReconcileArea final : public ReconcileArea {
 public:
  SessionReconcileArea(ProviderContainer& container, QQuickItem* over, double pageHeight)
      : _container(container), _over(over), _pageHeight(pageHeight) {}

  BoRoute reconcilePage(const StaffMember&) override {
    // The two repositories go in as raw pointers, so the container must keep them alive for as
    // long as the page is in use.
    ReconcileInputs inputs{.reconcile = _container.read(reconcileRepositoryProvider).get(),
                           .shifts = _container.read(shiftRepositoryProvider).get(),
                           .links = std::make_shared<SessionReconcileLinks>(_container, _over)};
    return BoRoute{.path = QStringLiteral("Vantrel/BackOffice/presentation/BoReconcilePage.qml"),
                   .controller = new ReconcileController(std::move(inputs), _pageHeight)};
  }

 private:
  ProviderContainer& _container;
  QPointer<QQuickItem> _over;
  double _pageHeight;
};

// An area's approval: the back office's person when they may, otherwise the
// signed-in person or an approver, as for any guarded step.
class GuardAreaApproval final : public BackOfficeApproval {
 public:
  explicit GuardAreaApproval(std::shared_ptr<ActionGuard> guard) : _guard(std::move(guard)) {}

  QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString action) override {
    const std::optional<PosAction> step = posActionFromText(action);
    // A name that matches no action is a mistake in the program and not a refusal, so it throws;
    // the exception comes out where the task is awaited.
    if (!step) throw std::logic_error("a back office area guarded by an unknown step");
    // A person with the right is returned at once and nobody is asked. Otherwise the guard's
    // answer is passed on, and an empty one means no approval.
    if (mayDo(acting, *step)) co_return acting;
    const std::optional<StaffMember> other = co_await _guard->approveAction(*step);
    co_return other;
  }

 private:
  std::shared_ptr<ActionGuard> _guard;
};

}  // namespace

QCoro::Task<bool> ScreenReconcileSteps::backOffice(bool masterTill, StaffMember approver) {
  ProviderContainer& container = _place.container();
  QQuickItem* over = _place.over();
  if (!over) co_return false;
  // An item that is not in a window yet gives its own height instead.
  const double screenHeight = over->window() ? over->window()->height() : over->height();
  const double dialogHeight = menuDialogHeight(screenHeight);
  // The areas and the approval have to outlast the dialog; as locals of this coroutine they stay
  // until the wait below is over.
  SessionReconcileArea reconcile(container, over, dialogHeight);
  SessionCustomersArea customers(container);
  SessionSlipAreas slips(container);
  SessionUsersArea users(container);
  GuardAreaApproval approval(container.read(actionGuardProvider));
  BackOfficeInputs inputs{.masterTill = masterTill,
                          .staff = std::move(approver),
                          .areas = BackOfficeAreas{.reconcile = reconcile,
                                                   .customers = customers,
                                                   .users = users,
                                                   .xzReports = slips,
                                                   .lossPrevention = slips},
                          .approval = approval,
                          .menuDialogHeight = dialogHeight,
                          .menuTileHeight = menuDialogSize(screenHeight).tileHeight};
  const bool menuAgain = co_await showBackOfficeDialog(over, std::move(inputs));
  co_return menuAgain;
}

