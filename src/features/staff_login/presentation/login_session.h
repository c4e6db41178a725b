// What the sign-in screen asks of the till's session: the till this PC is,
// the open shift, the signed-in member and the till journal. The shell
// implements it over its own notifiers; tests give a small fake.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/till/till_identity.h"
#include "features/auth/domain/staff_member.h"
#include "features/auth/domain/till_choice.h"
#include "keelson/receipt/till_journal_entry.h"

class LoginSession : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The till this PC is, or none while it is not set up.
  [[nodiscard]] virtual std::optional<TillIdentity> identity() const = 0;
  // A finished enrolment: asks for the getting-started guide (shown once
  // someone has signed in) and publishes the identity as the till's.
  virtual void finishTillSetup(const TillSetup& setup) = 0;

  // The open shift's id, or none while no open shift is known.
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
  // Reads the current shift and publishes it when there is one. Failures
  // reach the caller.
  virtual QCoro::Task<> loadOpenShift() = 0;
  // Forgets the note of who ended the last shift.
  virtual void clearShiftEndedBy() = 0;

  // Makes the member the signed-in staff member and journals the sign-in.
  virtual QCoro::Task<> signIn(StaffMember member) = 0;
  // Appends an entry to the till journal.
  virtual void logTillJournal(TillJournalEntry entry) = 0;

  // The sign-in screen is up (the update controller waits for it).
  virtual void signInShown() {}

 signals:
  // The till's identity was set, replaced or cleared.
  void identityChanged();
};
