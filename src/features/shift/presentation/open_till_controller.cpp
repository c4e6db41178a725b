/*
 * Brings a till from sign-in to an open shift, by itself or when staff press the main button.
 * Construction starts the live watches for settings, open shift and today's Z, takes over a shift
 * found in the cloud and makes one automatic attempt; that attempt and the button both go through
 * runOpening. The steps are coroutines that can outlast the screen, so the longer ones hold a
 * QPointer to the controller and check it after a wait before using members again.
 */
#include "features/shift/presentation/open_till_controller.h"

#include <chrono>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "core/bounded_step.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/widgets/planned_step.h"

using namespace std::chrono_literals;

namespace {
// The float a till opens with when nothing else says what it holds.
constexpr std::int64_t kStandardFloatPence = 10'000;
}  // namespace

// _inputs is declared before _openings, so it is ready when the openings are built from it, while
// the parameter has already been moved from.
OpenTillController::OpenTillController(CountScreenInputs inputs, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _openings(
          new CountDrawerOpenings(*_inputs.shifts, _inputs.session, QString::fromUtf8("Counting the float"), this)) {
  connect(_openings, &CountDrawerOpenings::drawerStuck, this,
          [this] { emit toast(QString::fromUtf8("Open the drawer with its key"), QString::fromUtf8("warning")); });
  connect(_inputs.currentShift, &ValueNotifier::changed, this, &OpenTillController::stateChanged);
  start();
}

OpenTillController::~OpenTillController() = default;

bool OpenTillController::inTraining() const {
  const auto till = _inputs.session->till();
  return till && till->training;
}

QString OpenTillController::title() const {
  return current() && floatCounted() ? QString::fromUtf8("Count the float") : QString::fromUtf8("Open the till");
}

QString OpenTillController::place() const {
  const auto till = _inputs.session->till();
  if (!till) return QString::fromUtf8("Till ");
  return till->site.name + QString::fromUtf8(" - Till ") + QString::number(till->tillNumber);
}

QString OpenTillController::mainLabel() const {
  if (_busy) return QString::fromUtf8("Opening…");
  if (current() && floatCounted()) return QString::fromUtf8("Open shift");
  if (_closedToday) return QString::fromUtf8("Reopen till");
  return QString::fromUtf8("Open till");
}

QString OpenTillController::mainIcon() const {
  if (_busy || (current() && floatCounted())) return {};
  return QString::fromUtf8("lock_open");
}

bool OpenTillController::mainEnabled() const {
  if (_busy) return false;
  if (!floatCounted()) return true;
  return _counter && _count.complete;
}

void OpenTillController::setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  emit stateChanged();
}

// Fills an empty place only: a late answer from the watch or the cloud cannot replace a shift
// already set. runOpening calls set directly where the database's shift must win.
void OpenTillController::carryOn(const Shift& shift) {
  if (!current()) _inputs.currentShift->set(shift);
}

QCoro::Task<> OpenTillController::start() {
  QPointer<OpenTillController> self(this);
  _settingsWatch = _inputs.shifts->watchTillSettings(
      [this](const TillSettings& settings) {
        _settings = settings;
        emit stateChanged();
        // Sent after _settings is stored, since firstSettings resumes on it and reads the stored
        // value.
        emit settingsArrived();
      },
      reported(QString::fromUtf8("watchTillSettings")));
  _shiftWatch = _inputs.shifts->watchOpenShift(
      [this](const std::optional<Shift>& shift) {
        if (shift) carryOn(*shift);
      },
      reported(QString::fromUtf8("watchOpenShift")));
  // Followed while the screen shows: a Z made elsewhere turns "Open till"
  // into "Reopen till", with its approval.
  _closedTodayWatch = _inputs.shifts->watchClosedToday(
      [this](const std::optional<QString>& closed) {
        // The first answer counts as a change even when it is none and equals the initial value;
        // later ones must differ.
        const bool changed = !_closedTodayRead || closed != _closedToday;
        _closedTodayRead = true;
        _closedToday = closed;
        if (changed) emit stateChanged();
      },
      reported(QString::fromUtf8("check today’s Z")));
  loadCounting();
  closedToday();
  std::optional<Shift> cloud;
  try {
    cloud = co_await _inputs.shifts->cloudOpenShift();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("check the till’s open shift"));
  }
  if (!self) co_return;
  if (cloud) {
    _inputs.session->syncNow();
    carryOn(*cloud);
  }
  co_await automaticAttempt();
}

QCoro::Task<> OpenTillController::loadCounting() {
  QPointer<OpenTillController> self(this);
  const auto till = _inputs.session->till();
  const QString code = till ? till->locale.currency : currency().code;
  CashCounting counting = CashCounting::standard(code);
  try {
    counting = co_await _inputs.shifts->cashCounting();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("read cash counting"));
    counting = CashCounting::standard(code);
  }
  if (!self) co_return;
  _counting = counting;
  _counter = new DenominationCounter(counting.denominations, code, QString::fromUtf8("denom"), {}, this);
  connect(_counter, &DenominationCounter::counted, this, [this](const CountedCash& count) {
    _count = count;
    emit stateChanged();
  });
  _count = _counter->count();
  emit counterChanged();
  emit stateChanged();
}

QCoro::Task<std::optional<QString>> OpenTillController::closedToday() {
  QPointer<OpenTillController> self(this);
  // Answer copies: a member named in co_return can be moved from, which
  // would empty the kept value.
  if (_closedTodayRead) {
    std::optional<QString> kept = _closedToday;
    co_return kept;
  }
  std::optional<QString> closed;
  try {
    closed = co_await _inputs.shifts->closedTodayShiftId();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("check today’s Z"));
  }
  if (!self) co_return closed;
  // The watch may have answered during the wait; its value is then kept and this read's result is
  // dropped.
  if (!_closedTodayRead) {
    _closedTodayRead = true;
    _closedToday = closed;
    emit stateChanged();
  }
  std::optional<QString> kept = _closedToday;
  co_return kept;
}

QCoro::Task<TillSettings> OpenTillController::firstSettings() {
  // Checked first, because settings that came earlier have already sent their signal and would not
  // end this wait.
  if (!_settings) co_await qCoro(this, &OpenTillController::settingsArrived);
  co_return settings();
}

// Opens the till without a tap, but only when the shop counts no float, the session does not ask
// for opening by hand and no Z is known for today. After a Z the screen stays on "Reopen till" for
// staff to press.
QCoro::Task<> OpenTillController::automaticAttempt() {
  QPointer<OpenTillController> self(this);
  try {
    TillSettings fallback;
    const TillSettings shop = co_await boundedStep(QString::fromUtf8("till settings for Open till"), firstSettings(),
                                                   std::move(fallback), 5s);
    if (!self) co_return;
    const bool byHand = _inputs.session->openByHand();
    if (!shop.xFloatCount && !byHand) {
      const auto closed = co_await closedToday();
      if (!self) co_return;
      if (!closed) co_await runOpening();
    }
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("open till at sign in"));
  }
  if (!self) co_return;
  _waiting = false;
  emit stateChanged();
}

void OpenTillController::openTill() { runOpening(); }

void OpenTillController::exitTraining() {
  if (_busy || _inputs.session->exitTraining(_screen.data())) return;
  emit toast(plannedStepWords(QStringLiteral("Training mode")), toString(kPlannedStepKind));
}

// The checks are repeated here because QML can call this whatever the button shows. Before a shift
// exists the opening is passed on without a shift id; runOpening calls recordWaiting once there is
// one.
void OpenTillController::openDrawer() {
  if (!canOpenDrawer() || !showsOpenDrawer()) return;
  const auto staff = _inputs.session->signedInStaffId();
  if (!staff) return;
  const auto shift = current();
  _openings->open(shift ? std::optional<QString>(shift->id) : std::nullopt, *staff);
}

void OpenTillController::answerOverFloat(bool yes) {
  if (!_overFloatText) return;
  _overFloatText.reset();
  _overFloatYes = yes;
  emit questionChanged();
  emit overFloatAnswered();
  // The handle is taken out before resuming, since resume() runs the rest of confirmFloat and
  // runOpening inside this call, up to their next wait. Use no members after it.
  if (auto waiter = std::exchange(_overFloatWaiter, {})) waiter.resume();
}

// Asks only when the count is above the till's float: with a float of 10'000 pence, a count of
// 10'000 passes at once and 10'050 waits for an answer. If the float cannot be read, the count is
// accepted without a question.
QCoro::Task<bool> OpenTillController::confirmFloat() {
  QPointer<OpenTillController> self(this);
  std::int64_t tillFloat = kStandardFloatPence;
  try {
    tillFloat = (co_await _inputs.shifts->tillFloatPence()).value_or(kStandardFloatPence);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("read the till’s float"));
    co_return true;
  }
  if (!self) co_return false;
  if (_count.totalPence <= tillFloat) co_return true;
  _overFloatText = QString::fromUtf8("Your till float is ") + formatPence(tillFloat) +
                   QString::fromUtf8(". You entered ") + formatPence(_count.totalPence) + QString::fromUtf8(".");
  emit questionChanged();
  struct Answer {
    std::coroutine_handle<>& waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { waiter = handle; }
    void await_resume() const noexcept {}
  };
  co_await Answer{_overFloatWaiter};
  co_return self&& _overFloatYes;
}

// Settles a current shift first, then one in the cloud, and only then asks its questions: float
// too high, approval after a Z, reason for no float. A "No", a missing approval or a dismissed
// picker ends it before openShift is called.
QCoro::Task<> OpenTillController::runOpening() {
  QPointer<OpenTillController> self(this);
  const auto staff = _inputs.session->signedInStaffId();
  if (!staff || _busy || overFloatAsked() || _noFloatPicker) co_return;
  const bool counted = floatCounted();
  if (counted && (!_counter || !_count.complete)) co_return;

  if (const auto shift = current()) {
    Shift onShift = *shift;
    try {
      const auto inDatabase = co_await _inputs.shifts->currentShift();
      if (!self) co_return;
      // The database may hold a different shift than the notifier; the float count must go to the
      // database's one, so that replaces the current value.
      if (inDatabase && inDatabase->id != onShift.id) {
        _inputs.currentShift->set(*inDatabase);
        onShift = *inDatabase;
      }
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QString::fromUtf8("open shift for the float count"));
    }
    if (!self) co_return;
    if (counted) co_await recordFloatCount(onShift, *staff);
    co_return;
  }

  // A shift opened for this till elsewhere is taken over, not opened twice.
  std::optional<Shift> cloud;
  try {
    // Limited to 3 seconds with no shift as the fallback, so a slow cloud does not hold up the
    // opening.
    cloud = co_await boundedStep(QString::fromUtf8("the till’s open shift in the cloud"),
                                 _inputs.shifts->cloudOpenShift(), std::optional<Shift>{}, 3s);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QString::fromUtf8("check the till’s open shift"));
  }
  if (!self) co_return;
  if (cloud) {
    _inputs.session->syncNow();
    carryOn(*cloud);
    co_return;
  }

  if (counted) {
    const bool confirmed = co_await confirmFloat();
    if (!self || !confirmed) co_return;
  }

  const auto closed = co_await closedToday();
  if (!self) co_return;
  std::optional<QString> approver;
  if (closed && settings().reopenApproval) {
    // Held here: the screen may go while the approval is open.
    const std::shared_ptr<CountScreenSession> session = _inputs.session;
    QQuickItem* over = _screen.data();
    approver = co_await session->approveReopen(over);
    if (!self || !approver) co_return;
  }

  std::optional<FloatReason> reason;
  // Only a counted zero needs a reason; an uncounted float is worked out further down.
  if (counted && _count.totalPence == 0) {
    auto* picker = new ReasonPicker(ReasonPickerUse::noFloat(),
                                    _inputs.reasons ? _inputs.reasons->noFloatReasons() : nullptr, this);
    _noFloatPicker = picker;
    emit questionChanged();
    co_await qCoro(picker, &ReasonPicker::closed);
    if (!self) co_return;
    // Copied before the picker is let go. The pointer is cleared ahead of questionChanged, so QML
    // reads no picker and a new run is no longer blocked.
    const auto answer = picker->answer();
    _noFloatPicker = nullptr;
    picker->deleteLater();
    emit questionChanged();
    if (!answer) co_return;
    reason = FloatReason{answer->id, answer->name};
  }

  setBusy(true);
  try {
    // Looked up again, since the questions may have taken a while and a shift may have arrived
    // meanwhile; an existing one is carried on and no second is opened.
    const auto existing = co_await _inputs.shifts->currentShift();
    if (!self) co_return;
    if (existing) {
      carryOn(*existing);
    } else {
      std::int64_t floatPence = 0;
      std::optional<CashCount> floatCount;
      if (counted) {
        floatPence = _count.totalPence;
        floatCount = _count.counts;
      } else {
        // Falls back in steps: the float left last time, the till's float, then the standard one.
        // With nothing left on record and a till float of 15'000, the shift opens with 15'000. A
        // recorded 0 is kept, because it is a value and not none.
        auto left = co_await _inputs.shifts->lastFloatLeftPence();
        if (!self) co_return;
        if (!left) left = co_await _inputs.shifts->tillFloatPence();
        if (!self) co_return;
        floatPence = left.value_or(kStandardFloatPence);
      }
      const Shift shift = co_await _inputs.shifts->openShift(*staff, floatPence, floatCount, reason, closed, approver);
      if (!self) co_return;
      // Done before the shift is set, because the shell then leaves the screen and the controller
      // may go with it; self is checked once more at the end for the same reason.
      co_await _openings->recordWaiting(shift.id, *staff);
      if (!self) co_return;
      _inputs.session->writeQueued();
      _inputs.currentShift->set(shift);
    }
  } catch (...) {
    if (self)
      emit toast(describeError(std::current_exception(), std::nullopt, QString::fromUtf8("open till")),
                 QString::fromUtf8("error"));
  }
  if (self) setBusy(false);
}

// Records the count as a float handover against the expected cash from the shift's day totals. The
// current shift stays as it is.
QCoro::Task<> OpenTillController::recordFloatCount(Shift shift, QString staffId) {
  QPointer<OpenTillController> self(this);
  if (!_count.complete) co_return;
  // A copy, so changes to the count during the reads below do not alter what is recorded.
  const CountedCash count = _count;
  setBusy(true);
  try {
    TotalsOptions day;
    day.day = true;
    const ShiftTotals totals = co_await _inputs.shifts->totals(shift, day);
    if (!self) co_return;
    HandoverOptions options;
    options.countedPence = count.totalPence;
    options.counts = count.counts;
    options.kind = HandoverKind::float_;
    co_await _inputs.shifts->recordHandover(shift, totals.expectedCashPence(), staffId, options);
    if (!self) co_return;
    co_await _openings->recordWaiting(shift.id, staffId);
    if (!self) co_return;
    _inputs.session->writeQueued();
  } catch (...) {
    if (self)
      emit toast(describeError(std::current_exception(), std::nullopt, QString::fromUtf8("count the float")),
                 QString::fromUtf8("error"));
  }
  if (self) setBusy(false);
}
