// How screens change who is using the till and write journal entries without
// holding up the screen: signing in, locking the till, signing out at the end
// of a shift, finishing a new till's set-up, and writing one journal entry.
// None of them waits or raises; a failed journal write is reported.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/till/till_identity.h"
#include "features/auth/domain/staff_member.h"
#include "features/auth/domain/till_choice.h"
#include "features/sale/data/sale_repository.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/receipt/till_journal_entry.h"

// Who ended which shift, for the screens that follow the end of a shift.
struct ShiftEndedBy {
  QString shiftId{};
  QString staffId{};

  bool operator==(const ShiftEndedBy&) const = default;
};

// The session values these operations read and change.
struct SessionPlaces {
  ValueNotifierOf<std::optional<StaffMember>>& currentStaff;
  std::function<std::optional<QString>()> openShiftId;
  ValueNotifierOf<std::optional<ShiftEndedBy>>& shiftEndedBy;
  std::shared_ptr<SaleRepository> sales;
};

// Writes the entry without waiting; a failure is reported as "till journal "
// and the event's stored name.
void logTillJournal(const std::shared_ptr<SaleRepository>& sales, const TillJournalEntry& entry);

// The person is signed in first, so the sign-in entry follows every listener of the change.
void signIn(const SessionPlaces& session, const StaffMember& person);
// The sign-out entry is written before the person is cleared, so it carries their id.
void lockTill(const SessionPlaces& session);
void endShiftSignOut(const SessionPlaces& session);
// Shows the getting-started guide, then sets the till identity, which starts
// the till's background services.
void finishTillSetup(const std::function<void()>& showGettingStarted,
                     ValueNotifierOf<std::optional<TillIdentity>>& tillIdentity, const TillSetup& setup);
