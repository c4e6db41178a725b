// Letting a guarded step through, or asking an approver and journalling it.
#include "app/permissions/action_guard.h"

#include "keelson/format/shop_time.h"

ActionGuard::ActionGuard(const ActionGuardSession& session, ApprovalAsker& asker, JournalWriter journal)
    : _session(session), _asker(asker), _journal(std::move(journal)) {}

TillSettings ActionGuard::settings() const { return _session.tillSettings().value_or(TillSettings{}); }

bool ActionGuard::mayDo(PosAction action) const {
  if (!shopAllows(action, settings())) return false;
  const std::optional<StaffMember> member = _session.signedIn();
  // The leading :: picks the free function that judges one person; without it the name would find
  // this member.
  return member && ::mayDo(*member, action);
}

QCoro::Task<std::optional<StaffMember>> ActionGuard::approveAction(PosAction action, std::optional<QString> saleId) {
  // A step the shop does not allow ends here, with nobody asked and nothing journalled.
  if (!shopAllows(action, settings())) co_return std::nullopt;
  const std::optional<StaffMember> member = _session.signedIn();
  // Someone entitled passes without a dialog or a journal entry; only the asking below is
  // recorded.
  if (member && ::mayDo(*member, action)) co_return member;

  ApprovalAnswer answer = co_await _asker.askApprover(action, why(action));
  // The dialog should only accept someone entitled; a person who is not
  // counts as no approval rather than slipping through.
  if (answer.approver && !::mayDo(*answer.approver, action)) answer.approver.reset();

  std::optional<QString> approvedBy;
  // Stays none for a refused or cancelled request, which is journalled all the same.
  if (answer.approver) approvedBy = answer.approver->id;
  TillJournalEntry entry =
      TillJournalEntry::approval(labelOf(action), approvedBy, tillNow(), _session.openShiftId(),
                                 member ? member->id : QString(), {.saleId = saleId, .wrongTries = answer.wrongTries});
  // The entry is made with an empty id when nobody is signed in; clearing it records no person
  // instead of a blank one.
  if (!member) entry.staffId.reset();
  // Waited for before the answer is given, but a failed write is only reported, so the approval
  // still stands.
  co_await logJournalReported(_journal, std::move(entry), QStringLiteral("till journal approval"));
  co_return answer.approver;
}

QCoro::Task<bool> ActionGuard::allowAction(PosAction action) {
  const std::optional<StaffMember> person = co_await approveAction(action);
  co_return person.has_value();
}
