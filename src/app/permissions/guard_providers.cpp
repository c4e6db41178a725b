/*
 * Connects the approval gate to the running app. The gate from actionGuardProvider reads the
 * session through ContainerGuardSession and, when the signed-in person may not take a step, asks
 * DialogApprovalAsker, which shows the approval dialog and hands back its outcome. Journal entries
 * go to the sale repository. The session, the asker and the repository are kept alive for as long
 * as the gate needs them.
 */
#include "app/permissions/guard_providers.h"

#include <memory>

#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale_ops/presentation/approvals/approval_dialog.h"

QCoro::Task<ApprovalAnswer> DialogApprovalAsker::askApprover(PosAction action, std::optional<QString> asked) {
  ApprovalAnswer answer;
  // With no screen to show the dialog over, the answer has no approver and no wrong tries, which
  // the gate treats as a refusal.
  if (!_screen) co_return answer;
  auto staff = _container.read(currentStaffProvider);
  auto identity = _container.read(tillIdentityProvider);
  ApprovalRequest request;
  request.actionLabel = labelOf(action);
  // A sentence passed by the caller wins; otherwise the action's own is used.
  request.why = asked ? asked : why(action);
  request.asker = staff->value();
  // The same rule that approveAction applies again to the person who comes back.
  request.mayApprove = [action](const StaffMember& person) { return mayDo(person, action); };
  // Empty while the till has no identity.
  const QString siteId = identity->value() ? identity->value()->site.id : QString();
  auto showing =
      showApprovalDialog(_screen.data(), std::move(request), _container.read(staffRepositoryProvider), siteId);
  const ApprovalOutcome outcome = co_await std::move(showing);
  answer.approver = outcome.approver;
  answer.wrongTries = outcome.wrongTries;
  co_return answer;
}

const Provider<ApprovalAsker> approvalAskerProvider{"approvalAskerProvider",
                                                    [](ProviderContainer& container) -> std::shared_ptr<ApprovalAsker> {
                                                      return std::make_shared<DialogApprovalAsker>(container);
                                                    }};

namespace {

// The gate's view of the running session: who is signed in, the open shift
// and the shop's settings, read at the moment of asking.
class ContainerGuardSession final : public ActionGuardSession {
 public:
  // The holders are fetched once, but each getter reads the holder's present value, so a sign-in
  // or a settings change after the gate was made is still seen.
  explicit ContainerGuardSession(ProviderContainer& container)
      : _staff(container.read(currentStaffProvider)),
        _shift(container.read(currentShiftProvider)),
        _settings(container.read(tillSettingsProvider)) {}

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return _staff->value(); }
  [[nodiscard]] std::optional<QString> openShiftId() const override { return shiftIdOf(*_shift); }
  [[nodiscard]] std::optional<TillSettings> tillSettings() const override { return _settings->value(); }

 private:
  std::shared_ptr<StaffHolder> _staff;
  std::shared_ptr<ShiftHolder> _shift;
  std::shared_ptr<TillSettingsHolder> _settings;
};

}  // namespace

const Provider<ActionGuard> actionGuardProvider{
    "actionGuardProvider", [](ProviderContainer& container) {
      auto asker = container.read(approvalAskerProvider);
      auto sales = container.read(saleRepositoryProvider);
      auto session = std::make_shared<ContainerGuardSession>(container);
      // The lambda holds the repository by shared pointer, so it lives as long as any copy of the
      // journal writer.
      JournalWriter journal = [sales](TillJournalEntry entry) { return sales->logJournal(std::move(entry)); };
      // The gate holds the session and the asker by reference: its deleter keeps them.
      return std::shared_ptr<ActionGuard>(new ActionGuard(*session, *asker, std::move(journal)),
                                          [asker, session](ActionGuard* guard) { delete guard; });
    }};
