// The Z close's checks: each till's row, the rules over the loaded figures
// that decide what blocks the close, and the actions the checks offer.
#include "features/shift/presentation/z_close_controller.h"

#include "features/shift/presentation/z_close_shared.h"
#include "keelson/errors.h"

using zclose_shared::otherOf;

namespace {

const QString kOffline = QStringLiteral("This till isn’t connected. Close the day from the back office.");
const QString kBackOfficeSuffix = QStringLiteral(" isn’t connected. Close the day from the back office.");
const QString kUnsentSuffix = QStringLiteral(" has sales waiting to send. Close the day from the back office.");
const QString kXFirstSuffix = QStringLiteral(" has to run its X report first.");

// A name made only of spaces counts as blank, so a till numbered 3 with such a name shows as "Till
// 3".
QString trimmedOr(const QString& name, int number) {
  const QString shown = name.trimmed();
  return shown.isEmpty() ? QStringLiteral("Till ") + QString::number(number) : shown;
}

}  // namespace

// --- The rules over the figures ---

ZTillCheck ZCloseController::checks(const ZFigures& f, int index) const {
  ZTillCheck check;
  // Only this till's row fills card and refused. For other tills card stays unset and refused
  // stays 0, so clear() cannot hold a card payment against them and rows() never shows "not
  // accepted" for them.
  if (index == 0) {
    check.card = !f.cardOpen;
    check.held = f.own.heldCount;
    check.online = true;
    check.refused = f.own.uploadErrorCount;
    check.unsent = f.own.unsentCount;
    // The order of these cases decides the answer. Without xSignOut the check passes outright. A
    // usable X count passes next. With xEndCount set and no usable count the check fails, even
    // when ownXDone is true; without it a finished X is enough. _xMissingInCloud turns both
    // passing X cases into a failure.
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

// Index 0 is this till and the others start at 1, so the loop includes others.size(): with two
// other tills the indexes are 0, 1 and 2. The result stays in that order, which actionLabel() and
// position() rely on.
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

// Narrower than countedHere(): a till without an X count is left out here when xSignOut is on,
// because its row then has to say whether the X was run.
bool ZCloseController::countsAtZ(const ZFigures& f, int index) const {
  return !f.settings.xSignOut && !usesX(f, index);
}

// Gives words only for another till that is online and still owes its X. This till gets none,
// since action() offers it the X report directly.
std::optional<QString> ZCloseController::tillToDo(const ZFigures& f, int index) const {
  if (index == 0) return std::nullopt;
  const StoreZTill& till = otherOf(f, index);
  if (till.online && !till.xDone && f.settings.xSignOut) return tillName(f, index) + kXFirstSuffix;
  return std::nullopt;
}

// An X count wins over anything typed in at the Z. Without one, the typed count at the same index
// is used, and an index past the end of _counts gives 0.
std::int64_t ZCloseController::countedOf(const ZFigures& f, int index) const {
  if (usesX(f, index)) return index == 0 ? f.ownXCount->countedPence : otherOf(f, index).xCount->countedPence;
  return index < _counts.size() ? _counts.at(index).totalPence : 0;
}

// For other tills the figure kept by shift id wins over the one in f; loadInto() refills that map
// on every successful load. Where it has no entry, the day's expected cash is used, or the shift's
// when the till has no day figure.
std::int64_t ZCloseController::expectedOf(const ZFigures& f, int index) const {
  if (index == 0) return f.own.expectedCashPence();
  const StoreZTill& till = otherOf(f, index);
  return _expectedByShift.value(till.shiftId, till.dayExpectedCashPence.value_or(till.expectedCashPence));
}

// With an X count the whole counted amount stays as the float. Otherwise it is the till's float,
// or 10,000 pence when none is set, capped at what was counted: a count of 7,500 leaves 7,500, and
// a count of 25,000 leaves 10,000.
std::int64_t ZCloseController::floatLeftOf(const ZFigures& f, int index) const {
  const std::int64_t counted = countedOf(f, index);
  if (usesX(f, index)) return counted;
  const std::optional<std::int64_t> tillFloat = index == 0 ? f.ownFloat : otherOf(f, index).tillFloatPence;
  return std::min(tillFloat.value_or(10'000), counted);
}

// None means there is no breakdown typed in here, either because the X count stands in for it or
// because _counts has no entry for the till.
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

// Without a till in the session this till is shown as "Till 1", so the name is never empty.
QString ZCloseController::tillName(const ZFigures& f, int index) const {
  if (index == 0) {
    const auto till = _inputs.count.session->till();
    return trimmedOr(till ? till->tillName : QString(), till ? till->tillNumber : 1);
  }
  const StoreZTill& till = otherOf(f, index);
  return trimmedOr(till.name, till.number);
}

// The first source that applies wins. Offline with other tills gives a single line, then the
// blockers listed in the status replace the local rules, and only without those is each till
// judged here. With xSignOut on, an online till 2 that has not run its X gives "Till 2 has to run
// its X report first."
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

// Leaves out what the rows already say: the x_not_run blockers and, under the local rules, every
// online till. clear() must keep using blockers(), because an empty list here does not mean that
// nothing blocks.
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
    // card is optional, and an unset value is not equal to false, so only a till whose card check
    // really failed stops here. Writing !check.card instead would block on every other till.
    if (!check.x || check.held > 0 || check.card == false) return false;
  }
  return true;
}

// Typed counts are matched to tills by index, so they can be carried over only if the shifts,
// their order and who has an X count are unchanged. One other till without an X count gives a key
// such as "true|s1:false"; a new shift id or a new X count changes it.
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

// --- The checks' actions ---

QCoro::Task<> ZCloseController::heldSales() {
  // The controller can be destroyed while the coroutine waits, so self is tested after each wait
  // before any member is touched.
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
  // Reloads after a failure too, so the checks show the holds as they now stand.
  if (self) co_await reloadTask();
}

QCoro::Task<> ZCloseController::runXReport() {
  QPointer<ZCloseController> self(this);
  try {
    const bool done = co_await _inputs.steps->runX();
    if (!self) co_return;
    // An X that was not finished leaves the figures alone; only a finished one needs a fresh load.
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
    // A failure here is reported without a toast, and the figures are reloaded all the same.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("show the sales not sent"));
  }
  if (self) co_await reloadTask();
}
