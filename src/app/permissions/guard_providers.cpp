#include "app/permissions/guard_providers.h"

#include <memory>

#include "app/session/session_providers.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale_ops/presentation/approvals/approval_dialog.h"

QCoro::Task<ApprovalAnswer> DialogApprovalAsker::askApprover(PosAction action, std::optional<QString> asked) {
  ApprovalAnswer answer;
  if (!_screen) co_return answer;
  auto staff = _container.read(currentStaffProvider);
  auto identity = _container.read(tillIdentityProvider);
  ApprovalRequest request;
  request.actionLabel = labelOf(action);
  request.why = asked ? asked : why(action);
  request.asker = staff->value();
  request.mayApprove = [action](const StaffMember& person) { return mayDo(person, action); };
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

const Provider<ActionGuard> actionGuardProvider{
    "actionGuardProvider", [](ProviderContainer& container) {
      auto asker = container.read(approvalAskerProvider);
      auto staff = container.read(currentStaffProvider);
      auto shift = container.read(currentShiftProvider);
      auto settings = container.read(tillSettingsProvider);
      auto sales = container.read(saleRepositoryProvider);
      ActionGuardSession session{
          .signedIn = [staff] { return staff->value(); },
          .openShiftId = [shift] { return shiftIdOf(*shift); },
          .tillSettings = [settings] { return settings->value(); },
      };
      JournalWriter journal = [sales](TillJournalEntry entry) { return sales->logJournal(std::move(entry)); };
      // The gate holds the asker by reference: its deleter keeps the asker.
      return std::shared_ptr<ActionGuard>(new ActionGuard(std::move(session), *asker, std::move(journal)),
                                          [asker](ActionGuard* guard) { delete guard; });
    }};
