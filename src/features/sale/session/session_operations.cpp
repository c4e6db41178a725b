/*
 * Changes who is at the till and journals it, with the write started and left to finish by itself.
 * The order of steps matters, because listeners act on each value as it is set and the journal
 * entry needs the person's id.
 */
#include "features/sale/session/session_operations.h"

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

// Takes copies, because the callers return while the write may still be running.
QCoro::Task<> writeEntry(std::shared_ptr<SaleRepository> sales, TillJournalEntry entry) {
  try {
    co_await sales->logJournal(entry);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("till journal ") + toText(entry.event));
  }
}

}  // namespace

void logTillJournal(const std::shared_ptr<SaleRepository>& sales, const TillJournalEntry& entry) {
  auto started = writeEntry(sales, entry);
}

void signIn(const SessionPlaces& session, const StaffMember& person) {
  session.currentStaff.set(person);
  logTillJournal(session.sales, TillJournalEntry::signIn(tillNow(), session.openShiftId(), person.id));
}

void lockTill(const SessionPlaces& session) {
  if (const auto person = session.currentStaff.value()) {
    logTillJournal(session.sales, TillJournalEntry::signOut(tillNow(), session.openShiftId(), person->id));
  }
  session.currentStaff.set(std::nullopt);
}

void endShiftSignOut(const SessionPlaces& session) {
  const auto person = session.currentStaff.value();
  const auto shiftId = session.openShiftId();
  // Set before lockTill clears the person, so whoever reacts to the sign-out can already read who
  // ended the shift. Without a person or an open shift, any earlier value is wiped.
  session.shiftEndedBy.set(person && shiftId ? std::optional(ShiftEndedBy{*shiftId, person->id}) : std::nullopt);
  lockTill(session);
}

void finishTillSetup(const std::function<void()>& showGettingStarted,
                     ValueNotifierOf<std::optional<TillIdentity>>& tillIdentity, const TillSetup& setup) {
  showGettingStarted();
  tillIdentity.set(setup.identity);
}
