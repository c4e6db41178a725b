/*
 * Shares the wastage mode through one value, _places.wastage: starting sets it with the approver's
 * id, stopping clears it, and recording reads the approver back from it. Starting needs an empty
 * basket, so goods of an ordinary sale are not carried into the mode.
 */
#include "features/sale_screen/session/wastage_actions.h"

#include "keelson/errors.h"

QCoro::Task<void> WastageActions::startWastage() {
  if (!_places.basket.empty()) {
    _refuse(QStringLiteral("Finish or hold the sale first"));
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("wastage"));
  if (_stopped(approver.has_value())) co_return;
  WastageMode mode;
  mode.approvedBy = approver->id;
  _places.wastage.set(mode);
  _refocus();
}

QCoro::Task<void> WastageActions::stopWastage() {
  if (!_places.basket.empty()) {
    const bool stop = co_await _with.wastage.confirmStop();
    if (_stopped(stop)) co_return;
    // Done before the mode is cleared, so that collected wastage does not stay in the basket as if
    // it were a sale. An empty basket skips the question as well.
    _places.basket.discardWastage();
  }
  _places.wastage.set(std::nullopt);
  _refocus();
}

QCoro::Task<void> WastageActions::recordWastage() {
  const std::optional<WastageMode> mode = _places.wastage.value();
  if (!mode || _places.basket.empty()) co_return;
  if (!_places.basket.basket()->wasteReady()) {
    _refuse(QStringLiteral("Choose a reason for every item."), ToastKind::error);
    co_return;
  }
  try {
    WastageSteps& steps = _with.wastage;
    auto record = [&steps](std::optional<QString> approvedBy, QList<WastageLine> lines, QString staffId) {
      return steps.record(std::move(approvedBy), std::move(lines), std::move(staffId));
    };
    const auto [lines, recordId] = co_await _places.basket.recordWastage(mode->approvedBy, record);
    _with.surroundings.changeQueued();
    // Cleared only after the awaited recording has succeeded: a failure there jumps to the catch
    // and leaves the mode on for another try.
    _places.wastage.set(std::nullopt);
    // Goods written off leave the sale screen's list: staff are told where they went.
    if (_mounted()) _toast(QStringLiteral("Wastage recorded"), ToastKind::success, true);
    if (_mounted() && _with.session.signedIn()) _with.wastage.slip(mode->approvedBy, lines, recordId);
  } catch (...) {
    _failed(QStringLiteral("record wastage"), QStringLiteral("Couldn\u2019t record the wastage. Try again."));
  }
  if (_mounted()) _refocus();
}
