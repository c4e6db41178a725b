#include "app/permissions/guard_providers.h"

#include <memory>

#include "app/session/session_providers.h"

namespace {

class NobodyApproves final : public ApprovalAsker {
 public:
  QCoro::Task<ApprovalAnswer> askApprover(PosAction, std::optional<QString>) override { co_return ApprovalAnswer{}; }
};

}  // namespace

const Provider<ApprovalAsker> approvalAskerProvider{
    "approvalAskerProvider",
    [](ProviderContainer&) -> std::shared_ptr<ApprovalAsker> { return std::make_shared<NobodyApproves>(); }};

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
