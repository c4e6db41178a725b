// The Z close's count: the tills counted here, one after the other, each
// with its count check, until the last leads into the close.
#include "features/shift/presentation/z_close_controller.h"

#include "keelson/errors.h"
#include "keelson/format/money.h"

// --- What the count shows ---

QString ZCloseController::countKey() const {
  // Changes with the till and also with the generation, so counting the same till again gives a
  // new key: till 2 goes from close-count-2-3 to close-count-2-4.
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
  // The next till is found by place in the list, not by adding one to the index: with {0, 2} and
  // till 0 just counted, the label names till 2. The last till, or one not in the list, gives a
  // plain "Yes".
  const qsizetype at = here.indexOf(_countedIndex);
  if (at < 0 || at + 1 >= here.size()) return QStringLiteral("Yes");
  return QStringLiteral("Yes, count ") + tillName(*_figures, here.at(at + 1));
}

// --- Counting ---

void ZCloseController::makeCounter() {
  // Deleted through the event loop rather than at once, so a counter whose own signal is still
  // being handled stays valid until that handler returns.
  if (_counter) _counter->deleteLater();
  if (!_figures) return;
  const auto till = _inputs.count.session->till();
  const QString code = till ? till->locale.currency : currency().code;
  const QString prefix =
      _countedIndex == 0 ? QStringLiteral("close-denom") : QStringLiteral("close-denom-%1").arg(_countedIndex);
  // The counter is seeded with amounts, not pieces: 3 counted of denomination 500 go in as 1500.
  QMap<qint64, std::int64_t> amounts;
  const CountedCash& stored = _counts.at(_countedIndex);
  for (auto it = stored.counts.cbegin(); it != stored.counts.cend(); ++it) amounts.insert(it.key(), it.key() * it.value());
  _counter = new DenominationCounter(_figures->counting.denominations, code, prefix, amounts, this);
  // Captured by value, so a late signal from a replaced counter is still stored under its own till
  // after _countedIndex has moved on.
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
  // Runs once, whether or not the journal entry could be written: a failure there is reported and
  // the Z goes on. closeDay also reads _started and no longer asks the cloud about the X report
  // once it is set.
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
  // Cleared before the next step starts, so a second tap on either answer does nothing.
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
    // The till stays the same here, so only the generation can change countKey.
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
  // closeDay may already have chosen another step, such as the checks for a missing X report. Only
  // a close that stopped with an error while still on step 2 returns to the count; a failed finish
  // stays on step 2 for retryFinish.
  if (!_finishFailed && (_error || _stopped) && _step == 2) {
    _step = 1;
    emit stateChanged();
  }
}
