// The one gate in front of every guarded till step: lets the signed-in person
// through when they may take it, otherwise asks someone else to approve it
// with their Staff ID and PIN, and writes every such approval, given or
// refused, to the till journal (also when nobody is signed in).
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/journal_writer.h"
#include "app/permissions/pos_action.h"
#include "features/auth/domain/staff_member.h"
#include "keelson/cash/till_settings.h"
#include "keelson/receipt/till_journal_entry.h"

// What the approval dialog gives back: the approving person, or none when it
// was cancelled or refused, and how many wrong PINs were typed on the way.
struct ApprovalAnswer {
  std::optional<StaffMember> approver{};
  int wrongTries = 0;
};

// Asks for another person to approve a step (the approval dialog).
class ApprovalAsker {
 public:
  virtual ~ApprovalAsker() = default;
  // `why` is the sentence for the approver, when the step has one.
  virtual QCoro::Task<ApprovalAnswer> askApprover(PosAction action, std::optional<QString> why) = 0;
};

// The session as the gate reads it at the moment of asking.
class ActionGuardSession {
 public:
  virtual ~ActionGuardSession() = default;
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
  // None while the shop's settings have not arrived: the defaults apply then.
  [[nodiscard]] virtual std::optional<TillSettings> tillSettings() const = 0;
};

class ActionGuard {
 public:
  // `session` and `asker` must outlive the gate.
  ActionGuard(const ActionGuardSession& session, ApprovalAsker& asker, JournalWriter journal);

  // Whether the signed-in person may take the step here: no with nobody signed
  // in or when the shop does not allow the step.
  [[nodiscard]] bool mayDo(PosAction action) const;

  // The person the step goes ahead for: the signed-in person at once when
  // they may take it, else the approver, or none when the shop does not allow
  // the step or nobody approved it. `saleId` goes into the journal entry.
  QCoro::Task<std::optional<StaffMember>> approveAction(PosAction action, std::optional<QString> saleId = {});
  // True when the step may go ahead now.
  QCoro::Task<bool> allowAction(PosAction action);

 private:
  [[nodiscard]] TillSettings settings() const;

  const ActionGuardSession& _session;
  ApprovalAsker& _asker;
  JournalWriter _journal;
};
