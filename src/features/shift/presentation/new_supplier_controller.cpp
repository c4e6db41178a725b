/*
 * Holds the name being typed and runs one add at a time against the shift records. add() starts
 * runAdd(), which keeps its outcome in local variables until it knows the dialog still exists. A
 * success ends in finish() with the supplier, a failure leaves the dialog open with its message,
 * and dismiss() finishes without an answer.
 */
#include "features/shift/presentation/new_supplier_controller.h"

#include <QPointer>

#include <utility>

#include "features/shift/data/shift_repository.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "keelson/errors.h"

namespace {
constexpr int kMostNameLength = 120;
}  // namespace

NewSupplierController::NewSupplierController(ShiftRepository& shifts, std::shared_ptr<CountScreenSession> session,
                                             std::optional<QString> approverId, const QString& startName,
                                             QString staffId, QObject* parent)
    : QObject(parent),
      _shifts(shifts),
      _session(std::move(session)),
      _approverId(std::move(approverId)),
      _staffId(std::move(staffId)),
      _name(startName.trimmed().left(kMostNameLength)) {}

QString NewSupplierController::addLabel() const {
  return _adding ? QString::fromUtf8("Adding\u2026") : QStringLiteral("Add supplier");
}

void NewSupplierController::setName(const QString& name) {
  // The cut comes before the comparison, so a 121st character added at the end changes nothing and
  // emits nothing.
  const QString kept = name.left(kMostNameLength);
  if (kept == _name) return;
  _name = kept;
  emit nameChanged();
  // canAdd depends on the name but notifies through stateChanged.
  emit stateChanged();
}

void NewSupplierController::add() {
  QCoro::connect(reportingFailures(runAdd(), QStringLiteral("new supplier")), this, [] {});
}

// Held while the add runs: a supplier made after the dialog went would be
// made but never chosen.
void NewSupplierController::dismiss() {
  if (_adding) return;
  finish(std::nullopt);
}

QCoro::Task<> NewSupplierController::runAdd() {
  if (!canAdd() || _closed) co_return;
  QPointer<NewSupplierController> self(this);
  _adding = true;
  _failure.clear();
  emit stateChanged();
  // The session is held here: the write is queued even when the dialog went meanwhile.
  const std::shared_ptr<CountScreenSession> session = _session;
  std::optional<TillSupplier> added;
  QString failure;
  try {
    added = co_await _shifts.addSupplier(_approverId, _name, _staffId);
  } catch (...) {
    // Kept in a local, because this object may be gone once the await returns.
    failure = describeError(std::current_exception(), std::nullopt, QStringLiteral("new supplier"));
  }
  // This must stay ahead of the self check, or a supplier added after the dialog went would never
  // be announced as queued.
  if (added) session->writeQueued();
  if (!self) co_return;
  _adding = false;
  _failure = failure;
  emit stateChanged();
  if (added) finish(std::move(added));
}

void NewSupplierController::finish(std::optional<TillSupplier> answer) {
  if (_closed) return;
  _closed = true;
  // The answer is stored before closed is emitted, so a listener can read it straight away.
  _answer = std::move(answer);
  emit closed();
}
