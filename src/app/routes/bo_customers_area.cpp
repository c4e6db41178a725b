#include "app/routes/bo_customers_area.h"

#include <memory>
#include <stdexcept>

#include "app/permissions/action_guard.h"
#include "app/permissions/guard_providers.h"
#include "app/session/session_providers.h"
#include "features/back_office/presentation/customers/customer_pages.h"
#include "features/customers/data/customer_repository.h"

namespace {

// A customer page's approval: the acting person when they may, otherwise the
// signed-in person or an approver, as for any guarded step. It holds the gate
// itself, so a save still waiting when the back office closes is safe.
class GuardCustomerApproval final : public BackOfficeApproval {
 public:
  explicit GuardCustomerApproval(std::shared_ptr<ActionGuard> guard) : _guard(std::move(guard)) {}

  QCoro::Task<std::optional<StaffMember>> approve(StaffMember acting, QString action) override {
    const std::optional<PosAction> step = posActionFromText(action);
    if (!step) throw std::logic_error("a customer page guarded by an unknown step");
    if (mayDo(acting, *step)) co_return acting;
    const std::shared_ptr<ActionGuard> guard = _guard;
    auto approving = guard->approveAction(*step);
    const std::optional<StaffMember> other = co_await approving;
    co_return other;
  }

 private:
  std::shared_ptr<ActionGuard> _guard;
};

}  // namespace

BoRoute SessionCustomersArea::customersPage(const StaffMember& acting) {
  const std::shared_ptr<TillIdentityHolder> identity = _container.read(tillIdentityProvider);
  const std::optional<TillIdentity> till = identity->value();
  CustomerPagesServices services{
      .customers = _container.read(customerRepositoryProvider),
      .approval = std::make_shared<GuardCustomerApproval>(_container.read(actionGuardProvider)),
      .country = till ? till->locale.country : QString()};
  return customersRoute(services, acting);
}
