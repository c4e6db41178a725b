// The end of a shift and the day from the sale screen: the X and Z, handing
// the till over, and the reminders and journal entries that keep the shop's
// routine (Z reminders, a missed Z, safe-drop limits).
#include "features/sale_screen/domain/actions/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

// Runs the X in one of two ways, by the xSignOut setting: a count that leaves the shift open, or a
// count that ends the shift and signs out. Goods in the basket or an overdue Z stop both.
QCoro::Task<void> TillActions::xReport() {
  if (!_places.basket.empty()) {
    emit toast(QStringLiteral("Finish this sale first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  // When no zOverdue callback is set, the Z counts as not overdue.
  if (_session.zOverdue && _session.zOverdue()) {
    emit toast(QStringLiteral("Run the Z report first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (!_settings().xSignOut) {
    co_await _other(OtherStep::xCountShiftOpen);
    if (_mounted()) emit refocus();
    co_return;
  }
  const bool finished = co_await _other(OtherStep::xCount);
  // Signing out follows only a finished count. An abandoned count falls through to the refocus and
  // leaves the shift as it was.
  if (finished && _mounted()) {
    co_await _other(OtherStep::endShiftSignOut);
    co_return;
  }
  if (_mounted()) emit refocus();
}

// Starts the Z after checking, in turn, that someone is signed in, that they may close the till
// and that the basket is empty.
QCoro::Task<void> TillActions::closeTill() {
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!person) {
    emit refocus();
    co_return;
  }
  // A missing mayDo callback counts as a refusal, whereas a missing zOverdue callback in xReport
  // blocks nothing.
  if (!_asks.mayDo || !_asks.mayDo(QStringLiteral("closeTill"))) {
    emit toast(QStringLiteral("You can\u2019t run the Z report"), ToastKind::warning);
    co_return;
  }
  if (!_places.basket.empty()) {
    emit toast(QStringLiteral("Finish or hold the sale first"), ToastKind::warning);
    co_return;
  }
  const bool closed = co_await _other(OtherStep::closeTill);
  if (!closed && _mounted()) emit refocus();
}

// Hands the till to the next person, with a cash count or without one by the shiftChangeCount
// setting, then locks it. If the step gives false the till is not locked and the screen takes the
// focus back.
QCoro::Task<void> TillActions::changeCashier() {
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  // Read before any wait, because someone else may be signed in by the time the toast is shown.
  const QString firstName = person ? person->firstName() : QStringLiteral("the till");
  if (!_places.basket.empty()) {
    emit toast(QStringLiteral("Finish this sale first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  try {
    bool handedOver = false;
    if (_settings().shiftChangeCount) {
      handedOver = co_await _other(OtherStep::changeCashierCount);
    } else {
      handedOver = co_await handOverUncounted();
    }
    if (handedOver && _mounted()) {
      // Said after the lock too, so the next person sees who handed over.
      co_await _other(OtherStep::lockTill);
      emit toast(
          QStringLiteral("Shift changed \u00b7 ") + firstName + QStringLiteral(" handed over to the next person"),
          ToastKind::success);
      co_return;
    }
  } catch (...) {
    _failed(QStringLiteral("shift change"), QStringLiteral("Couldn\u2019t hand over the till. Try again."));
  }
  if (_mounted()) emit refocus();
}

// Records a handover with the cash the totals expect, as nobody counts the drawer. False means
// there was no open shift or no signed-in person. It catches nothing itself: a failure reaches
// changeCashier, which tells staff.
QCoro::Task<bool> TillActions::handOverUncounted() {
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!shift || !person) co_return false;
  TotalsOptions day;
  day.day = true;
  const ShiftTotals totals = co_await _places.shifts->totals(*shift, day);
  const std::int64_t expected = totals.expectedCashPence();
  co_await _places.shifts->recordHandover(*shift, expected, person->id, HandoverOptions{});
  _queued();
  co_return true;
}

// Shows one Z reminder for the given slot, unless there is no open shift or the shift already has
// a usable X count. Failures are only reported, since staff did not ask for this step.
QCoro::Task<void> TillActions::remindZ(int slot) {
  try {
    const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
    if (!shift) co_return;
    const std::optional<XCount> xCount = co_await _places.shifts->usableXCount(*shift);
    if (xCount) co_return;
    const QString value = zReminderValue(shift->id, shift->openedAt, tillNow());
    // Stays true when there is no zDue store, so without one each call that gets this far reminds.
    bool first = true;
    if (_places.zDue) first = co_await _places.zDue->once(zReminderKey(slot), value);
    if (!first || !_mounted()) co_return;
    emit toast(QStringLiteral("Run your X report and end your shift"), ToastKind::warning);
    // The sound is held back during a payment; the toast still shows.
    if (!_paying) emit zReminderSound();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("Z report reminder"));
  }
}

// Writes the missed Z to the till journal with the shift and the person signed in at that moment.
QCoro::Task<void> TillActions::logZMissed() {
  try {
    const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
    const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
    if (!shift || !person) co_return;
    if (_places.zDue) {
      // The value is the bare shift id, without the shop date that zReminderValue may add, so a
      // shift running past midnight does not count as new here.
      const bool first = co_await _places.zDue->once(QStringLiteral("missed"), shift->id);
      if (!first) co_return;
    }
    TillJournalEntry entry;
    entry.event = TillJournalEvent::zMissed;
    entry.shiftId = shift->id;
    entry.staffId = person->id;
    entry.occurredAt = tillNow();
    co_await _places.sales->logJournal(entry);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("log the missed Z report"));
  }
}

// Journals that the cash came near or went over the safe-drop limit, once per shift for each of
// the two. Other events are ignored.
QCoro::Task<void> TillActions::recordSafeDropLimit(TillJournalEvent event) {
  if (event != TillJournalEvent::safeDropNear && event != TillJournalEvent::safeDropOver) co_return;
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!shift || !person) co_return;
  // The event is part of the key, so a "near" entry does not stop the later "over" entry of the
  // same shift.
  const QString key = shift->id + QStringLiteral(":") + toText(event);
  if (_safeDropLogged.contains(key)) co_return;
  // Marked before the wait: a second call arriving while the write is under way would otherwise
  // pass the check and write the entry twice. A failed write keeps its mark and is not tried
  // again.
  _safeDropLogged.insert(key);
  try {
    TillJournalEntry entry;
    entry.event = event;
    entry.shiftId = shift->id;
    entry.staffId = person->id;
    entry.occurredAt = tillNow();
    co_await _places.sales->recordSafeDropLimit(entry);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("till journal safe drop limit"));
  }
}
