/*
 * Loads the figures of the Z close, turns them into the rows, texts and single action the screen
 * shows, and ends the dialog with a result. The constructor starts a load, which gathers
 * everything into one ZFigures and swaps it in only when complete; the rules in the checks then
 * read that snapshot. Changes reach the screen through stateChanged, which loaded() and idle()
 * also wait on. Work that outlives a wait checks that the controller still exists before using it.
 * finish() fixes the result once, and showCloseTillDialog() hands it to the caller.
 */
#include "features/shift/presentation/z_close_controller.h"

#include <QQuickItem>

#include <algorithm>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "core/bounded_step.h"
#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/z_close_shared.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/platform/signal_wait.h"
#include "keelson/widgets/dialog_opening.h"

using namespace std::chrono_literals;
using zclose_shared::kFinishFallback;
using zclose_shared::otherOf;

namespace {

const QString kNoShift = QStringLiteral("No shift is open.");
const QString kSaleOpen = QStringLiteral("Finish this sale first");
const QString kTitle = QStringLiteral("Z Report (Day End)");
const QString kLoadFallback = QStringLiteral("Couldn’t get the till’s figures. Try again.");

// Thrown by load() when there is no shift or a sale is still open. startLoad() and reloadTask()
// catch it like any other failure and pass it to describeError() for the text on the screen.
class ZFailure final : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

CountedCash emptyCount() { return CountedCash{}; }

// The store-Z status, or none when the cloud gave no answer; a failure is
// reported and counts as none.
QCoro::Task<std::optional<StoreZStatus>> statusOrNone(ShiftRepository& shifts, QString shiftId) {
  try {
    const StoreZStatus status = co_await shifts.storeZStatus(std::move(shiftId));
    co_return status;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("store Z tills"));
  }
  co_return std::nullopt;
}

// A failed check is reported and answers false, so load() goes on instead of failing as a whole.
QCoro::Task<bool> cardOrFalse(ZCloseSteps& steps) {
  try {
    const bool pending = co_await steps.cardPending();
    co_return pending;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("card payment check for the Z"));
  }
  co_return false;
}

// The shape of a row's cell that carries a result. Cells with nothing to tell use a "dash" key in
// place of "ok".
QVariantMap cell(bool ok, const QString& text) {
  return QVariantMap{{QStringLiteral("ok"), ok}, {QStringLiteral("text"), text}};
}

}  // namespace

// The parameters are moved into the members first, so later initialisers read _inputs and _way,
// not inputs and way. That depends on the order in which the header declares the members. A
// resumed Z counts as started from the beginning, so leave() refuses it and no Close button is
// shown.
ZCloseController::ZCloseController(ZCloseInputs inputs, ZCloseWay way, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _way(std::move(way)),
      _shopSettings(new ShopSettingsWatch(*_inputs.count.shifts, this)),
      _started(_way.resumed) {
  // _counts needs this till's entry before startLoad(), because the load runs at once up to its
  // first real wait.
  _counts.append(emptyCount());
  connect(_shopSettings, &ShopSettingsWatch::changed, this, &ZCloseController::stateChanged);
  startLoad();
}

ZCloseController::~ZCloseController() = default;

bool ZCloseController::inTraining() const {
  const auto till = _inputs.count.session->till();
  return till && till->training;
}

// The signed-in member comes first, then the one the dialog was opened for, and an empty id when
// there is neither.
QString ZCloseController::counterId() const {
  return _inputs.count.session->signedInStaffId().value_or(_way.openedFor.value_or(QString()));
}

// Names the member the dialog was opened for only when someone else is counting. Opened for A with
// B signed in gives A; with A or nobody signed in it gives none.
std::optional<QString> ZCloseController::closeApprovedBy() const {
  if (_way.openedFor && *_way.openedFor != counterId()) return _way.openedFor;
  return std::nullopt;
}

// --- Loading ---

QCoro::Task<std::optional<Shift>> ZCloseController::openShift() {
  // The session's open shift is the one the till sells on; the records are
  // asked only when the session has none yet.
  std::optional<Shift> shift = _inputs.count.currentShift->value();
  if (shift) co_return shift;
  shift = co_await _inputs.count.shifts->currentShift();
  co_return shift;
}

QCoro::Task<ZFigures> ZCloseController::load() {
  QPointer<ZCloseController> self(this);
  ShiftRepository& shifts = *_inputs.count.shifts;
  // Cleared before the first wait, so every load judges the X afresh, and it stays cleared even
  // when the load fails.
  _xMissingInCloud = false;
  const std::optional<Shift> shift = co_await openShift();
  if (!self) co_return ZFigures{};
  if (!shift) throw ZFailure(kNoShift);
  if (_inputs.count.session->saleOpen()) throw ZFailure(kSaleOpen);
  ZFigures f;
  f.shift = *shift;
  TillSettings defaults;
  // The settings come first because zEachTill decides whether the other tills are asked for at
  // all. Bounded steps are given a value to fall back on and a time limit, here the default
  // settings and 5 seconds.
  f.settings = co_await boundedStep(QStringLiteral("till settings"), _shopSettings->first(), std::move(defaults), 5s);
  if (!self) co_return ZFigures{};
  // With zEachTill set, the status is not asked for: others stays empty and offline stays false,
  // so no other till can block this close.
  if (!f.settings.zEachTill) {
    std::optional<StoreZStatus> none;
    const std::optional<StoreZStatus> status =
        co_await boundedStep(QStringLiteral("store Z tills"), statusOrNone(shifts, shift->id), std::move(none), 8s);
    if (!self) co_return ZFigures{};
    if (status) {
      f.status = *status;
      f.others = status->tills;
    } else {
      f.offline = true;
    }
  }
  // Without a status there is no list of tills, so only their number is read from the shift
  // repository. blockers() needs it: offline stops the close when there are other tills, but not
  // for a shop with this one alone.
  if (f.offline) {
    f.otherTills = co_await shifts.otherTillCount();
    if (!self) co_return ZFigures{};
  } else {
    f.otherTills = int(f.others.size());
  }
  TotalsOptions ownDay;
  ownDay.day = true;
  ownDay.slip = true;
  f.own = co_await shifts.totals(*shift, ownDay);
  if (!self) co_return ZFigures{};
  f.cardOpen = co_await boundedStep(QStringLiteral("card payment check for the Z"), cardOrFalse(*_inputs.steps),
                                    false, 3s);
  if (!self) co_return ZFigures{};
  // Without other tills the shop's totals are this till's own, which saves a second read.
  // Otherwise the same day options are used with the other tills added.
  if (f.others.isEmpty()) {
    f.shopTotals = f.own;
  } else {
    TotalsOptions shop = ownDay;
    shop.others = f.others;
    f.shopTotals = co_await shifts.totals(*shift, shop);
    if (!self) co_return ZFigures{};
  }
  f.zNumber = co_await shifts.nextZNumber();
  if (!self) co_return ZFigures{};
  const auto till = _inputs.count.session->till();
  const QString code = till ? till->locale.currency : currency().code;
  CashCounting standard = CashCounting::standard(code);
  f.counting = co_await boundedStep(QStringLiteral("cash counting"), shifts.cashCounting(), std::move(standard), 5s);
  if (!self) co_return ZFigures{};
  f.ownXCount = co_await shifts.usableXCount(*shift);
  if (!self) co_return ZFigures{};
  f.ownXDone = co_await shifts.xDoneSince(*shift);
  if (!self) co_return ZFigures{};
  f.ownFloat = co_await shifts.tillFloatPence();
  co_return f;
}

// Answers false only when the controller has gone during the wait; a failed load is thrown to the
// caller. With keepCounts, typed counts survive if sameTills() finds the tills unchanged.
QCoro::Task<bool> ZCloseController::loadInto(bool keepCounts) {
  QPointer<ZCloseController> self(this);
  const QList<CountedCash> kept = _counts;
  const std::optional<ZFigures> before = _figures;
  ++_loading;
  ZFigures f;
  // The exception is held until _loading has been lowered, so loading() does not stay true after a
  // failure. The counter is a member, so self has to be tested first.
  std::exception_ptr failed;
  try {
    f = co_await load();
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return false;
  --_loading;
  if (failed) std::rethrow_exception(failed);
  // Reached only after a successful load, so a failed one leaves the earlier figures and counts in
  // place. _counts is rebuilt with one entry per till index: two other tills give three entries.
  _counts = {emptyCount()};
  _expectedByShift.clear();
  for (const StoreZTill& other : f.others) {
    _expectedByShift.insert(other.shiftId, other.dayExpectedCashPence.value_or(other.expectedCashPence));
    _counts.append(emptyCount());
  }
  if (keepCounts && before && sameTills(*before, f)) _counts = kept;
  _figures = f;
  _loadFailure.reset();
  emit stateChanged();
  co_return true;
}

// Nobody awaits this task when the constructor or reload() starts it, so it has to catch every
// failure itself and turn it into _loadFailure.
QCoro::Task<> ZCloseController::startLoad() {
  QPointer<ZCloseController> self(this);
  try {
    co_await loadInto(false);
  } catch (...) {
    if (!self) co_return;
    _loadFailure = describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"), kLoadFallback);
    emit stateChanged();
  }
}

QCoro::Task<> ZCloseController::reloadTask() {
  QPointer<ZCloseController> self(this);
  try {
    co_await loadInto(false);
  } catch (...) {
    if (!self) co_return;
    // Only a load with no figures to fall back on may set _loadFailure. Once figures exist, the
    // steps stay on the screen and the failure appears as a note through _error.
    if (!_figures) {
      _loadFailure =
          describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"), kLoadFallback);
    } else {
      _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"), kLoadFallback);
    }
    emit stateChanged();
  }
}

void ZCloseController::reload() {
  if (_busy) return;
  // After a failed load the failure is cleared first, which puts the screen back to loading, and
  // the settings watch is restarted before load() asks it for a first value again.
  if (_loadFailure) {
    _loadFailure.reset();
    _shopSettings->restart();
    emit stateChanged();
    startLoad();
    return;
  }
  reloadTask();
}

// stateChanged is emitted for many reasons, so the condition is tested again after each signal.
// Testing it before the first wait also covers a load that has already ended.
QCoro::Task<> ZCloseController::loaded() {
  QPointer<ZCloseController> self(this);
  while (self && !_figures && !_loadFailure) co_await nextSignal(this, &ZCloseController::stateChanged);
}

QCoro::Task<> ZCloseController::idle() {
  QPointer<ZCloseController> self(this);
  while (self && _busy) co_await nextSignal(this, &ZCloseController::stateChanged);
}

// --- What the screen shows ---

ZCloseController::Face ZCloseController::face() const {
  // Figures are tested first, so an earlier load still shows the steps whatever happens to a later
  // one.
  if (_figures) return Face::Steps;
  return _loadFailure ? Face::Failed : Face::Loading;
}

QString ZCloseController::title() const {
  if (_step != 1 || !_figures) return kTitle;
  return kTitle + QStringLiteral(" · Count ") + tillName(*_figures, _countedIndex);
}

// Empty unless at least two tills are counted here. With tills 0 and 2 to count and 2 on the
// screen it reads "2 of 2": the place in the list, not the till's index.
QString ZCloseController::position() const {
  if (_step != 1 || !_figures) return QString();
  const QList<int> here = countedHere(*_figures);
  if (here.size() < 2) return QString();
  return QString::number(here.indexOf(_countedIndex) + 1) + QStringLiteral(" of ") + QString::number(here.size());
}

QVariantList ZCloseController::rows() const {
  QVariantList out;
  if (!_figures) return out;
  const ZFigures& f = *_figures;
  for (int i = 0; i <= f.others.size(); ++i) {
    const ZTillCheck check = checks(f, i);
    QVariantMap row;
    row.insert(QStringLiteral("key"), i == 0 ? QStringLiteral("check-till") : QStringLiteral("check-till-%1").arg(i));
    row.insert(QStringLiteral("todoKey"),
               i == 0 ? QStringLiteral("check-till-todo") : QStringLiteral("check-till-todo-%1").arg(i));
    row.insert(QStringLiteral("name"), tillName(f, i));
    QString under;
    if (i == 0) {
      under = QStringLiteral("This till");
    } else {
      under = otherOf(f, i).openedByName.value_or(QString());
    }
    row.insert(QStringLiteral("under"), under);
    QString todo;
    const QString dash = QStringLiteral("—");
    // The held and unsent figures of a till that is not connected are not shown as results; both
    // cells get a dash.
    if (i > 0 && !check.online) {
      row.insert(QStringLiteral("counted"), cell(false, QStringLiteral("Close from back office")));
      row.insert(QStringLiteral("held"), QVariantMap{{QStringLiteral("dash"), true}, {QStringLiteral("text"), dash}});
      row.insert(QStringLiteral("sales"), QVariantMap{{QStringLiteral("dash"), true}, {QStringLiteral("text"), dash}});
    } else {
      // Has to come before the test of check.x, which is true whenever xSignOut is off and would
      // make an uncounted till read "X run".
      if (countsAtZ(f, i)) {
        row.insert(QStringLiteral("counted"), cell(false, QStringLiteral("Not counted yet")));
      } else if (check.x) {
        row.insert(QStringLiteral("counted"),
                   cell(true, usesX(f, i) ? QStringLiteral("X count used") : QStringLiteral("X run")));
      } else {
        row.insert(QStringLiteral("counted"), cell(false, QStringLiteral("X not run")));
        todo = tillToDo(f, i).value_or(QString());
      }
      row.insert(QStringLiteral("held"), check.held > 0
                                             ? cell(false, QString::number(check.held) + QStringLiteral(" on hold"))
                                             : cell(true, QStringLiteral("None")));
      // Unsent sales take precedence over refused ones: with 2 unsent and 1 refused the cell reads
      // "2 waiting".
      if (check.unsent > 0) {
        row.insert(QStringLiteral("sales"), cell(false, QString::number(check.unsent) + QStringLiteral(" waiting")));
      } else if (check.refused > 0) {
        row.insert(QStringLiteral("sales"),
                   cell(false, QString::number(check.refused) + QStringLiteral(" not accepted")));
      } else {
        row.insert(QStringLiteral("sales"), cell(true, QStringLiteral("All sent")));
      }
    }
    row.insert(QStringLiteral("todo"), todo);
    out << row;
  }
  return out;
}

QStringList ZCloseController::notes() const { return _figures ? noteBlockers(*_figures) : QStringList(); }

// The order is the order of work. This till's X comes first, then sales on hold on any till, then
// a failed shop-wide close, then whatever else blocks. Counting is offered only once clear()
// passes, and the end of day directly only when every till has an X count.
ZCloseController::Action ZCloseController::action() const {
  if (_stopped) return Action::Stop;
  if (!_figures) return Action::TryAgainChecks;
  const ZFigures& f = *_figures;
  if (!checks(f, 0).x) return Action::RunX;
  for (int i = 0; i <= f.others.size(); ++i) {
    if (checks(f, i).held > 0) return Action::HeldSales;
  }
  if (_storeZFailed) return Action::TryAgainStoreZ;
  if (!clear(f)) return Action::TryAgainChecks;
  if (!countedHere(f).isEmpty()) return Action::Count;
  return Action::EndOfDay;
}

QString ZCloseController::actionLabel() const {
  switch (action()) {
    case Action::RunX:
      return QStringLiteral("Run X report");
    case Action::HeldSales:
      return QStringLiteral("Held sales");
    case Action::TryAgainStoreZ:
    case Action::TryAgainChecks:
      return _busy ? QStringLiteral("Trying…") : QStringLiteral("Try again");
    case Action::Count:
      // Action::Count is returned only with figures loaded and at least one till to count, so
      // neither the dereference nor constFirst() can meet an empty value.
      return QStringLiteral("Count ") + tillName(*_figures, countedHere(*_figures).constFirst());
    case Action::EndOfDay:
      return QStringLiteral("End of day");
    case Action::Stop:
      break;
  }
  return QString();
}

bool ZCloseController::showsClose() const {
  const Action a = action();
  return !_started && a != Action::Stop && a != Action::TryAgainStoreZ;
}

// Silent once the finish has failed or the Z has stopped, so this note does not appear beside
// those states.
QString ZCloseController::failureNote() const {
  if (!_error || _finishFailed || _stopped) return QString();
  return *_error;
}

QString ZCloseController::finishFailure() const { return _error.value_or(kFinishFallback); }

// --- The keys ---

void ZCloseController::runAction() {
  // Keys work only on the checks, which are step 0, and not while something is running, so a
  // second press cannot start the same work twice.
  if (_busy || !_figures || _step != 0) return;
  switch (action()) {
    case Action::RunX:
      runXReport();
      return;
    case Action::HeldSales:
      heldSales();
      return;
    case Action::TryAgainStoreZ:
    case Action::TryAgainChecks:
      tryAgain();
      return;
    case Action::Count:
      startCounting();
      return;
    case Action::EndOfDay:
      endOfDay();
      return;
    case Action::Stop:
      return;
  }
}

void ZCloseController::close() {
  if (_busy) return;
  finish(false);
}

// True means that the dialog was ended with no result, which callers can tell apart from the false
// of a Close button.
bool ZCloseController::leave() {
  if (_busy || _started) return false;
  finish(std::nullopt);
  return true;
}

void ZCloseController::setBusy(bool busy) {
  // Emits only on a real change; idle() depends on that signal to see _busy fall.
  if (_busy == busy) return;
  _busy = busy;
  emit stateChanged();
}

// The first call wins and later ones change nothing. The result is stored before closed is
// emitted, because showCloseTillDialog() reads it as soon as that signal wakes it.
void ZCloseController::finish(std::optional<bool> result) {
  if (_closed) return;
  _closed = true;
  _result = result;
  emit stateChanged();
  emit closed();
}

QCoro::Task<std::optional<bool>> showCloseTillDialog(QQuickItem* over, ZCloseInputs inputs, ZCloseWay way) {
  auto* controller = new ZCloseController(std::move(inputs), std::move(way));
  // Guarded pointers, since the controller, the screen below and the dialog can each be destroyed
  // while this waits. A controller that is gone gives the answer none.
  QPointer<ZCloseController> alive(controller);
  QPointer<QQuickItem> screen(over);
  QObject::connect(controller, &ZCloseController::toast, controller,
                   [screen](const QString& message, ToastKind kind) {
                     if (screen) showToast(screen.data(), message, kind);
                   });
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/Shift/presentation/ZCloseScreen.qml"), controller, "the Z close");
  // isClosed() is tested first because a closed signal sent before this line would never be seen,
  // and the wait would not end.
  if (alive && !alive->isClosed()) co_await qCoro(controller, &ZCloseController::closed);
  std::optional<bool> result;
  if (alive) result = alive->result();
  if (dialog) dialog->deleteLater();
  co_return result;
}
