/*
 * Runs the counts that end a shift or the day, the handover between cashiers, and the prompts
 * around them. Most steps check their conditions first, wait for a dialog or a record, and then
 * check that the screen is still mounted before touching it. The X and the Z raise the xFinishing
 * flag around their counts, and each way out has to lower it again. The safe-drop warning is a
 * small state machine of four flags: it is armed in one call, shown in a later one when the till
 * is free, and armed again if a sale pushes it aside.
 */
#include "features/sale_screen/session/shift_actions.h"

#include <QPointer>

#include "features/sale_screen/domain/actions/first_answer.h"
#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kFinishFirst = QStringLiteral("Finish this sale first");

}  // namespace

// Shared by a finished X and by a Z left unfinished with its float still to count. It lowers
// xFinishing itself, so callers return straight after it.
void ShiftActions::_endShift() {
  _with.shift.endShiftSignOut();
  _with.shift.xFinishing(false);
}

QCoro::Task<void> ShiftActions::xReport(bool resumed) {
  // Also an X resumed after a restart: the sale kept over the restart would
  // otherwise be handed over with the drawer, half rung up.
  if (!_places.basket.empty()) {
    _refuse(kFinishFirst);
    co_return;
  }
  if (_with.session.zOverdue()) {
    _refuse(QStringLiteral("Run the Z report first"));
    co_return;
  }
  // With sign-out switched off, a fresh X is counted while the shift stays open. A resumed X skips
  // this branch whatever the setting says.
  if (!resumed && !_settings().xSignOut) {
    co_await _with.counts.xCountShiftOpen();
    if (_mounted()) _refocus();
    co_return;
  }
  _with.shift.xFinishing(true);
  // Stays false when the count throws, so an error takes the same way out as a cancelled count:
  // the flag is lowered and the shift goes on.
  bool finished = false;
  try {
    finished = co_await _with.counts.xCount(resumed);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("X report"));
  }
  if (finished && _mounted()) {
    _endShift();
    co_return;
  }
  _with.shift.xFinishing(false);
  if (_mounted()) _refocus();
}

QCoro::Task<void> ShiftActions::closeTill() {
  if (!_with.session.signedIn()) {
    _refocus();
    co_return;
  }
  if (!_with.approvals.mayDo(QStringLiteral("closeTill"))) {
    _toast(QStringLiteral("You can\u2019t run the Z report"), ToastKind::warning);
    co_return;
  }
  if (!_places.basket.empty()) {
    _toast(QStringLiteral("Finish or hold the sale first"), ToastKind::warning);
    co_return;
  }
  const bool closed = co_await closeTillDialog(false);
  if (closed) {
    _with.doors.lockTill();
  } else if (_mounted()) {
    _refocus();
  }
}

// Does not lock the till itself; both callers do that when the answer is true. False covers a
// cancelled count, an error before the close, and a shift ended here for the float count.
QCoro::Task<bool> ShiftActions::closeTillDialog(bool resumed) {
  _with.shift.xFinishing(true);
  bool closed = false;
  try {
    closed = co_await _with.counts.zCount(resumed);
    if (closed) _with.shift.clearShift();
    const std::optional<Shift> shift = _with.session.openShift();
    // A Z left unfinished after the X was counted still needs the float
    // counted: the shift ends here and the next person counts it.
    const std::optional<TillSettings> settings = _with.session.tillSettings();
    // Settings that are not there count as the float count being on.
    const bool floatCount = !settings || settings->xFloatCount;
    if (!closed && _mounted() && shift && floatCount) {
      auto shifts = _places.shifts;
      const QString shiftId = shift->id;
      // Captures copies of the repository pointer and the shift id, so the watch does not lean on
      // this coroutine's locals.
      auto watchDue = [shifts, shiftId](auto onDue, auto onError) {
        return shifts->watchFloatDue(shiftId, onDue, onError);
      };
      const bool due = co_await firstAnswer<bool>(watchDue);
      if (due && _mounted()) {
        _endShift();
        // The person is already signed out by _endShift(), yet the day is not closed, so the
        // answer is still false.
        co_return false;
      }
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("Z report"));
  }
  // Reached after a close, a cancel, a float that is not due, and an error alike. If something
  // throws after zCount() said yes, closed is already true and is still returned.
  _with.shift.xFinishing(false);
  co_return closed;
}

QCoro::Task<ZRules> ShiftActions::zRulesNow() {
  // Cached rules that let the Z run stand; rules that refuse may be stale,
  // and a cache not yet read (just after a restart) knows nothing.
  const std::optional<ZRules> cached = _with.zRules.cached();
  if (cached && cached->offered()) co_return *cached;
  try {
    co_return co_await _with.zRules.read();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("who may run the Z"));
  }
  co_return ZRules{};
}

// Does nothing without an open shift and a signed-in person. A count that cannot be looked up is
// reported and left alone, with no message to staff.
QCoro::Task<void> ShiftActions::resumeCount() {
  const std::optional<Shift> shift = _with.session.openShift();
  if (!shift || !_with.session.signedIn()) co_return;
  std::optional<TillJournalEvent> unfinished;
  try {
    unfinished = co_await _places.shifts->unfinishedCount(*shift);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("unfinished X or Z"));
    co_return;
  }
  if (!unfinished || !_mounted()) co_return;
  if (*unfinished == TillJournalEvent::xStarted) {
    co_await xReport(true);
  } else if (*unfinished == TillJournalEvent::zStarted) {
    // The permission is checked anew, because the person signed in now need not be the one who
    // began the Z.
    if (!_with.approvals.mayDo(QStringLiteral("closeTill"))) {
      _refocus();
      co_return;
    }
    if (_refuseWhileSelling()) co_return;
    // A Z left unfinished is not a licence to close the day here: the shop
    // may since have moved its day end to the back office.
    const ZRules rules = co_await zRulesNow();
    // Reading the rules may have waited on the network, and the screen may have gone meanwhile.
    if (!_mounted()) co_return;
    if (!rules.offered()) {
      _refuse(rules.why.value_or(closeFromBackOfficeWords()), ToastKind::info);
      co_return;
    }
    const bool closed = co_await closeTillDialog(true);
    if (closed) _with.doors.lockTill();
  }
}

QCoro::Task<void> ShiftActions::changeCashier() {
  // Taken before the handover, as the session may no longer hold this person once the till is
  // locked. With nobody signed in the message reads "the till handed over to the next person".
  const std::optional<StaffMember> person = _with.session.signedIn();
  const QString firstName = person ? person->firstName() : QStringLiteral("the till");
  if (!_places.basket.empty()) {
    _refuse(kFinishFirst);
    co_return;
  }
  try {
    bool handedOver = false;
    if (_settings().shiftChangeCount) {
      handedOver = co_await _with.shift.changeCashierCount();
    } else {
      handedOver = co_await handOverUncounted();
    }
    if (handedOver && _mounted()) {
      // Said after the lock too, so the next person sees who handed over.
      _with.doors.lockTill();
      _toast(QStringLiteral("Shift changed \u00b7 ") + firstName + QStringLiteral(" handed over to the next person"),
             ToastKind::success);
      co_return;
    }
  } catch (...) {
    _failed(QStringLiteral("shift change"), QStringLiteral("Couldn\u2019t hand over the till. Try again."));
  }
  if (_mounted()) _refocus();
}

// Records the expected cash in place of a counted amount, with default options. False without an
// open shift or a signed-in person, so changeCashier() then neither locks nor reports a handover.
QCoro::Task<bool> ShiftActions::handOverUncounted() {
  const std::optional<Shift> shift = _with.session.openShift();
  const std::optional<StaffMember> person = _with.session.signedIn();
  if (!shift || !person) co_return false;
  TotalsOptions day;
  day.day = true;
  const ShiftTotals totals = co_await _places.shifts->totals(*shift, day);
  const std::int64_t expected = totals.expectedCashPence();
  const HandoverOptions uncounted;
  co_await _places.shifts->recordHandover(*shift, expected, person->id, uncounted);
  // Announced only once the record is written; if recordHandover() throws, this is skipped and
  // changeCashier() shows the failure.
  _with.surroundings.changeQueued();
  co_return true;
}

QCoro::Task<void> ShiftActions::remindZ(int slot) {
  try {
    const std::optional<Shift> shift = _with.session.openShift();
    if (!shift) co_return;
    const std::optional<XCount> xCount = co_await _places.shifts->usableXCount(*shift);
    // The cash is already counted for this shift, so there is nothing to remind about.
    if (xCount) co_return;
    const QString value = zReminderValue(shift->id, shift->openedAt, tillNow());
    // Without a store for the marks this stays true, and each call reminds.
    bool first = true;
    if (_places.zDue) first = co_await _places.zDue->once(zReminderKey(slot), value);
    if (!first || !_mounted()) co_return;
    _toast(QStringLiteral("Run your X report and end your shift"), ToastKind::warning);
    // The written reminder appears during a payment too; only the sound is held back.
    if (!_owner.charging().paying()) emit _owner.zReminderSound();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("Z report reminder"));
  }
}

QCoro::Task<void> ShiftActions::logZMissed() {
  try {
    const std::optional<Shift> shift = _with.session.openShift();
    const std::optional<QString> person = _signedInId();
    if (!shift || !person) co_return;
    if (_places.zDue) {
      const bool first = co_await _places.zDue->once(QStringLiteral("missed"), shift->id);
      if (!first) co_return;
    }
    TillJournalEntry entry;
    entry.event = TillJournalEvent::zMissed;
    entry.shiftId = shift->id;
    entry.staffId = *person;
    entry.occurredAt = tillNow();
    co_await _places.sales->logJournal(entry);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("log the missed Z report"));
  }
}

// Other events are ignored. The key joins the shift id and the event's text, so near and over are
// journalled separately for the same shift.
QCoro::Task<void> ShiftActions::recordSafeDropLimit(TillJournalEvent event) {
  if (event != TillJournalEvent::safeDropNear && event != TillJournalEvent::safeDropOver) co_return;
  const std::optional<Shift> shift = _with.session.openShift();
  const std::optional<QString> person = _signedInId();
  if (!shift || !person) co_return;
  const QString key = shift->id + QStringLiteral(":") + toText(event);
  if (_safeDropLogged.contains(key)) co_return;
  // Marked before the write is awaited, so a second change to the same level during the wait does
  // not journal it twice.
  _safeDropLogged.insert(key);
  try {
    TillJournalEntry entry;
    entry.event = event;
    entry.shiftId = shift->id;
    entry.staffId = *person;
    entry.occurredAt = tillNow();
    co_await _places.sales->recordSafeDropLimit(entry);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("till journal safe drop limit"));
  }
}

void ShiftActions::safeDropChanged(SafeDropLevel previous, SafeDropLevel next) {
  // Falling back from over to near, as after a drop, shows no message; only the rise from none
  // does.
  if (previous == SafeDropLevel::none && next == SafeDropLevel::near) {
    _toast(QStringLiteral("Safe drop limit nearly reached"), ToastKind::warning);
  }
  if (next == SafeDropLevel::near) {
    QCoro::connect(recordSafeDropLimit(TillJournalEvent::safeDropNear), &_owner, [] {});
  }
  if (next == SafeDropLevel::over) {
    QCoro::connect(recordSafeDropLimit(TillJournalEvent::safeDropOver), &_owner, [] {});
    // A warning already open is answer enough: arming it again would bring
    // it back the moment staff close it.
    if (!_safeDropShowing) {
      armSafeDrop();
      QCoro::connect(warnSafeDrop(), &_owner, [] {});
    }
  }
}

// Any one sign of work makes the till busy: a payment, a lock, something on top of the screen,
// wastage, or lines in the basket. Text half typed in the product box counts as well, but spaces
// alone do not.
bool ShiftActions::freeForSafeDrop() const {
  const ChargeActions& charging = _owner.charging();
  if (!_mounted() || charging.paying() || charging.paymentWindowOpen()) return false;
  const TillSessionView& session = _with.session;
  if (session.zLocked() || !session.onTop() || session.leftOpen()) return false;
  if (_places.wastage.value() || !_places.basket.empty()) return false;
  const std::optional<PaymentState> state = session.paymentState();
  if (state && (state->saving || state->cardInProgress || !state->tendered.isEmpty())) return false;
  return _with.productBox.productBoxText().trimmed().isEmpty();
}

QCoro::Task<void> ShiftActions::warnSafeDrop() {
  if (!_safeDropDue || _safeDropShowing || !_mounted()) co_return;
  // Watches the owner, because this part is destroyed together with it and its own flags must not
  // be read after that.
  QPointer<TillActions> alive(&_owner);
  co_await _with.surroundings.nextFrame();
  // All conditions are tested again after the frame: another call may have shown the warning, or a
  // scan may have started a sale.
  if (!alive || !_safeDropDue || _safeDropShowing || !freeForSafeDrop()) co_return;
  _safeDropShowing = true;
  const SafeDropLevel level = _with.session.safeDropLevel();
  // Still armed when the till got busy meanwhile: a later call shows it.
  if (!freeForSafeDrop()) {
    _safeDropShowing = false;
    co_return;
  }
  // Disarmed before asking. If the drawer is no longer over its limit, the warning is dropped
  // unseen and waits for the next arming.
  _safeDropDue = false;
  if (level != SafeDropLevel::over || !_mounted()) {
    _safeDropShowing = false;
    co_return;
  }
  try {
    _safeDropAsking = true;
    const bool dropNow = co_await _with.shift.safeDropWarning();
    // Lowered before the safe drop opens, so a sale begun from then on no longer withdraws
    // anything. _safeDropShowing stays up until the drop is done, which keeps a second warning
    // away.
    if (alive) _safeDropAsking = false;
    if (dropNow && alive && _mounted()) co_await _owner.cash().cash(CashMovementType::safeDrop);
  } catch (...) {
    if (alive) {
      _failed(QStringLiteral("safe drop warning"),
              QStringLiteral("Couldn\u2019t open Safe drop. Open it from the Menu."));
    }
  }
  if (!alive) co_return;
  _safeDropShowing = false;
  _safeDropAsking = false;
  // A sale pushed the warning aside, so it is armed again. For example, a scan fills the basket,
  // the warning closes, and the ticks during that sale find the till busy; the first tick with the
  // till free shows it again.
  if (_safeDropWithdrawn) {
    _safeDropWithdrawn = false;
    armSafeDrop();
  }
  if (_mounted()) _refocus();
}

void ShiftActions::saleBegun() {
  if (!_safeDropAsking || _safeDropWithdrawn || _places.basket.empty()) return;
  // Set before the warning is withdrawn, since closing it may resume warnSafeDrop() at once, and
  // that reads this flag. It also makes further calls for the same warning do nothing.
  _safeDropWithdrawn = true;
  _with.shift.withdrawSafeDropWarning();
}

QCoro::Task<void> ShiftActions::askRemoteSupport() {
  if (!_mounted()) co_return;
  const std::optional<QString> request = _with.session.remoteSupportRequest();
  // Each request prompts once, and never over a sale: it waits for the basket to empty.
  if (!request || request == _remoteAsked || !_places.basket.empty()) co_return;
  // Remembered before the wait, so another call for the same request during that frame does not
  // prompt twice.
  _remoteAsked = request;
  QPointer<TillActions> alive(&_owner);
  co_await _with.surroundings.nextFrame();
  if (alive && _mounted()) co_await _with.doors.remoteSupport();
}
