/*
 * Runs the change of cashier from reading how the shop counts cash, through counting the drawer,
 * to recording the hand-over. The constructor starts the load; once it succeeds a
 * DenominationCounter feeds _count, and a complete count lets runHandOver record it against the
 * expected cash. What the dialog shows is derived from _counter, _count, _busy and the two failure
 * texts, so a change to them is followed by stateChanged. Each ending goes through finish, which
 * releases the coroutine in showChangeCashierDialog.
 */
#include "features/shift/presentation/change_cashier_controller.h"

#include <QQuickItem>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/shift/data/shift_repository.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

ChangeCashierController::ChangeCashierController(CountScreenInputs inputs, QObject* parent)
    : QObject(parent), _inputs(std::move(inputs)) {
  loadCounting();
}

QString ChangeCashierController::place() const {
  const auto till = _inputs.session->till();
  QStringList parts;
  if (till) parts.append(till->site.name);
  parts.append(QString::fromUtf8("Till ") + (till ? QString::number(till->tillNumber) : QString()));
  parts.append(QString::fromUtf8("Shift change"));
  parts.append(QString::fromUtf8("Count the till"));
  return parts.join(QString::fromUtf8(" - "));
}

bool ChangeCashierController::inTraining() const {
  const auto till = _inputs.session->till();
  return till && till->training;
}

ChangeCashierController::Face ChangeCashierController::face() const {
  // A counter outranks a failure; with neither, the load is still running.
  if (_counter) return Face::Counting;
  return _loadFailure ? Face::Failed : Face::Loading;
}

QCoro::Task<> ChangeCashierController::loadCounting() {
  // The dialog can be gone before an awaited call returns, so self is checked after each one
  // before a member is touched.
  QPointer<ChangeCashierController> self(this);
  const auto till = _inputs.session->till();
  const QString code = till ? till->locale.currency : currency().code;
  try {
    const CashCounting counting = co_await _inputs.shifts->cashCounting();
    if (!self) co_return;
    _counter = new DenominationCounter(counting.denominations, code, QString::fromUtf8("handover-denom"), {}, this);
    connect(_counter, &DenominationCounter::counted, this, [this](const CountedCash& count) {
      _count = count;
      emit stateChanged();
    });
    // The connection was made after the counter was built, so its starting count has to be read
    // once by hand.
    _count = _counter->count();
  } catch (...) {
    if (!self) co_return;
    _loadFailure = describeError(std::current_exception(), std::nullopt, QString::fromUtf8("shift change"),
                                 QString::fromUtf8("Couldn’t get the till’s figures. Try again."));
  }
  emit stateChanged();
}

void ChangeCashierController::tryAgain() {
  // Clearing the failure also makes a second tap stop here, so two loads never run side by side.
  if (!_loadFailure) return;
  _loadFailure.reset();
  emit stateChanged();
  loadCounting();
}

void ChangeCashierController::handOver() { runHandOver(); }

QCoro::Task<> ChangeCashierController::runHandOver() {
  QPointer<ChangeCashierController> self(this);
  const auto shift = _inputs.currentShift ? _inputs.currentShift->value() : std::nullopt;
  const auto staff = _inputs.session->signedInStaffId();
  // canHandOver is false while busy, so a second tap during a save records nothing.
  if (!shift || !staff || !canHandOver()) co_return;
  if (_shiftClosedElsewhere) {
    // The count is already on record from the refused try: say so again
    // rather than keep it twice.
    _failure = ShiftClosedElsewhereException().message();
    emit stateChanged();
    co_return;
  }
  // A copy, because the counter can still change _count while the totals are being read; the row
  // gets the count as it stood at the tap.
  const CountedCash count = _count;
  _busy = true;
  _failure.reset();
  emit stateChanged();
  try {
    TotalsOptions day;
    day.day = true;
    const ShiftTotals totals = co_await _inputs.shifts->totals(*shift, day);
    if (!self) co_return;
    HandoverOptions options;
    options.countedPence = count.totalPence;
    options.counts = count.counts;
    options.kind = HandoverKind::handover;
    co_await _inputs.shifts->recordHandover(*shift, totals.expectedCashPence(), *staff, options);
    if (!self) co_return;
    _inputs.session->writeQueued();
    // Cleared before finish, whose stateChanged then already shows the save as over.
    _busy = false;
    finish(true);
    co_return;
  } catch (const ShiftClosedElsewhereException& refused) {
    if (!self) co_return;
    _shiftClosedElsewhere = true;
    _failure = refused.message();
  } catch (...) {
    if (!self) co_return;
    _failure = describeError(std::current_exception(), std::nullopt, QString::fromUtf8("shift change"));
  }
  _busy = false;
  emit stateChanged();
}

void ChangeCashierController::notNow() {
  // Closing in the middle of a save would answer false for a hand-over that may still be recorded.
  if (!_busy) finish(false);
}

void ChangeCashierController::back() {
  if (!_busy) finish(std::nullopt);
}

void ChangeCashierController::finish(std::optional<bool> result) {
  // The first result stands. It is set before closed is emitted because the waiting coroutine
  // reads it on that signal.
  if (_closed) return;
  _closed = true;
  _result = result;
  emit stateChanged();
  emit closed();
}

QCoro::Task<std::optional<bool>> showChangeCashierDialog(QQuickItem* over, CountScreenInputs inputs) {
  auto* controller = new ChangeCashierController(std::move(inputs));
  QPointer<ChangeCashierController> alive(controller);
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QString::fromUtf8("Vantrel/Shift/presentation/ChangeCashierDialog.qml"), controller,
                     "the change of cashier");
  co_await qCoro(controller, &ChangeCashierController::closed);
  const std::optional<bool> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
