#include "features/shift/presentation/z_close_controller.h"

#include <QQuickItem>

#include <algorithm>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "core/bounded_step.h"
#include "core/db/connector/sync_log.h"
#include "features/shift/data/shift_repository.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/platform/signal_wait.h"
#include "keelson/widgets/dialog_opening.h"

using namespace std::chrono_literals;

namespace {

const QString kNoShift = QStringLiteral("No shift is open.");
const QString kTitle = QStringLiteral("Z Report (Day End)");
const QString kLoadFallback = QStringLiteral("Couldn’t get the till’s figures. Try again.");
const QString kFinishFallback = QStringLiteral("Couldn’t finish the Z report. Your count is kept. Try again.");
const QString kOffline = QStringLiteral("This till isn’t connected. Close the day from the back office.");
const QString kBackOfficeSuffix = QStringLiteral(" isn’t connected. Close the day from the back office.");
const QString kUnsentSuffix = QStringLiteral(" has sales waiting to send. Close the day from the back office.");
const QString kXFirstSuffix = QStringLiteral(" has to run its X report first.");
// The cloud's refusals that the checks can show the reason of.
const QStringList kReloadReasons{QStringLiteral("till_not_connected"), QStringLiteral("x_not_run"),
                                 QStringLiteral("not_master_till"), QStringLiteral("later_day")};

class ZFailure final : public StaffMessageException {
 public:
  using StaffMessageException::StaffMessageException;
};

CountedCash emptyCount() { return CountedCash{}; }

QString trimmedOr(const QString& name, int number) {
  const QString shown = name.trimmed();
  return shown.isEmpty() ? QStringLiteral("Till ") + QString::number(number) : shown;
}

const StoreZTill& otherOf(const ZFigures& f, int index) { return f.others.at(index - 1); }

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

QCoro::Task<bool> cardOrFalse(ZCloseSteps& steps) {
  try {
    const bool pending = co_await steps.cardPending();
    co_return pending;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("card payment check for the Z"));
  }
  co_return false;
}

QVariantMap cell(bool ok, const QString& text) {
  return QVariantMap{{QStringLiteral("ok"), ok}, {QStringLiteral("text"), text}};
}

}  // namespace

ZCloseController::ZCloseController(ZCloseInputs inputs, ZCloseWay way, QObject* parent)
    : QObject(parent),
      _inputs(std::move(inputs)),
      _way(std::move(way)),
      _shopSettings(new ShopSettingsWatch(*_inputs.count.shifts, this)),
      _started(_way.resumed) {
  _counts.append(emptyCount());
  connect(_shopSettings, &ShopSettingsWatch::changed, this, &ZCloseController::stateChanged);
  startLoad();
}

ZCloseController::~ZCloseController() = default;



bool ZCloseController::inTraining() const {
  const auto till = _inputs.count.session->till();
  return till && till->training;
}

QString ZCloseController::counterId() const {
  return _inputs.count.session->signedInStaffId().value_or(_way.openedFor.value_or(QString()));
}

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
  _xMissingInCloud = false;
  const std::optional<Shift> shift = co_await openShift();
  if (!self) co_return ZFigures{};
  if (!shift) throw ZFailure(kNoShift);
  ZFigures f;
  f.shift = *shift;
  TillSettings defaults;
  f.settings = co_await boundedStep(QStringLiteral("till settings"), _shopSettings->first(), std::move(defaults), 5s);
  if (!self) co_return ZFigures{};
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

QCoro::Task<bool> ZCloseController::loadInto(bool keepCounts) {
  QPointer<ZCloseController> self(this);
  const QList<CountedCash> kept = _counts;
  const std::optional<ZFigures> before = _figures;
  ++_loading;
  ZFigures f;
  std::exception_ptr failed;
  try {
    f = co_await load();
  } catch (...) {
    failed = std::current_exception();
  }
  if (!self) co_return false;
  --_loading;
  if (failed) std::rethrow_exception(failed);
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
  if (_loadFailure) {
    _loadFailure.reset();
    _shopSettings->restart();
    emit stateChanged();
    startLoad();
    return;
  }
  reloadTask();
}

QCoro::Task<> ZCloseController::loaded() {
  QPointer<ZCloseController> self(this);
  while (self && !_figures && !_loadFailure) co_await nextSignal(this, &ZCloseController::stateChanged);
}

QCoro::Task<> ZCloseController::idle() {
  QPointer<ZCloseController> self(this);
  while (self && _busy) co_await nextSignal(this, &ZCloseController::stateChanged);
}

// --- The rules over the figures ---

ZTillCheck ZCloseController::checks(const ZFigures& f, int index) const {
  ZTillCheck check;
  if (index == 0) {
    check.card = !f.cardOpen;
    check.held = f.own.heldCount;
    check.online = true;
    check.refused = f.own.uploadErrorCount;
    check.unsent = f.own.unsentCount;
    if (!f.settings.xSignOut) {
      check.x = true;
    } else if (f.ownXCount) {
      check.x = !_xMissingInCloud;
    } else if (f.settings.xEndCount) {
      check.x = false;
    } else {
      check.x = f.ownXDone && !_xMissingInCloud;
    }
    return check;
  }
  const StoreZTill& till = otherOf(f, index);
  check.held = till.held;
  check.online = till.online;
  check.unsent = till.unsent;
  check.x = f.settings.xSignOut ? till.xDone : true;
  return check;
}

QList<int> ZCloseController::countedHere(const ZFigures& f) const {
  QList<int> here;
  if (!f.ownXCount) here << 0;
  for (int i = 1; i <= f.others.size(); ++i) {
    if (!otherOf(f, i).xCount) here << i;
  }
  return here;
}

bool ZCloseController::usesX(const ZFigures& f, int index) const {
  return index == 0 ? f.ownXCount.has_value() : otherOf(f, index).xCount.has_value();
}

bool ZCloseController::countsAtZ(const ZFigures& f, int index) const {
  return !f.settings.xSignOut && !usesX(f, index);
}

std::optional<QString> ZCloseController::tillToDo(const ZFigures& f, int index) const {
  if (index == 0) return std::nullopt;
  const StoreZTill& till = otherOf(f, index);
  if (till.online && !till.xDone && f.settings.xSignOut) return tillName(f, index) + kXFirstSuffix;
  return std::nullopt;
}

std::int64_t ZCloseController::countedOf(const ZFigures& f, int index) const {
  if (usesX(f, index)) return index == 0 ? f.ownXCount->countedPence : otherOf(f, index).xCount->countedPence;
  return index < _counts.size() ? _counts.at(index).totalPence : 0;
}

std::int64_t ZCloseController::expectedOf(const ZFigures& f, int index) const {
  if (index == 0) return f.own.expectedCashPence();
  const StoreZTill& till = otherOf(f, index);
  return _expectedByShift.value(till.shiftId, till.dayExpectedCashPence.value_or(till.expectedCashPence));
}

std::int64_t ZCloseController::floatLeftOf(const ZFigures& f, int index) const {
  const std::int64_t counted = countedOf(f, index);
  if (usesX(f, index)) return counted;
  const std::optional<std::int64_t> tillFloat = index == 0 ? f.ownFloat : otherOf(f, index).tillFloatPence;
  return std::min(tillFloat.value_or(10'000), counted);
}

std::optional<CashCount> ZCloseController::countsOf(const ZFigures& f, int index) const {
  if (usesX(f, index) || index >= _counts.size()) return std::nullopt;
  return _counts.at(index).counts;
}

ShiftReport::ZTillCash ZCloseController::cashOf(const ZFigures& f, int index) const {
  ShiftReport::ZTillCash cash;
  cash.tillName = tillName(f, index);
  cash.expectedPence = expectedOf(f, index);
  cash.countedPence = countedOf(f, index);
  cash.floatLeftPence = floatLeftOf(f, index);
  if (index == 0) {
    cash.safeDropPence = f.own.safeDropPence;
  } else {
    const StoreZTill& till = otherOf(f, index);
    cash.safeDropPence = till.daySafeDropPence.value_or(till.safeDropPence);
  }
  return cash;
}

QString ZCloseController::tillName(const ZFigures& f, int index) const {
  if (index == 0) {
    const auto till = _inputs.count.session->till();
    return trimmedOr(till ? till->tillName : QString(), till ? till->tillNumber : 1);
  }
  const StoreZTill& till = otherOf(f, index);
  return trimmedOr(till.name, till.number);
}

QStringList ZCloseController::blockers(const ZFigures& f) const {
  if (f.offline && f.otherTills > 0) return {kOffline};
  QStringList out;
  if (!f.status.blockers.isEmpty()) {
    for (const StoreZBlocker& blocker : f.status.blockers) out << blocker.words();
    return out;
  }
  for (int i = 1; i <= f.others.size(); ++i) {
    const StoreZTill& till = otherOf(f, i);
    const QString name = tillName(f, i);
    if (till.xDone || (!f.settings.xSignOut && till.online)) {
      if (!till.online && till.unsent > 0) out << name + kUnsentSuffix;
    } else {
      out << name + (till.online ? kXFirstSuffix : kBackOfficeSuffix);
    }
  }
  return out;
}

QStringList ZCloseController::noteBlockers(const ZFigures& f) const {
  if (f.offline && f.otherTills > 0) return {kOffline};
  QStringList out;
  if (!f.status.blockers.isEmpty()) {
    for (const StoreZBlocker& blocker : f.status.blockers) {
      if (blocker.reason != u"x_not_run") out << blocker.words();
    }
    return out;
  }
  for (int i = 1; i <= f.others.size(); ++i) {
    const StoreZTill& till = otherOf(f, i);
    if (till.online) continue;
    const bool xDone = till.xDone || !f.settings.xSignOut;
    if (!xDone) {
      out << tillName(f, i) + kBackOfficeSuffix;
    } else if (till.unsent > 0) {
      out << tillName(f, i) + kUnsentSuffix;
    }
  }
  return out;
}

bool ZCloseController::clear(const ZFigures& f) const {
  if (!blockers(f).isEmpty()) return false;
  for (int i = 0; i <= f.others.size(); ++i) {
    const ZTillCheck check = checks(f, i);
    if (!check.x || check.held > 0 || check.card == false) return false;
  }
  return true;
}

bool ZCloseController::sameTills(const ZFigures& a, const ZFigures& b) {
  auto key = [](const ZFigures& f) {
    QStringList parts{f.ownXCount ? QStringLiteral("true") : QStringLiteral("false")};
    for (const StoreZTill& till : f.others) {
      parts << till.shiftId + QStringLiteral(":") + (till.xCount ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return parts.join(QStringLiteral("|"));
  };
  return key(a) == key(b);
}

// --- What the screen shows ---

ZCloseController::Face ZCloseController::face() const {
  if (_figures) return Face::Steps;
  return _loadFailure ? Face::Failed : Face::Loading;
}

QString ZCloseController::title() const {
  if (_step != 1 || !_figures) return kTitle;
  return kTitle + QStringLiteral(" · Count ") + tillName(*_figures, _countedIndex);
}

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
    if (i > 0 && !check.online) {
      row.insert(QStringLiteral("counted"), cell(false, QStringLiteral("Close from back office")));
      row.insert(QStringLiteral("held"), QVariantMap{{QStringLiteral("dash"), true}, {QStringLiteral("text"), dash}});
      row.insert(QStringLiteral("sales"), QVariantMap{{QStringLiteral("dash"), true}, {QStringLiteral("text"), dash}});
    } else {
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

QString ZCloseController::failureNote() const {
  if (!_error || _finishFailed || _stopped) return QString();
  return *_error;
}

QString ZCloseController::finishFailure() const { return _error.value_or(kFinishFallback); }

QString ZCloseController::countKey() const {
  return QStringLiteral("close-count-%1-%2").arg(_countedIndex).arg(_countGeneration);
}

QString ZCloseController::countedText() const {
  return _countedIndex < _counts.size() ? formatPence(_counts.at(_countedIndex).totalPence) : formatPence(0);
}

QString ZCloseController::expectedText() const {
  return _figures ? formatPence(expectedOf(*_figures, _countedIndex)) : QString();
}

bool ZCloseController::canDoneCounting() const {
  return !_busy && _countedIndex < _counts.size() && _counts.at(_countedIndex).complete;
}

QString ZCloseController::checkAmount() const { return countedText(); }

QString ZCloseController::checkYesLabel() const {
  if (!_figures) return QStringLiteral("Yes");
  const QList<int> here = countedHere(*_figures);
  const qsizetype at = here.indexOf(_countedIndex);
  if (at < 0 || at + 1 >= here.size()) return QStringLiteral("Yes");
  return QStringLiteral("Yes, count ") + tillName(*_figures, here.at(at + 1));
}

// --- Counting ---

void ZCloseController::makeCounter() {
  if (_counter) _counter->deleteLater();
  if (!_figures) return;
  const auto till = _inputs.count.session->till();
  const QString code = till ? till->locale.currency : currency().code;
  const QString prefix =
      _countedIndex == 0 ? QStringLiteral("close-denom") : QStringLiteral("close-denom-%1").arg(_countedIndex);
  QMap<qint64, std::int64_t> amounts;
  const CountedCash& stored = _counts.at(_countedIndex);
  for (auto it = stored.counts.cbegin(); it != stored.counts.cend(); ++it) amounts.insert(it.key(), it.key() * it.value());
  _counter = new DenominationCounter(_figures->counting.denominations, code, prefix, amounts, this);
  const int index = _countedIndex;
  connect(_counter, &DenominationCounter::counted, this, [this, index](const CountedCash& count) {
    if (index < _counts.size()) _counts[index] = count;
    emit stateChanged();
  });
  // A count started afresh keeps what was keyed, also amounts that are not a
  // whole number of their denomination.
  if (index < _counts.size()) _counts[index] = _counter->count();
}

QCoro::Task<> ZCloseController::logZStarted() {
  if (_started) co_return;
  _started = true;
  const std::optional<Shift> shift = _figures ? std::optional<Shift>(_figures->shift) : std::nullopt;
  if (!shift) co_return;
  TillJournalEntry entry;
  entry.event = TillJournalEvent::zStarted;
  entry.shiftId = shift->id;
  entry.staffId = counterId();
  entry.occurredAt = tillNow();
  try {
    _inputs.count.session->journal(entry);
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("till journal z_started"));
  }
  emit stateChanged();
}

QCoro::Task<> ZCloseController::startCounting() {
  co_await logZStarted();
  if (!_figures) co_return;
  const QList<int> here = countedHere(*_figures);
  if (here.isEmpty()) co_return;
  _countedIndex = here.constFirst();
  _step = 1;
  makeCounter();
  emit stateChanged();
}

void ZCloseController::doneCounting() {
  if (_step != 1 || !canDoneCounting()) return;
  if (_counter) _counter->settle();
  _checking = true;
  emit stateChanged();
}

void ZCloseController::countCorrect() {
  if (!_checking) return;
  _checking = false;
  emit stateChanged();
  afterCountCheck(true);
}

void ZCloseController::countAgain() {
  if (!_checking) return;
  _checking = false;
  afterCountCheck(false);
}

QCoro::Task<> ZCloseController::afterCountCheck(bool yes) {
  if (!_figures) co_return;
  if (!yes) {
    ++_countGeneration;
    makeCounter();
    emit stateChanged();
    co_return;
  }
  const QList<int> here = countedHere(*_figures);
  const qsizetype at = here.indexOf(_countedIndex);
  if (at >= 0 && at + 1 < here.size()) {
    _countedIndex = here.at(at + 1);
    makeCounter();
    emit stateChanged();
    co_return;
  }
  QPointer<ZCloseController> self(this);
  _step = 2;
  emit stateChanged();
  co_await closeDay();
  if (!self) co_return;
  if (!_finishFailed && (_error || _stopped) && _step == 2) {
    _step = 1;
    emit stateChanged();
  }
}

QCoro::Task<> ZCloseController::endOfDay() {
  QPointer<ZCloseController> self(this);
  _step = 2;
  emit stateChanged();
  co_await closeDay();
  if (!self) co_return;
  if (!_busy && _step == 2 && !_finishFailed && !_closed) {
    _step = 0;
    emit stateChanged();
  }
}

void ZCloseController::afterFailedClose() {
  if (!_figures) return;
  const bool counted = !countedHere(*_figures).isEmpty();
  _step = counted ? 1 : 0;
  if (counted && _countedIndex >= 0) makeCounter();
  emit stateChanged();
}

// --- The close ---

QCoro::Task<> ZCloseController::closeDay() {
  QPointer<ZCloseController> self(this);
  if (_busy || _closed || !_figures) co_return;
  const ZFigures f = *_figures;
  ShiftRepository& shifts = *_inputs.count.shifts;
  const std::optional<Shift> shift = co_await openShift();
  if (!self) co_return;
  if (!shift) co_return;

  if (!_confirmed) {
    const bool askCloud = !_started && (f.ownXCount || (!f.settings.xEndCount && f.ownXDone));
    if (askCloud) {
      const bool missing = co_await boundedStep(QStringLiteral("x report check (cloud)"),
                                                shifts.cloudSaysXMissing(*shift), false, 3s);
      if (!self) co_return;
      if (missing) {
        _xMissingInCloud = true;
        _step = 0;
        emit stateChanged();
        co_return;
      }
    }
    bool yes = false;
    try {
      yes = co_await _inputs.steps->closeQuestion(QStringLiteral("Do you want to perform end of day?"));
    } catch (...) {
      if (!self) co_return;
      _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"));
      emit stateChanged();
      co_return;
    }
    if (!self) co_return;
    if (!yes) {
      const QList<int> here = countedHere(f);
      if (!here.isEmpty()) {
        _step = 1;
        _countedIndex = here.constLast();
        ++_countGeneration;
        makeCounter();
      }
      emit stateChanged();
      co_return;
    }
    _confirmed = true;
  }
  if (!_started) co_await logZStarted();
  if (!self) co_return;
  setBusy(true);
  _error.reset();
  _finishFailed = false;
  emit stateChanged();

  QStringList closedShifts{shift->id};
  if (!f.others.isEmpty() && !_storeZClosed) {
    std::exception_ptr refused;
    try {
      QList<StoreZClose> tills;
      for (int i = 1; i <= f.others.size(); ++i) {
        StoreZClose close;
        close.shiftId = otherOf(f, i).shiftId;
        close.countedCashPence = countedOf(f, i);
        close.cashCount = countsOf(f, i);
        close.floatLeftPence = floatLeftOf(f, i);
        tills << close;
      }
      const StoreZCloseAnswer answer =
          co_await shifts.closeStoreZ(closeApprovedBy(), tillNow(), counterId(), tills, shift->id);
      if (!self) co_return;
      _storeZClosed = answer;
    } catch (...) {
      refused = std::current_exception();
    }
    if (!self) co_return;
    if (refused) {
      co_await storeZRefused(refused);
      co_return;
    }
  }
  if (_storeZClosed) {
    for (const QString& id : _storeZClosed->closed) {
      if (!closedShifts.contains(id)) closedShifts << id;
    }
  }
  const bool wholeShop = closedShifts.size() > 1;

  // Once the report is being built the close runs to its end, even when the
  // screen has gone: what it needs is held here, not in the screen.
  const std::shared_ptr<ShiftReadSources> reports = _inputs.reports;
  const std::shared_ptr<DeviceLog> deviceLog = _inputs.deviceLog;
  const std::shared_ptr<ZCloseSteps> steps = _inputs.steps;
  const std::shared_ptr<CountScreenSession> session = _inputs.count.session;
  const QString closedBy = counterId();
  const std::optional<QString> approvedBy = closeApprovedBy();
  std::optional<PrintedShiftReport> report = _report;
  const bool shiftWasClosed = _shiftClosed;
  try {
    if (!report) {
      ShiftReadRequest request;
      request.staffId = closedBy;
      request.shiftId = shift->id;
      request.zNumber = f.zNumber;
      request.approvedById = approvedBy;
      request.shiftOpenedAt = shift->openedAt;
      if (!wholeShop) {
        request.countedPence = countedOf(f, 0);
        request.count = countsOf(f, 0);
        request.tillCash = {cashOf(f, 0)};
      } else {
        for (int i = 0; i <= f.others.size(); ++i) request.tillCash << cashOf(f, i);
      }
      ShiftReadBuilder builder(*reports, deviceLog.get(), session->till(), f.settings);
      const ShiftTotals figures = wholeShop ? f.shopTotals : f.own;
      const PrintedShiftReport built = co_await builder.build(figures, std::move(request));
      report = built;
      if (self) _report = built;
    }
    if (!shiftWasClosed) {
      QStringList earlier = co_await shifts.earlierShiftIds(*shift);
      for (const StoreZTill& other : f.others) {
        if (!closedShifts.contains(other.shiftId)) continue;
        for (const QString& id : other.earlierShiftIds) {
          if (!earlier.contains(id)) earlier << id;
        }
      }
      ZClose close;
      close.approvedBy = approvedBy;
      close.closedBy = closedBy;
      close.countedCashPence = countedOf(f, 0);
      close.count = countsOf(f, 0);
      close.earlierShiftIds = earlier;
      close.expectedCashPence = f.own.expectedCashPence();
      close.floatLeftPence = floatLeftOf(f, 0);
      close.storeZShiftIds = closedShifts;
      close.zNumber = f.zNumber;
      close.report = *report;
      co_await shifts.closeShift(*shift, close);
      if (self) _shiftClosed = true;
      session->writeQueued();
      steps->sendNow();
    }
    if (!self) co_return;
    if (!_printed) {
      _printed = true;
      if (f.settings.zPrint) {
        QQuickItem* over = qobject_cast<QQuickItem*>(parent());
        co_await printBuiltShiftRead(over, *reports, *report);
        if (!self) co_return;
      }
    }
  } catch (...) {
    if (!self) co_return;
    _finishFailed = true;
    _error = describeError(std::current_exception(), std::nullopt, QStringLiteral("close till"), kFinishFallback);
  }
  if (!self) co_return;
  setBusy(false);
  if (!_finishFailed) {
    finish(true);
    co_return;
  }
  emit stateChanged();
}

QCoro::Task<> ZCloseController::storeZRefused(std::exception_ptr failure) {
  std::optional<QString> detail;
  std::optional<QString> reason;
  std::optional<int> status;
  try {
    std::rethrow_exception(failure);
  } catch (const ApiException& api) {
    reason = api.reason();
    status = api.status();
    QString details;
    if (api.details()) details = QString::fromStdString(api.details()->dump());
    detail = QStringLiteral("reason ") + reason.value_or(QStringLiteral("none")) + QStringLiteral(" · ") + details;
  } catch (...) {
  }
  logSyncError(QStringLiteral("store Z refused"), failure, std::nullopt, detail);
  setBusy(false);
  if (reason && kReloadReasons.contains(*reason)) {
    _error.reset();
    _step = 0;
    emit stateChanged();
    co_await reloadTask();
    co_return;
  }
  const bool forGood = status && *status >= 400 && *status <= 499 && *status != 401 && *status != 408 && *status != 429;
  if (forGood) {
    _stopped = true;
    _error.reset();
  } else {
    _storeZFailed = true;
    _error = describeError(failure, std::nullopt, QStringLiteral("close the other tills"));
  }
  emit stateChanged();
}

// --- The keys ---

void ZCloseController::runAction() {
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

void ZCloseController::tryAgain() {
  if (_busy) return;
  tryAgainTask();
}

QCoro::Task<> ZCloseController::tryAgainTask() {
  QPointer<ZCloseController> self(this);
  if (!_storeZFailed) {
    co_await reloadTask();
    co_return;
  }
  setBusy(true);
  _error.reset();
  emit stateChanged();
  const std::optional<ZFigures> before = _figures;
  bool loadedAgain = false;
  try {
    loadedAgain = co_await loadInto(true);
  } catch (...) {
    if (!self) co_return;
    _error = describeError(std::current_exception(), std::nullopt,
                           QStringLiteral("the checks before closing the day"));
  }
  if (!self) co_return;
  setBusy(false);
  if (!loadedAgain) {
    emit stateChanged();
    co_return;
  }
  const bool same = before && sameTills(*before, *_figures);
  if (!same) {
    _storeZFailed = false;
    _step = 0;
    emit stateChanged();
    co_return;
  }
  emit stateChanged();
  if (clear(*_figures)) co_await closeDay();
}

void ZCloseController::retryFinish() {
  if (_busy || !_finishFailed) return;
  retryFinishTask();
}

QCoro::Task<> ZCloseController::retryFinishTask() {
  QPointer<ZCloseController> self(this);
  co_await closeDay();
  if (!self) co_return;
  if (!_finishFailed && (_error || _stopped)) afterFailedClose();
}

QCoro::Task<> ZCloseController::heldSales() {
  QPointer<ZCloseController> self(this);
  if (!_figures) co_return;
  QList<QPair<QString, QString>> tills;
  const auto till = _inputs.count.session->till();
  if (till) tills.append({till->tillId, tillName(*_figures, 0)});
  for (int i = 1; i <= _figures->others.size(); ++i) tills.append({otherOf(*_figures, i).tillId, tillName(*_figures, i)});
  try {
    const int voided = co_await _inputs.steps->heldSalesAtZ(tills);
    if (!self) co_return;
    if (voided == 1) emit toast(QStringLiteral("Sale on hold voided"), ToastKind::success);
    if (voided > 1) emit toast(QString::number(voided) + QStringLiteral(" sales on hold voided"), ToastKind::success);
  } catch (...) {
    if (!self) co_return;
    emit toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("sales on hold at the Z")),
               ToastKind::error);
  }
  if (self) co_await reloadTask();
}

QCoro::Task<> ZCloseController::runXReport() {
  QPointer<ZCloseController> self(this);
  try {
    const bool done = co_await _inputs.steps->runX();
    if (!self) co_return;
    if (done) co_await reloadTask();
  } catch (...) {
    if (!self) co_return;
    emit toast(describeError(std::current_exception(), std::nullopt, QStringLiteral("X report")), ToastKind::error);
  }
}

void ZCloseController::sync() {
  if (_busy) return;
  salesNotSent();
}

QCoro::Task<> ZCloseController::salesNotSent() {
  QPointer<ZCloseController> self(this);
  try {
    co_await _inputs.steps->salesNotSent();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("show the sales not sent"));
  }
  if (self) co_await reloadTask();
}

void ZCloseController::close() {
  if (_busy) return;
  finish(false);
}

bool ZCloseController::leave() {
  if (_busy || _started) return false;
  finish(std::nullopt);
  return true;
}

void ZCloseController::setBusy(bool busy) {
  if (_busy == busy) return;
  _busy = busy;
  emit stateChanged();
}

void ZCloseController::finish(std::optional<bool> result) {
  if (_closed) return;
  _closed = true;
  _result = result;
  emit stateChanged();
  emit closed();
}

QCoro::Task<std::optional<bool>> showCloseTillDialog(QQuickItem* over, ZCloseInputs inputs, ZCloseWay way) {
  auto* controller = new ZCloseController(std::move(inputs), std::move(way));
  QPointer<ZCloseController> alive(controller);
  QPointer<QQuickItem> screen(over);
  QObject::connect(controller, &ZCloseController::toast, controller,
                   [screen](const QString& message, ToastKind kind) {
                     if (screen) showToast(screen.data(), message, kind);
                   });
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/Shift/presentation/ZCloseScreen.qml"), controller, "the Z close");
  if (alive && !alive->isClosed()) co_await qCoro(controller, &ZCloseController::closed);
  std::optional<bool> result;
  if (alive) result = alive->result();
  if (dialog) dialog->deleteLater();
  co_return result;
}
