// The end of a shift and the day from the sale screen: the X and Z, handing
// the till over, and the reminders and journal entries that keep the shop's
// routine (Z reminders, a missed Z, safe-drop limits).
#include <QPointer>

#include "features/sale_screen/domain/actions/first_answer.h"
#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

// Ends shifts by running counts through _other(), whose answer says whether the step finished;
// that decides between signing out or locking and giving focus back to the sale. resumeCount()
// finds a count cut short in the journal and re-enters xReport() or closeTillDialog() with resumed
// set, which here skips the basket and xSignOut tests but not the overdue Z. _xFinishing()
// brackets the counts and stays on until any sign-out is done. Reminders and journal entries are
// held to one per shift or slot by stored keys, and the safe-drop warning stays armed in
// _safeDropDue until the till is free.
QCoro::Task<void> TillActions::xReport(bool resumed) {
  if (!resumed && !_places.basket.empty()) {
    emit toast(QStringLiteral("Finish this sale first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (_session.zOverdue && _session.zOverdue()) {
    emit toast(QStringLiteral("Run the Z report first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (!resumed && !_settings().xSignOut) {
    co_await _other(OtherStep::xCountShiftOpen);
    if (_mounted()) emit refocus();
    co_return;
  }
  _xFinishing(true);
  bool finished = false;
  try {
    const OtherStep step = resumed ? OtherStep::xCountResumed : OtherStep::xCount;
    finished = co_await _other(step);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("X report"));
  }
  if (finished && _mounted()) {
    co_await _other(OtherStep::endShiftSignOut);
    _xFinishing(false);
    co_return;
  }
  _xFinishing(false);
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::closeTill() {
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!person) {
    emit refocus();
    co_return;
  }
  // With no mayDo hook the step is refused, not allowed.
  if (!_asks.mayDo || !_asks.mayDo(QStringLiteral("closeTill"))) {
    emit toast(QStringLiteral("You can\u2019t run the Z report"), ToastKind::warning);
    co_return;
  }
  if (!_places.basket.empty()) {
    emit toast(QStringLiteral("Finish or hold the sale first"), ToastKind::warning);
    co_return;
  }
  const bool closed = co_await closeTillDialog(false);
  if (closed) {
    co_await _other(OtherStep::lockTill);
  } else if (_mounted()) {
    emit refocus();
  }
}

// Answers true when the till closed. False covers a cancelled or failed count and also a shift
// ended here for the float count, where the sign-out has already run, so callers must not take
// false to mean that nothing happened.
QCoro::Task<bool> TillActions::closeTillDialog(bool resumed) {
  _xFinishing(true);
  bool closed = false;
  try {
    const OtherStep step = resumed ? OtherStep::closeTillResumed : OtherStep::closeTill;
    closed = co_await _other(step);
    if (closed) _asks.clearShift();
    const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
    // A Z left unfinished after the X was counted still needs the float
    // counted: the shift ends here and the next person counts it.
    const std::optional<TillSettings> settings = _session.tillSettings ? _session.tillSettings() : std::nullopt;
    // Settings that have not arrived count as float counting switched on.
    const bool floatCount = !settings || settings->xFloatCount;
    if (!closed && _mounted() && shift && floatCount) {
      // Copied into the lambda by value, so the watch holds its own service pointer and shift id
      // and needs nothing from this object.
      auto shifts = _places.shifts;
      const QString shiftId = shift->id;
      auto watchDue = [shifts, shiftId](auto onDue, auto onError) {
        return shifts->watchFloatDue(shiftId, onDue, onError);
      };
      // The service offers a watch that can report repeatedly; one answer is enough to decide
      // here.
      const bool due = co_await firstAnswer<bool>(watchDue);
      if (due && _mounted()) {
        co_await _other(OtherStep::endShiftSignOut);
        _xFinishing(false);
        co_return false;
      }
    }
  } catch (...) {
    // closed keeps the value it had when the error came, so a failure after the count succeeded
    // still answers true and the caller locks the till.
    reportError(std::current_exception(), currentStack(), QStringLiteral("Z report"));
  }
  _xFinishing(false);
  co_return closed;
}

// Needs both an open shift and a signed-in person. An unfinished event other than xStarted or
// zStarted is left alone.
QCoro::Task<void> TillActions::resumeCount() {
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!shift || !person) co_return;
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
    // An interrupted Z needs the same permission as a new one. Without it the Z stays unfinished
    // and the cashier gets the sale screen back.
    if (_asks.mayDo && _asks.mayDo(QStringLiteral("closeTill"))) {
      const bool closed = co_await closeTillDialog(true);
      if (closed) co_await _other(OtherStep::lockTill);
    } else {
      emit refocus();
    }
  }
}

QCoro::Task<void> TillActions::changeCashier() {
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  // Read before the handover, because the toast below is sent after the till is locked, when the
  // signed-in person may no longer be this one.
  const QString firstName = person ? person->firstName() : QStringLiteral("the till");
  if (!_places.basket.empty()) {
    emit toast(QStringLiteral("Finish this sale first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  try {
    bool handedOver = false;
    // The setting picks between a counted handover and one that records just the expected cash. A
    // false answer from either gives focus back without a message.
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

// Hands over without counting: the expected cash is worked out from the totals with the day option
// set, then recorded against the person signed in. Errors are not caught here but reach
// changeCashier(), which tells the cashier.
QCoro::Task<bool> TillActions::handOverUncounted() {
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!shift || !person) co_return false;
  TotalsOptions day;
  day.day = true;
  const ShiftTotals totals = co_await _places.shifts->totals(*shift, day);
  const std::int64_t expected = totals.expectedCashPence();
  const HandoverOptions uncounted;
  co_await _places.shifts->recordHandover(*shift, expected, person->id, uncounted);
  // Runs after the record was made, so a handover that failed to record queues nothing.
  _queued();
  co_return true;
}

QCoro::Task<void> TillActions::remindZ(int slot) {
  try {
    const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
    if (!shift) co_return;
    // A usable X count means the cashier has already done what the reminder asks for.
    const std::optional<XCount> xCount = co_await _places.shifts->usableXCount(*shift);
    if (xCount) co_return;
    const QString value = zReminderValue(shift->id, shift->openedAt, tillNow());
    bool first = true;
    // The key names the slot and the value is built from the shift and the time, so the slots are
    // remembered apart from one another. Without a zDue store first stays true and the reminder is
    // not held back.
    if (_places.zDue) first = co_await _places.zDue->once(zReminderKey(slot), value);
    if (!first || !_mounted()) co_return;
    emit toast(QStringLiteral("Run your X report and end your shift"), ToastKind::warning);
    // The toast appears during a payment too; the sound is left out then.
    if (!_paying) emit zReminderSound();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("Z report reminder"));
  }
}

QCoro::Task<void> TillActions::logZMissed() {
  try {
    const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
    const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
    if (!shift || !person) co_return;
    if (_places.zDue) {
      // The shift id is the stored value, so a second call for the same shift stops here and a new
      // shift can log its own entry.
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

QCoro::Task<void> TillActions::recordSafeDropLimit(TillJournalEvent event) {
  if (event != TillJournalEvent::safeDropNear && event != TillJournalEvent::safeDropOver) co_return;
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (!shift || !person) co_return;
  // The event is part of the key, so one shift can log both the near and the over limit, but not
  // the same one twice from this set.
  const QString key = shift->id + QStringLiteral(":") + toText(event);
  if (_safeDropLogged.contains(key)) co_return;
  // Added before the write is awaited, so a second call arriving during the write finds the key
  // and stops.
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

// Moving from none to near toasts and records; from near to over records and arms the warning.
// Falling from over to near gives no toast, and its record is dropped if near was already logged
// for the shift. The tasks are started through QCoro::connect and not waited for.
void TillActions::safeDropChanged(SafeDropLevel previous, SafeDropLevel next) {
  if (previous == SafeDropLevel::none && next == SafeDropLevel::near) {
    emit toast(QStringLiteral("Safe drop limit nearly reached"), ToastKind::warning);
  }
  if (next == SafeDropLevel::near) QCoro::connect(recordSafeDropLimit(TillJournalEvent::safeDropNear), this, [] {});
  if (next == SafeDropLevel::over) {
    QCoro::connect(recordSafeDropLimit(TillJournalEvent::safeDropOver), this, [] {});
    // A warning already open is answer enough: arming it again would bring
    // it back the moment staff close it.
    if (!_safeDropShowing) {
      // Arming comes first, since warnSafeDrop() returns at once when _safeDropDue is not set.
      armSafeDrop();
      QCoro::connect(warnSafeDrop(), this, [] {});
    }
  }
}

// Tells whether a warning may cover the screen without breaking into work: a payment, a lock,
// another dialog, a sale, wastage or something typed in the product box all hold it back. Apart
// from _mounted(), a hook that is not set counts as nothing in the way.
bool TillActions::freeForSafeDrop() const {
  if (!_mounted() || _paying || _inPaymentDialog) return false;
  if (_session.zLocked && _session.zLocked()) return false;
  if (_session.onTop && !_session.onTop()) return false;
  if (_session.leftOpen && _session.leftOpen()) return false;
  if (_places.wastage.value() || !_places.basket.empty()) return false;
  const std::optional<PaymentState> state = _session.paymentState ? _session.paymentState() : std::nullopt;
  if (state && (state->saving || state->cardInProgress || !state->tendered.isEmpty())) return false;
  return !_session.productBox || _session.productBox().trimmed().isEmpty();
}

QCoro::Task<void> TillActions::warnSafeDrop() {
  if (!_safeDropDue || _safeDropShowing || !_mounted()) co_return;
  // This object can be destroyed while the coroutine waits. alive has to be tested before any
  // member is read, so it stands first in the conditions below.
  QPointer<TillActions> alive(this);
  co_await _asks.nextFrame();
  if (!alive || !_safeDropDue || _safeDropShowing || !freeForSafeDrop()) co_return;
  _safeDropShowing = true;
  const SafeDropLevel level = _session.safeDropLevel ? _session.safeDropLevel() : SafeDropLevel::none;
  // Still armed when the till got busy meanwhile: a later call shows it.
  if (!freeForSafeDrop()) {
    _safeDropShowing = false;
    co_return;
  }
  // Disarmed once the till is known to be free. If the level has dropped below over by now, for
  // example back to near after cash was taken out, the warning is dropped rather than kept for
  // later.
  _safeDropDue = false;
  if (level != SafeDropLevel::over || !_mounted()) {
    _safeDropShowing = false;
    co_return;
  }
  try {
    const bool dropNow = co_await _asks.safeDropWarning();
    // Opens the safe drop while _safeDropShowing is still set, so a limit reached meanwhile does
    // not arm a second warning.
    if (dropNow && alive && _mounted()) co_await cash(CashMovementType::safeDrop);
  } catch (...) {
    if (alive) {
      _failed(QStringLiteral("safe drop warning"),
              QStringLiteral("Couldn\u2019t open Safe drop. Open it from the Menu."));
    }
  }
  if (!alive) co_return;
  _safeDropShowing = false;
  if (_mounted()) emit refocus();
}

QCoro::Task<void> TillActions::askRemoteSupport() {
  if (!_mounted()) co_return;
  const std::optional<QString> request = _session.remoteSupportRequest ? _session.remoteSupportRequest() : std::nullopt;
  // Each request prompts once, and never over a sale: it waits for the basket to empty.
  if (!request || request == _remoteAsked || !_places.basket.empty()) co_return;
  // Stored before the wait, so another call during that frame sees the same id and returns. The id
  // is kept after the request goes away: the same one coming back does not prompt again, a
  // different one does.
  _remoteAsked = request;
  QPointer<TillActions> alive(this);
  co_await _asks.nextFrame();
  if (alive && _mounted()) co_await _other(OtherStep::remoteSupport);
}
