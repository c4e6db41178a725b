/*
 * Takes an X from load to stored and printed report as a chain of coroutines over shared state.
 * load() reads the shift, settings and float; then either a counter waits for staff to confirm, or
 * finishing() starts by itself. finishing() runs handOver() and then printAndEnd(), while
 * _handedOver, _report and _printed mark the steps already done, so another try carries on from
 * there. The controller can be destroyed during a wait, so a QPointer to it is checked before
 * members are touched again. showXCountScreen() joins controller and screen, and answers once
 * finish() has signalled.
 */
#include "features/shift/presentation/x_count_controller.h"

#include <QQuickItem>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "core/bounded_step.h"
#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/cash_movement_controller.h"
#include "features/shift/presentation/close_question.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/signal_wait.h"
#include "keelson/widgets/dialog_opening.h"

using namespace std::chrono_literals;

namespace {

const QString kNoShift = QStringLiteral("No shift is open.");
const QString kSaleOpen = QStringLiteral("Finish this sale first");
const QString kPhrase = QStringLiteral("X report");
const QString kPrintFailed = QStringLiteral("The X report is kept. Print it from the back office.");
// What a till without a float of its own is expected to keep.
constexpr std::int64_t kStandardFloatPence = 10'000;

// Thrown by load(), handOver() and printAndEnd() when the X may not go on; the catch blocks in
// load() and finishing() turn it into _loadFailure or _error.
class XFailure final : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

}  // namespace

// The children are built from _inputs, not from the parameter, which has been moved from by then;
// this relies on _inputs being declared before them. load() comes last because a QCoro task runs
// at once up to its first suspension, and the signals must be connected by then.
XCountController::XCountController(XCountInputs inputs, XCountWay way, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _way(way),
      _openings(new CountDrawerOpenings(*_inputs.count.shifts, _inputs.count.session,
                                        QStringLiteral("Counting the till"), this)),
      _shopSettings(new ShopSettingsWatch(*_inputs.count.shifts, this)) {
  connect(_openings, &CountDrawerOpenings::drawerStuck, this,
          [this] { emit toast(QStringLiteral("Open the drawer with its key"), ToastKind::warning); });
  connect(_shopSettings, &ShopSettingsWatch::changed, this, &XCountController::stateChanged);
  load();
}

XCountController::~XCountController() = default;


bool XCountController::inTraining() const {
  const auto till = _inputs.count.session->till();
  return till && till->training;
}

// _handedOver moves a counted X from Counting to Finishing. An X that counts nothing goes to
// Finishing as soon as it is loaded.
XCountController::Face XCountController::face() const {
  if (!_loaded) return _loadFailure ? Face::Failed : Face::Loading;
  if (counts() && !_handedOver) return Face::Counting;
  return Face::Finishing;
}

QString XCountController::title() const {
  if (!_loaded || _way.shiftOpen) return QStringLiteral("X Report");
  return counts() ? QStringLiteral("X Report (Shift End) · Count the till") : QStringLiteral("X Report (Shift End)");
}

QString XCountController::finishingText() const {
  if (!_busy) return QString();
  return _print ? QStringLiteral("Printing the X report") : QStringLiteral("Saving the X report");
}

QString XCountController::doneLabel() const {
  return _handedOver ? QStringLiteral("Try again") : QStringLiteral("Done counting");
}

QString XCountController::checkTitle() const { return QStringLiteral("Is this amount correct?"); }

QString XCountController::checkAmount() const { return formatPence(_count.totalPence); }


// _shift is set only from a shift the records returned, so it wins over the session's value, which
// may be empty or change while the X is open.
std::optional<Shift> XCountController::shiftOfX() const {
  if (_shift) return _shift;
  return _inputs.count.currentShift->value();
}

// Reads the records once for each X. _shiftFound means the read was tried, not that it gave a
// shift: a failed or empty read is not repeated, and the answer is then the session's current
// shift.
QCoro::Task<std::optional<Shift>> XCountController::findShift() {
  QPointer<XCountController> self(this);
  if (_shiftFound) co_return shiftOfX();
  std::optional<Shift> found;
  try {
    found = co_await _inputs.count.shifts->currentShift();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("open shift for the X"));
  }
  if (!self) co_return std::nullopt;
  _shiftFound = true;
  // The records know best: a shift opened elsewhere becomes the till's own.
  const std::optional<Shift> current = _inputs.count.currentShift->value();
  if (found && (!current || current->id != found->id)) _inputs.count.currentShift->set(found);
  if (found) _shift = found;
  co_return shiftOfX();
}

// stateChanged also fires for changes that settle nothing, such as a new settings value, so the
// condition is tested again after each signal.
QCoro::Task<> XCountController::loaded() {
  QPointer<XCountController> self(this);
  while (self && !_loaded && !_loadFailure) co_await nextSignal(this, &XCountController::stateChanged);
}

QCoro::Task<> XCountController::load() {
  QPointer<XCountController> self(this);
  // Each load takes its own number. One that resumes after a newer load has begun sees a different
  // _loadGeneration and leaves without writing its results or its failure.
  const int generation = ++_loadGeneration;
  try {
    const std::optional<Shift> shift = co_await findShift();
    if (!self || generation != _loadGeneration) co_return;
    const std::optional<QString> staff = _inputs.count.session->signedInStaffId();
    if (!shift || !staff) throw XFailure(kNoShift);
    // Refused here before any counting starts, and tested again just before the hand-over is
    // written, since a sale can begin in between.
    if (_inputs.count.session->saleOpen()) throw XFailure(kSaleOpen);
    if (!_way.resumed && !_way.shiftOpen && !_startedJournalled) {
      // Set before the entry is written and kept across reload(), so trying a failed load again
      // does not journal a second start. A resumed X and a mid-shift read write no start at all.
      _startedJournalled = true;
      TillJournalEntry started;
      started.event = TillJournalEvent::xStarted;
      started.shiftId = shift->id;
      started.staffId = *staff;
      started.occurredAt = tillNow();
      _inputs.count.session->journal(started);
    }
    // first() waits for as long as no value arrives, so the step is given a bound of five seconds
    // and default-constructed settings to fall back on.
    TillSettings fallback;
    const TillSettings settings =
        co_await boundedStep(QStringLiteral("till settings"), _shopSettings->first(), std::move(fallback), 5s);
    if (!self || generation != _loadGeneration) co_return;
    const auto till = _inputs.count.session->till();
    const QString currencyCode = till ? till->locale.currency : currency().code;
    CashCounting standard = CashCounting::standard(currencyCode);
    const CashCounting counting = co_await boundedStep(QStringLiteral("cash counting"),
                                                       _inputs.count.shifts->cashCounting(), std::move(standard), 5s);
    if (!self || generation != _loadGeneration) co_return;
    const std::optional<std::int64_t> tillFloat = co_await _inputs.count.shifts->tillFloatPence();
    if (!self || generation != _loadGeneration) co_return;
    // Only a missing float takes the standard 10,000 pence; a float recorded as 0 stays 0. The
    // value is later offered as what stays in the till when a counted drawer gets a safe drop.
    _floatPence = tillFloat.value_or(kStandardFloatPence);
    // The X keeps this copy to its end. A settings change that arrives later emits stateChanged
    // but does not alter whether this X counts, prints or offers a safe drop.
    _settings = settings;
    _counting = counting;
    _print = settings.xPrint;
    // Must come before the test below: counts() answers false until _loaded is set, so the other
    // order would never make a counter.
    _loaded = true;
    if (counts()) makeCounter(counting);
  } catch (...) {
    if (!self || generation != _loadGeneration) co_return;
    _loadFailure = describeError(std::current_exception(), std::nullopt, kPhrase,
                                 QStringLiteral("Couldn’t get the till’s figures. Try again."));
  }
  emit stateChanged();
  // With nothing to count there is no key for staff to press, so the X goes straight on to the
  // hand-over, or to the report for a mid-shift read.
  if (_loaded && !counts()) co_await finishing();
}

void XCountController::makeCounter(const CashCounting& counting) {
  const auto till = _inputs.count.session->till();
  const QString code = till ? till->locale.currency : currency().code;
  // Deleted through the event loop rather than at once, because the old counter may still be in
  // use by the screen or by a call in progress.
  if (_counter) _counter->deleteLater();
  _counter = new DenominationCounter(counting.denominations, code, QStringLiteral("x-denom"), _amounts, this);
  connect(_counter, &DenominationCounter::counted, this, [this](const CountedCash& count) {
    _count = count;
    _amounts.clear();
    for (auto it = count.counts.cbegin(); it != count.counts.cend(); ++it) {
      // Holds money per denomination, not pieces: three of the 500 pence denomination are kept as
      // 1500. countAgain() passes these amounts to the new counter.
      _amounts.insert(it.key(), it.key() * it.value());
    }
    emit stateChanged();
  });
  // Taken directly because counted has not reached this controller yet; otherwise _count would
  // still describe the previous counter.
  _count = _counter->count();
}

void XCountController::reload() {
  if (!_loadFailure) return;
  _loadFailure.reset();
  // The value read before must be forgotten first, or first() in the new load would return it at
  // once instead of waiting for a fresh read.
  _shopSettings->restart();
  emit stateChanged();
  load();
}

void XCountController::doneCounting() {
  if (!canDone() || face() == Face::Loading) return;
  // The count is already handed over, so the key now means another try at the report, and the
  // amount is not put to staff again.
  if (_handedOver) {
    finishing();
    return;
  }
  _checking = true;
  emit stateChanged();
}

void XCountController::countCorrect() {
  // Clearing _checking makes the answer count once: a second tap on either key of the check finds
  // it false and does nothing.
  if (!_checking) return;
  _checking = false;
  emit stateChanged();
  finishing();
}

void XCountController::countAgain() {
  if (!_checking) return;
  _checking = false;
  ++_attempt;
  makeCounter(_counting);
  emit stateChanged();
}

void XCountController::openDrawer() {
  // The key's own conditions are tested again because QML can call this at any time, including
  // after the hand-over.
  if (!showsOpenDrawer() || !canOpenDrawer()) return;
  const auto staff = _inputs.count.session->signedInStaffId();
  const std::optional<Shift> shift = shiftOfX();
  if (!staff || !shift) return;
  _openings->open(shift->id, *staff);
}

void XCountController::tryAgain() {
  if (_busy || !_error) return;
  finishing();
}

void XCountController::close() {
  if (_busy) return;
  // Leaving is allowed only from a failed load or where showsClose() permits it. In other failures
  // the X stays open, so staff must try again.
  if (_loadFailure || showsClose()) finish(false);
}

void XCountController::setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  emit stateChanged();
}

// Entry point for the first try and for later ones. A hand-over that succeeded is skipped through
// _handedOver, so a failure in the report never hands the drawer over twice. A mid-shift read
// skips it too.
QCoro::Task<> XCountController::finishing() {
  QPointer<XCountController> self(this);
  if (_busy || _closed) co_return;
  _error.reset();
  emit stateChanged();
  try {
    if (!_handedOver && !_way.shiftOpen) {
      const bool done = co_await handOver();
      if (!self || !done) co_return;
    }
    co_await printAndEnd();
  } catch (...) {
    if (!self) co_return;
    // Any failure of the hand-over or the report ends here as text on the screen. Busy is cleared
    // afterwards, because showsClose() and canDone() both need it off before a key works again.
    _error = describeError(std::current_exception(), std::nullopt, kPhrase);
  }
  if (!self) co_return;
  setBusy(false);
  emit stateChanged();
}

// Works in a fixed order: settle the safe drop, read the figures, then write. A throw before
// recordHandover() leaves _handedOver empty, so the next try starts from the top, question
// included, unless a keyed drop was already saved.
QCoro::Task<bool> XCountController::handOver() {
  QPointer<XCountController> self(this);
  const std::optional<Shift> shift = co_await findShift();
  if (!self) co_return false;
  const std::optional<QString> staff = _inputs.count.session->signedInStaffId();
  if (!shift || !staff) throw XFailure(kNoShift);
  // The count is already on record from the refused try: handing it in again
  // would keep it twice.
  if (_shiftClosedElsewhere) throw ShiftClosedElsewhereException();
  // Copied before the questions are asked, so the drop, the counted total and the denominations
  // that are written all come from the same count.
  const bool counting = counts();
  const CountedCash count = _count;
  const std::optional<HandOverDrop> drop = co_await settleSafeDrop(counting, count.totalPence);
  if (!self || !drop) co_return false;
  setBusy(true);

  // Every figure is read before the hand-over writes anything, so the
  // expected cash is the drawer's before any safe drop taken with it.
  TotalsOptions alone;
  TotalsOptions day;
  day.day = true;
  TotalsOptions sameDate = alone;
  if (_settings.xCumulativeDay) {
    sameDate.day = true;
    sameDate.sameDayOnly = true;
  }
  // The first figure goes out as the shift's own expected cash and the second as the expected cash
  // of the hand-over itself. The third is kept for the report; with xCumulativeDay off it uses the
  // same options as the first.
  const ShiftTotals shiftAlone = co_await _inputs.count.shifts->totals(*shift, alone);
  if (!self) co_return false;
  const ShiftTotals withDay = co_await _inputs.count.shifts->totals(*shift, day);
  if (!self) co_return false;
  const ShiftTotals atCount = co_await _inputs.count.shifts->totals(*shift, sameDate);
  if (!self) co_return false;

  HandoverOptions options;
  options.kind = HandoverKind::x;
  options.endShift = _way.endsShift && !_way.shiftOpen;
  options.shiftExpectedPence = shiftAlone.expectedCashPence();
  if (counting) {
    options.countedPence = count.totalPence;
    options.counts = count.counts;
    // What stays is the count less the drop: 25,000 counted with 15,000 to the safe leaves 10,000,
    // and without a drop all 25,000 stays. An X that did not count leaves these fields unset.
    options.floatLeftPence = count.totalPence - (drop->drop ? drop->drop->pence : 0);
  }
  options.safeDrop = drop->drop;
  options.safeDropApprovedBy = drop->approvedBy;
  // A sale begun while the X was open would be handed over half rung up:
  // its lines on one shift, its payment on the next.
  if (_inputs.count.session->saleOpen()) throw XFailure(kSaleOpen);
  try {
    co_await _inputs.count.shifts->recordHandover(*shift, withDay.expectedCashPence(), *staff, options);
  } catch (const ShiftClosedElsewhereException&) {
    // Remembered so that the next try stops before writing, and so that showsClose() lets staff
    // leave. The rethrow carries the message to finishing().
    if (self) _shiftClosedElsewhere = true;
    throw;
  }
  if (!self) co_return false;
  _inputs.count.session->writeQueued();
  HandedOver handed;
  if (counting) handed.countedPence = count.totalPence;
  handed.expectedAtCountPence = atCount.expectedCashPence();
  // This one assignment moves the screen to Finishing, sets the progress step to 2, turns "Done
  // counting" into "Try again" and keeps finishing() from handing over again.
  _handedOver = handed;
  emit stateChanged();
  co_return true;
}

// Three answers must be kept apart: no value means the controller is gone, an empty HandOverDrop
// means go on without a drop, and a filled one is written with the hand-over.
QCoro::Task<std::optional<XCountController::HandOverDrop>> XCountController::settleSafeDrop(bool counting,
                                                                                            std::int64_t countedPence) {
  QPointer<XCountController> self(this);
  HandOverDrop none;
  if (!_settings.xSafeDrop || _safeDropDone) co_return none;
  XSafeDropAsks& asks = *_inputs.safeDrops;
  // Asked again until settled: a refused approval or a drop left unsaved
  // goes back to the question, and only "No" or a drop ends it.
  while (true) {
    const bool wanted = co_await asks.askSafeDrop();
    if (!self) co_return std::nullopt;
    if (!wanted) co_return none;
    const std::optional<QString> approver = co_await asks.approveSafeDrop();
    if (!self) co_return std::nullopt;
    if (!approver) continue;
    if (!counting) {
      // The cash movement dialog records the drop itself, so the hand-over
      // carries none and a retried hand-over does not ask again.
      const bool saved = co_await asks.keyedDrop(*approver);
      if (!self) co_return std::nullopt;
      if (!saved) continue;
      _safeDropDone = true;
      co_return none;
    }
    const SafeDropResult taken = co_await asks.countedDrop(countedPence, _floatPence);
    if (!self) co_return std::nullopt;
    // An amount of zero or less counts as settled without a drop, so the question is not asked
    // again.
    if (taken.pence <= 0) co_return none;
    HandOverDrop drop;
    const QString can = taken.can.value_or(QString()).trimmed();
    // A can name of blanks only is trimmed to nothing and becomes "End of shift", while " 12 " is
    // kept as "12".
    drop.drop = SafeDrop{taken.pence, can.isEmpty() ? QStringLiteral("End of shift") : can};
    drop.approvedBy = approver;
    co_return drop;
  }
}

// Stores the report first and prints it second. Once _report is set, a later try skips numbering,
// building and storing.
QCoro::Task<> XCountController::printAndEnd() {
  QPointer<XCountController> self(this);
  setBusy(true);
  _error.reset();
  const std::optional<Shift> shift = shiftOfX();
  const std::optional<QString> staff = _inputs.count.session->signedInStaffId();
  if (!shift || !staff) throw XFailure(kNoShift);
  if (!_report) {
    const std::int64_t number = co_await _inputs.count.shifts->nextXNumber();
    if (!self) co_return;
    TotalsOptions reportTotals;
    reportTotals.slip = true;
    if (_settings.xCumulativeDay) {
      reportTotals.day = true;
      reportTotals.sameDayOnly = true;
    }
    const ShiftTotals totals = co_await _inputs.count.shifts->totals(*shift, reportTotals);
    if (!self) co_return;
    ShiftReadRequest request;
    request.staffId = *staff;
    request.shiftId = shift->id;
    request.xNumber = number;
    request.shiftOpen = _way.shiftOpen;
    request.countsAtX = counts();
    request.shiftOpenedAt = shift->openedAt;
    // Filled only by a hand-over with a count, so a mid-shift read or an uncounted X sends no
    // counted or expected figures in the request.
    if (_handedOver && _handedOver->countedPence) {
      request.countedPence = _handedOver->countedPence;
      request.count = _count.counts;
      request.expectedAtCountPence = _handedOver->expectedAtCountPence;
    }
    ShiftReadBuilder builder(*_inputs.reports, _inputs.deviceLog, _inputs.count.session->till(), _settings);
    const PrintedShiftReport built = co_await builder.build(totals, std::move(request));
    if (!self) co_return;
    // The repository takes the X number inside the same write as the report,
    // so a report that fails to store leaves the number for the next try.
    co_await _inputs.count.shifts->recordXRead(built, _way.shiftOpen);
    if (!self) co_return;
    // Set only after the write went through. If storing throws, the next try asks for the number
    // and the totals again.
    _report = built;
    _inputs.count.session->writeQueued();
    _inputs.count.session->syncNow();
  }
  if (_print && !_printed) {
    // Set before the wait, so no later try prints a second time. A print that answers false only
    // brings a toast: the report is stored, and the X still finishes as true.
    _printed = true;
    // The screen tells staff of a failed print itself: its toasts outlive it.
    QQuickItem* over = qobject_cast<QQuickItem*>(parent());
    const bool printed = co_await printBuiltShiftRead(over, *_inputs.reports, *_report);
    if (!self) co_return;
    if (!printed) emit toast(kPrintFailed, ToastKind::warning);
  }
  setBusy(false);
  finish(true);
}

// The first result stands, and later calls do nothing. _closed and _result are set before the
// signals, so whoever wakes on closed can read the answer.
void XCountController::finish(bool result) {
  if (_closed) return;
  _closed = true;
  _result = result;
  emit stateChanged();
  emit closed();
}

namespace {

// The safe drop's questions as the till's dialogs, over the X's own screen
// once it is shown, so they never open under it.
class DialogSafeDrops final : public QObject, public XSafeDropAsks {
  Q_OBJECT

 public:
  explicit DialogSafeDrops(CountScreenInputs inputs) : _inputs(std::move(inputs)) {}

  void shownOn(QQuickItem* screen) {
    _screen = screen;
    // Kept apart from _screen, which may be null when no dialog opened. Questions already waiting
    // are then released and get a null screen instead of waiting on.
    _shown = true;
    emit shown();
  }

  QCoro::Task<bool> askSafeDrop() override {
    QQuickItem* over = co_await screen();
    // Without a screen the answer is "No", which ends the loop in settleSafeDrop(); the failed
    // answers of the approval and the keyed drop lead back to this question and so end there too.
    if (!over) co_return false;
    co_return co_await showCloseQuestion(over, QStringLiteral("Do a safe drop?"), QStringLiteral("Yes, safe drop"));
  }
  QCoro::Task<std::optional<QString>> approveSafeDrop() override {
    QQuickItem* over = co_await screen();
    if (!over) co_return std::nullopt;
    // Held here: the session answers after the await.
    const std::shared_ptr<CountScreenSession> session = _inputs.session;
    co_return co_await session->approveSafeDrop(over);
  }
  QCoro::Task<SafeDropResult> countedDrop(std::int64_t countedPence, std::int64_t staysPence) override {
    QQuickItem* over = co_await screen();
    co_return co_await showSafeDropDialog(over, countedPence, staysPence);
  }
  QCoro::Task<bool> keyedDrop(QString approverId) override {
    QQuickItem* over = co_await screen();
    if (!over) co_return false;
    CashMovementOpening opening;
    opening.type = CashMovementType::safeDrop;
    opening.approverId = std::move(approverId);
    const std::optional<CashMovementAnswer> saved = co_await showCashMovementDialog(over, _inputs, opening);
    co_return saved.has_value();
  }

 signals:
  void shown();

 private:
  QCoro::Task<QQuickItem*> screen() {
    QPointer<DialogSafeDrops> self(this);
    // Waits only if the screen has not been shown yet, since shown is emitted once and would not
    // come again.
    if (!_shown) co_await qCoro(this, &DialogSafeDrops::shown);
    co_return self ? _screen.data() : nullptr;
  }

  CountScreenInputs _inputs;
  QPointer<QQuickItem> _screen;
  bool _shown = false;
};

}  // namespace

QCoro::Task<bool> showXCountScreen(QQuickItem* over, XCountInputs inputs, XCountWay way) {
  // Made before the controller because the constructor starts loading at once and may reach the
  // safe drop question before the dialog is open. The questions then wait in screen() until
  // shownOn() is called.
  auto* drops = new DialogSafeDrops(inputs.count);
  inputs.safeDrops = drops;
  auto* controller = new XCountController(std::move(inputs), way);
  // The questions go with the screen.
  drops->setParent(controller);
  QPointer<XCountController> alive(controller);
  QPointer<QQuickItem> screen(over);
  // Toasts go over the screen underneath, not the X's own dialog, so they stay visible after that
  // dialog is deleted.
  QObject::connect(controller, &XCountController::toast, controller, [screen](const QString& message, ToastKind kind) {
    if (screen) showToast(screen.data(), message, kind);
  });
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/Shift/presentation/XCountScreen.qml"), controller, "the X count");
  if (alive) drops->shownOn(dialog.data());
  // An X that closed while its dialog was opening has already sent its signal, and waiting for it
  // now would never end.
  if (alive && !alive->isClosed()) co_await qCoro(controller, &XCountController::closed);
  // A controller destroyed before it finished counts as an X that was left, so the answer is
  // false.
  const bool finished = alive && alive->result().value_or(false);
  if (dialog) dialog->deleteLater();
  co_return finished;
}

#include "x_count_controller.moc"
