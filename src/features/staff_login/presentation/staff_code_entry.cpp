// Staff ID and PIN entry: typing, steps, focus, people, quiet checks, the
// counted check's wording and the lock countdown.
#include "features/staff_login/presentation/staff_code_entry.h"

#include <QPointer>

#include <variant>

#include "features/auth/data/staff_repository.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/code_entry.h"

using namespace std::chrono_literals;

namespace {

// Overwrites a PIN's characters before letting it go.
void forget(QString& secret) {
  // The characters are overwritten before clear(), because clear() alone lets go of the buffer
  // with the digits still in it.
  if (!secret.isEmpty()) secret.fill(QLatin1Char('0'));
  secret.clear();
}

// Forgets a PIN copy however the step that holds it ends.
class ForgetOnExit {
 public:
  // Keeps a reference, so the guarded string has to outlive this object: declare the guard after
  // the string, as verify() does, or guard a coroutine parameter, as _goIfRight() does.
  explicit ForgetOnExit(QString& secret) : _secret(secret) {}
  ~ForgetOnExit() { forget(_secret); }
  ForgetOnExit(const ForgetOnExit&) = delete;
  ForgetOnExit& operator=(const ForgetOnExit&) = delete;

 private:
  QString& _secret;
};

}  // namespace

// The owner is held by reference and must outlive the entry. With idCheckSite set, next() looks
// the Staff ID up at that site before it opens the PIN step; without it, next() goes straight on.
StaffCodeEntry::StaffCodeEntry(std::shared_ptr<StaffRepository> staff, StaffCodeOwner& owner,
                               std::optional<QString> idCheckSite, QObject* parent)
    : QObject(parent), _staff(std::move(staff)), _owner(owner), _idCheckSite(std::move(idCheckSite)) {}

// Wipes the PIN here as well, for an entry that is destroyed without dispose() having been called.
StaffCodeEntry::~StaffCodeEntry() {
  _disposed = true;
  forget(_pin);
}

bool StaffCodeEntry::filled() const {
  return !_idEmpty() && _pin.size() >= kPinLeastDigits && _pin.size() <= kPinMostDigits;
}

// The timer is made by the first lock, so a null pointer simply means that nothing has been
// counted yet.
bool StaffCodeEntry::counting() const { return _countdown && _countdown->isActive(); }

QString StaffCodeEntry::pickerHint() const {
  return _loading && !_people ? QStringLiteral("Loading…") : QStringLiteral("Choose your name");
}

QVariantList StaffCodeEntry::peopleItems() const {
  QVariantList items;
  if (!_people) return items;
  for (const StaffMember& person : *_people) {
    items.append(QVariantMap{{QStringLiteral("value"), person.id}, {QStringLiteral("label"), pickerName(person)}});
  }
  return items;
}

QVariantMap StaffCodeEntry::staffIds() const {
  QVariantMap ids;
  if (!_people) return ids;
  for (const StaffMember& person : *_people) {
    // Number 0 means the person has no Staff ID, so they get no entry here, though names() still
    // lists them.
    if (person.staffNumber >= 1) ids.insert(person.id, QString::number(person.staffNumber));
  }
  return ids;
}

QVariantMap StaffCodeEntry::names() const {
  QVariantMap names;
  if (!_people) return names;
  for (const StaffMember& person : *_people) names.insert(person.id, pickerName(person));
  return names;
}

// With nobody picked this is an invalid QVariant, which QML sees as undefined rather than as an
// empty id.
QVariant StaffCodeEntry::pickedId() const { return _picked ? QVariant(_picked->id) : QVariant(); }

QString StaffCodeEntry::_need() const {
  return (_loading && !_people) || pickMode() ? staff_code_text::chooseYourName : staff_code_text::enterStaffId;
}

// --- Messages ---

void StaffCodeEntry::setError(const std::optional<QString>& message, bool clearCode) {
  // A countdown left running would overwrite the new message at its next tick.
  _stopCountdown();
  _message = message;
  // _setStaffId() compares against this to tell whether an edit in the box has moved away from the
  // Staff ID the message was about.
  _messageStaffId = _staffId;
  // Worked out before forget() empties the PIN, so that typedChanged goes out only when there was
  // something to clear.
  const bool pinCleared = clearCode && !_pin.isEmpty();
  if (clearCode) forget(_pin);
  emit messageChanged();
  if (pinCleared) emit typedChanged();
}

void StaffCodeEntry::setBusy(bool busy) {
  _busy = busy;
  emit busyChanged();
}

// Emits nothing itself. The result tells the caller to emit messageChanged, which the callers that
// change other state too can hold back until that state is settled.
bool StaffCodeEntry::_dropMessage() {
  if (!_message) return false;
  _message.reset();
  return true;
}

void StaffCodeEntry::sayWhatIsMissing() {
  // After a refusal that emptied the PIN, pressing the button again keeps the refusal on show
  // instead of replacing it with a request for the PIN.
  if (_message && _pin.isEmpty()) return;
  if (_idEmpty()) {
    setError(_need(), false);
  } else {
    setError(_pin.isEmpty() ? staff_code_text::enterPin : staff_code_text::fullPin, false);
  }
}

void StaffCodeEntry::showRefused(const StaffCodeRefused& refused) {
  if (!refused.lockedUntil) {
    setError(refused.message);
    return;
  }
  // For a lock the ready-made refused.message is not shown: the old message goes first, then
  // _countLockDown() words the time left itself and renews it as it runs down. The order matters,
  // since setError() stops the countdown.
  setError(std::nullopt);
  _countLockDown(*refused.lockedUntil);
}

// --- Checking ---

QCoro::Task<StaffCodeResult> StaffCodeEntry::verify(std::shared_ptr<StaffRepository> repository, QString siteId) {
  // What was submitted is what gets checked, whatever happens to the entry
  // while the repository answers.
  const bool picking = pickMode();
  const QString staffId = _staffId;
  // A pick counts while the Staff ID is still the picked person's.
  const std::optional<QString> pickedId =
      _picked && QString::number(_picked->staffNumber) == staffId ? std::optional(_picked->id) : std::nullopt;
  // A copy of its own, since _pin may be edited or wiped during the waits below. The guard after
  // it wipes the copy on each co_return and also when the repository throws.
  QString pin = _pin;
  const ForgetOnExit forgetPin(pin);

  const QList<StaffMember> staff = co_await repository->staffForSite(siteId);
  // A picked person is found again by their id: people without a Staff ID
  // all share the number 0, and the PIN must be checked against the person
  // whose name was chosen.
  std::optional<StaffMember> person;
  // If the picked person has number 12 and the box was then edited to 13, pickedId is empty and
  // the search goes by Staff ID 13 instead. A pick that still holds but is missing from the site's
  // list leaves person empty; it does not fall back to the number.
  if (pickedId) {
    for (const StaffMember& member : staff) {
      if (member.id == *pickedId) {
        person = member;
        break;
      }
    }
  } else {
    person = findByStaffId(staff, staffId);
  }
  if (!person) {
    co_return StaffCodeRefused{picking ? staff_code_text::notOnList : staff_code_text::incorrect};
  }

  const QString personId = person->id;
  const PinResult answer = co_await repository->verifyPin(pin, personId);
  if (const auto* accepted = std::get_if<PinAccepted>(&answer)) co_return StaffCodeAccepted{accepted->member};
  if (const auto* rejected = std::get_if<PinRejected>(&answer)) {
    co_return StaffCodeRefused{
        picking ? incorrectPinMessage(rejected->triesLeft) : incorrectStaffCodeMessage(rejected->triesLeft), personId};
  }
  // PinLocked is the one answer left at this point. If PinResult gained another alternative,
  // std::get would throw here, so handle it above first.
  const Instant until = std::get<PinLocked>(answer).until;
  // The end time travels with the refusal so that showRefused() can count down to it. With a lock
  // until 10:05:00 and the clock at 10:04:30, the message is worded for 30 seconds.
  co_return StaffCodeRefused{lockedMessage(until - tillNow()), personId, until};
}

QCoro::Task<bool> StaffCodeEntry::staffIdExists(std::shared_ptr<StaffRepository> repository, QString siteId,
                                                QString text) {
  // Uses the same list and the same findByStaffId() rule as verify(), so the early check and the
  // real one agree on what a known Staff ID is. A failure to read the list is thrown to the
  // caller.
  const QList<StaffMember> staff = co_await repository->staffForSite(siteId);
  co_return findByStaffId(staff, text).has_value();
}

// --- People ---

QCoro::Task<> StaffCodeEntry::loadPeople(std::shared_ptr<StaffRepository> repository, QString siteId, Keep keep) {
  // The entry can be destroyed during either wait, so self and _disposed are checked after each
  // one before a member is touched.
  const QPointer<StaffCodeEntry> self(this);
  const auto kept = [&keep](const QList<StaffMember>& people) {
    QList<StaffMember> shown;
    for (const StaffMember& person : people) {
      if (!keep || keep(person)) shown.append(person);
    }
    return shown;
  };
  _loading = true;
  _peopleChanged();
  try {
    const QList<StaffMember> saved = co_await repository->savedStaff();
    if (!self || _disposed) co_return;
    // An empty saved list is passed over, so the form goes on loading instead of treating the site
    // as having no people.
    if (!saved.isEmpty()) setPeople(kept(saved));
  } catch (...) {
    // A failure here is only reported; the site's own list is still asked for below.
    reportError(std::current_exception(), currentStack(), QStringLiteral("saved staff list"));
  }
  // Needed again after the catch, because an exception skips the check inside the try block.
  if (!self || _disposed) co_return;
  try {
    const QList<StaffMember> current = co_await repository->staffForSite(siteId);
    if (!self || _disposed) co_return;
    setPeople(kept(current));
  } catch (...) {
    // If the saved list was already set, it stays in the picker when the site's list can't be
    // read.
    reportError(std::current_exception(), currentStack(), QStringLiteral("staff list"));
  }
  if (!self || _disposed) co_return;
  // Without any list the form asks for a Staff ID instead.
  if (!_people) setPeople({});
  _loading = false;
  _peopleChanged();
}

void StaffCodeEntry::_peopleChanged() {
  emit peopleChanged();
  emit busyChanged();
  emit stepChanged();
}

void StaffCodeEntry::setPeople(const QList<StaffMember>& people) {
  if (_disposed) return;
  _loading = false;
  _people = inPickerOrder(people);
  const bool wasPicked = _picked.has_value();
  // The pick is found again by id in the new list, which also refreshes its copy of the person's
  // details. Someone no longer listed is unpicked.
  if (_picked) {
    std::optional<StaffMember> again;
    for (const StaffMember& person : *_people) {
      if (person.id == _picked->id) {
        again = person;
        break;
      }
    }
    _picked = again;
  }
  // A pick can be lost here but not gained, so a difference means the person is gone, and the
  // Staff ID that came with them goes too. With nobody picked, a typed Staff ID is left alone.
  const bool idCleared = _picked.has_value() != wasPicked && !_staffId.isEmpty();
  if (idCleared) _staffId.clear();
  _peopleChanged();
  if (idCleared) emit typedChanged();
}

void StaffCodeEntry::pick(const QString& personId) {
  if (_busy || !_people) return;
  const StaffMember* chosen = nullptr;
  for (const StaffMember& person : *_people) {
    if (person.id == personId) {
      chosen = &person;
      break;
    }
  }
  if (!chosen) return;
  // Stored as a copy, because chosen points into _people, which the next setPeople() replaces.
  _picked = *chosen;
  // A person without a Staff ID puts "0" here, which is why verify() looks a pick up by id.
  _staffId = QString::number(chosen->staffNumber);
  _stopCountdown();
  const bool hadMessage = _dropMessage();
  _codeStep = true;
  emit peopleChanged();
  emit typedChanged();
  if (hadMessage) emit messageChanged();
  _moveFocus(FocusBox::Pin);
  // Not waited for: the PIN step opens at once, and a lock, if there is one, shows when the
  // look-up answers.
  auto look = _showLockIfAny(personId);
}

QCoro::Task<> StaffCodeEntry::_showLockIfAny(QString personId) {
  const QPointer<StaffCodeEntry> self(this);
  try {
    // Held by the task, so the look-up stays whole whatever becomes of the entry.
    const std::shared_ptr<StaffRepository> staff = _staff;
    const std::optional<Instant> until = co_await staff->lockedUntil(personId);
    if (!self || _disposed) co_return;
    // By the time the answer arrives the lock may have run out or another name may have been
    // picked; in both cases it is dropped.
    if (until && *until > tillNow() && _picked && _picked->id == personId) _countLockDown(*until);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("PIN lock check"));
  }
}

// --- Typing ---

void StaffCodeEntry::key(const QString& digit) {
  if (_busy) return;
  if (onCode()) {
    // A digit pressed with no Staff ID is not taken as part of a PIN; the form returns to asking
    // who is signing in.
    if (_idEmpty()) {
      _backToWho();
      return;
    }
    // A digit past the sixth is dropped, and does not submit the same PIN again.
    if (_pin.size() < kPinMostDigits) {
      _setPin(_pin + digit);
      _codeEdited();
    }
    return;
  }
  if (_staffId.size() < kKeypadStaffIdMost) _setStaffId(_staffId + digit, false);
}

void StaffCodeEntry::backspace() {
  if (_busy) return;
  // A key takes the message away even when there is nothing left to remove.
  if (_dropMessage()) emit messageChanged();
  if (onCode()) {
    // chopped() must not be asked for more characters than there are, hence the min: "123" becomes
    // "12", and an empty PIN stays empty. _codeEdited() is not called, so removing a digit starts
    // no check.
    _setPin(_pin.chopped(std::min<qsizetype>(1, _pin.size())));
  } else {
    _setStaffId(_staffId.chopped(std::min<qsizetype>(1, _staffId.size())), false);
  }
}

void StaffCodeEntry::clear() {
  if (_busy) return;
  if (_dropMessage()) emit messageChanged();
  if (onCode()) {
    _setPin({});
  } else {
    _setStaffId({}, false);
  }
}

void StaffCodeEntry::typeStaffId(const QString& typed) {
  const QString kept = loginCodeText(typed);
  // The box is told again when the rule changed what was typed.
  _setStaffId(kept, true, kept != typed);
}

void StaffCodeEntry::typePin(const QString& typed) {
  const QString kept = loginCodeText(typed);
  _setPin(kept, kept != typed);
  _codeEdited();
}

void StaffCodeEntry::_setStaffId(const QString& text, bool typed, bool forceNotify) {
  // When the rule strips a typed character, the text can equal what is already stored. Without
  // forceNotify nothing would be emitted and the box would go on showing the stripped character.
  if (text == _staffId && !forceNotify) return;
  _staffId = text;
  // A key always clears the message; an edit in the box clears it once the
  // Staff ID differs from the one the message was about.
  const bool hadMessage = (!typed || _staffId != _messageStaffId) && _dropMessage();
  emit typedChanged();
  if (hadMessage) emit messageChanged();
}

void StaffCodeEntry::_setPin(const QString& text, bool forceNotify) {
  if (text == _pin && !forceNotify) return;
  // Compared before _pin is overwritten. The text passed in must not be a reference to _pin
  // itself, since forget() wipes that before the assignment.
  const bool hadMessage = text != _pin && _dropMessage();
  forget(_pin);
  _pin = text;
  emit typedChanged();
  if (hadMessage) emit messageChanged();
}

void StaffCodeEntry::toggleShowCode() {
  _showCode = !_showCode;
  emit showCodeChanged();
}

void StaffCodeEntry::_codeEdited() {
  if (_busy || _disposed) return;
  // A full code is submitted without a button press. A shorter one gets the quiet check below,
  // which needs a picked person's id, so with a typed Staff ID alone staff press the button.
  if (full()) {
    submit();
    return;
  }
  if (_picked && _pin.size() >= kPinLeastDigits && _pin.size() < kPinMostDigits) {
    auto check = _goIfRight(_picked->id, _pin);
  }
}

QCoro::Task<> StaffCodeEntry::_goIfRight(QString personId, QString pin) {
  const ForgetOnExit forgetPin(pin);
  const QPointer<StaffCodeEntry> self(this);
  try {
    const std::shared_ptr<StaffRepository> staff = _staff;
    const bool right = co_await staff->pinMatches(pin, personId);
    // The answer counts only if nothing has moved on meanwhile. If 12345 was being checked and a 6
    // was typed, _pin no longer equals pin and the result is ignored. A PIN that doesn't match
    // shows no message, as staff may still be typing.
    if (right && self && !_disposed && !_busy && _pin == pin && _picked && _picked->id == personId) submit();
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("quiet PIN check"));
  }
}

// --- Steps ---

void StaffCodeEntry::next() {
  if (_busy) return;
  auto step = _next();
}

QCoro::Task<> StaffCodeEntry::_next() {
  if (onCode()) {
    // Only pick mode with nobody chosen is stopped here; otherwise the owner receives the
    // submission, even when the PIN is incomplete.
    if (!pickMode() || !_idEmpty()) {
      submit();
    } else {
      setError(staff_code_text::chooseYourName, false);
    }
    co_return;
  }
  if (_idEmpty()) {
    setError(_need(), false);
    co_return;
  }
  if (_idCheckSite) {
    const QPointer<StaffCodeEntry> self(this);
    // Busy makes keys, picks and a second next() do nothing during the look-up.
    setBusy(true);
    std::optional<QString> refusal;
    try {
      if (!co_await staffIdExists(_staff, *_idCheckSite, _staffId.trimmed())) refusal = staff_code_text::unknownStaffId;
    } catch (...) {
      refusal = describeError(std::current_exception(), currentStack(), QStringLiteral("staff ID check"));
    }
    if (!self || _disposed) co_return;
    // Busy ends before the outcome is shown, for an unknown Staff ID and for a failed look-up
    // alike.
    setBusy(false);
    if (refusal) {
      setError(refusal, false);
      co_return;
    }
  }
  // Asked again because busy does not hold back typeStaffId() or setPeople(), and either can empty
  // the Staff ID during the wait.
  if (_idEmpty()) co_return;
  _codeStep = true;
  _moveFocus(FocusBox::Pin);
}

void StaffCodeEntry::submit() {
  if (_disposed) return;
  // The entry does not check the code here. The owner decides what happens; LoginController, for
  // one, starts its own submit().
  _owner.codeSubmitted();
}

void StaffCodeEntry::_backToWho() {
  _codeStep = false;
  // While names are loading or being picked, no box is given the focus. The message is set without
  // clearing the PIN.
  _moveFocus(_loading || pickMode() ? FocusBox::None : FocusBox::StaffId);
  setError(_need(), false);
}

void StaffCodeEntry::setIdFocused(bool focused) {
  // _moveFocus() has already set these flags, so the form reporting that same focus back ends here
  // instead of running the step logic twice.
  if (_disposed || focused == _idFocus) return;
  _idFocus = focused;
  _focusChanged();
}

void StaffCodeEntry::setPinFocused(bool focused) {
  if (_disposed || focused == _pinFocus) return;
  _pinFocus = focused;
  _focusChanged();
}

void StaffCodeEntry::_focusChanged() {
  if (_pinFocus && _idEmpty()) {
    _backToWho();
    return;
  }
  // With neither box focused the step stays as it was, so losing focus does not throw staff back
  // to the Staff ID.
  if (_pinFocus) {
    _codeStep = true;
  } else if (_idFocus) {
    _codeStep = false;
  }
  emit stepChanged();
}

void StaffCodeEntry::_moveFocus(FocusBox target) {
  // Kept here at once, so the steps follow even before the form moves it.
  _pinFocus = target == FocusBox::Pin;
  _idFocus = target == FocusBox::StaffId;
  emit focusRequested(target);
  emit stepChanged();
}

void StaffCodeEntry::dispose() {
  if (_disposed) return;
  // Coroutines still waiting see this flag when they resume and leave the entry untouched.
  _disposed = true;
  _stopCountdown();
  forget(_pin);
}

// --- Countdown ---

void StaffCodeEntry::_countLockDown(Instant until) {
  // Comes before the new end is stored, because stopping also resets _countdownEnd.
  _stopCountdown();
  _countdownEnd = until;
  _message = lockedMessage(until - tillNow());
  _messageStaffId = _staffId;
  emit messageChanged();
  if (!_countdown) {
    // Made once and reused by later locks, so _tick is connected a single time; being a child of
    // the entry, it is destroyed with it.
    _countdown = new SeamTimer(this);
    _countdown->setInterval(1s);
    connect(_countdown, &SeamTimer::timeout, this, &StaffCodeEntry::_tick);
  }
  _countdown->start();
}

void StaffCodeEntry::_tick() {
  if (_disposed || !_countdownEnd) {
    _stopCountdown();
    return;
  }
  // The time left is worked out afresh from the stored end rather than by counting ticks, so a
  // late tick does not make the message drift.
  const Instant now = tillNow();
  if (*_countdownEnd > now) {
    _message = lockedMessage(*_countdownEnd - now);
  } else {
    // Stopped before messageChanged goes out, so a listener that reads counting() then already
    // gets false.
    _stopCountdown();
    _message.reset();
  }
  emit messageChanged();
}

void StaffCodeEntry::_stopCountdown() {
  if (_countdown) _countdown->stop();
  _countdownEnd.reset();
}
