/*
 * Carries out the cash movement and wastage steps over the screen now shown. Each step that shows
 * something first asks for that screen and, without one, answers none or false, or does nothing.
 * Cash steps turn a dialog's answer into a movement, which the caller can pass on to `cashSlip`.
 * For wastage, `record` must come before `slip`, because it keeps the stored record that the slip
 * is made from.
 */
#include "app/routes/cash_and_wastage_steps.h"

#include "app/routes/screen_controllers.h"
#include "app/session/day_end_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/receipt/presentation/printing/slip_dialog.h"
#include "features/sale_screen/presentation/actions/till_menu_controller.h"
#include "features/shift/data/safe_drop_check.h"
#include "features/shift/presentation/cash_movement_controller.h"
#include "features/shift/presentation/cash_reason_picker.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/platform/provider_container.h"

#include <utility>

// Returns none both when there is no screen and when the dialog ends without an answer, so the
// caller can't tell the two apart. The approver only opens the dialog; the movement's
// `approvedById` comes from the answer.
QCoro::Task<std::optional<RecordedMovement>> ScreenCashSteps::movementDialog(StaffMember approver,
                                                                             CashMovementType type,
                                                                             std::optional<std::int64_t> startPence,
                                                                             bool supplier) {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  CashMovementOpening opening;
  opening.type = type;
  opening.approverId = approver.id;
  opening.startPence = startPence;
  opening.supplier = supplier;
  // The dialog's inputs point into these session values: they are held until it answers.
  auto shifts = _place.container().read(shiftRepositoryProvider);
  auto reasons = _place.container().read(shiftReasonListsProvider);
  auto showing = showCashMovementDialog(item, countScreenInputsOf(_place.container()), opening);
  const std::optional<CashMovementAnswer> answer = co_await std::move(showing);
  if (!answer) co_return std::nullopt;
  RecordedMovement movement;
  movement.amountPence = answer->amountPence;
  movement.approvedById = answer->approvedById;
  movement.reason = answer->reason;
  movement.slipNumber = answer->slipNumber;
  movement.staffId = answer->staffId;
  movement.supplier = answer->supplier;
  co_return movement;
}

QCoro::Task<std::optional<CashReasonAnswer>> ScreenCashSteps::cashReason(std::int64_t amountPence,
                                                                         CashMovementType type) {
  QQuickItem* item = _place.over();
  if (!item) co_return std::nullopt;
  // Held in a local so that the lists outlive the wait for the dialog that is given them.
  auto reasons = _place.container().read(shiftReasonListsProvider);
  co_return co_await showCashReasonDialog(item, *reasons, amountPence, type);
}

void ScreenCashSteps::cashSlip(CashMovementType type, RecordedMovement movement, bool printNow) {
  QQuickItem* item = _place.over();
  if (!item) return;
  auto receipts = _place.container().read(receiptPrintingProvider);
  // A supplier's slip prints at once; the others follow the shop's slip setting.
  auto slip = printNow ? printCashSlip(item, receipts, movement.amountPence, movement.approvedById, movement.slipNumber,
                                       movement.reason, movement.staffId, labelOf(type))
                       : showCashSlip(item, receipts, movement.amountPence, movement.approvedById, movement.slipNumber,
                                      movement.reason, movement.staffId, labelOf(type));
  // Not awaited: the caller carries on while the slip is shown or printed.
  QCoro::connect(std::move(slip), item, [] {});
}

// Cash moved from the screen: the drawer is weighed against the limit again.
void ScreenCashSteps::cashMoved() { _place.container().read(safeDropTickProvider)->bump(); }

// With no screen to ask on, the answer is false, so the stop counts as not confirmed.
QCoro::Task<bool> ScreenWastageSteps::confirmStop() {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  co_return co_await askStopWastage(item);
}

// Stores the wastage, then keeps the result for `slip`. Only the latest record is kept: a second
// recording replaces the first, whose slip can then no longer be shown.
QCoro::Task<QString> ScreenWastageSteps::record(std::optional<QString> approvedBy, QList<WastageLine> lines,
                                                QString staffId) {
  auto stock = _place.container().read(stockRepositoryProvider);
  // Copied first, because `staffId` is moved into the call below and is needed again for the slip.
  const QString by = staffId;
  WastageRecord recorded = co_await stock->recordWastage(std::move(approvedBy), std::move(lines), std::move(staffId));
  // Read before `recorded` is moved into the member.
  const QString id = recorded.id;
  _recorded = std::move(recorded);
  _recordedBy = by;
  co_return id;
}

// Shows the slip of the record that `record` last stored, and only if `recordId` matches it.
void ScreenWastageSteps::slip(QString approvedBy, QList<WastageLine> lines, QString recordId) {
  QQuickItem* item = _place.over();
  if (!item || !_recorded || _recorded->id != recordId) return;
  // Taking the record out leaves none behind, so a second call with the same id shows nothing. A
  // call that returned above for want of a screen has not used it up, and can be repeated.
  const WastageRecord recorded = *std::exchange(_recorded, std::nullopt);
  WastageSlipRecord record;
  record.id = recorded.id;
  record.number = static_cast<int>(recorded.number);
  record.slipNumber = recorded.slipNumber.value_or(QString());
  record.at = recorded.occurredAt;
  record.lines = recorded.lines;
  auto receipts = _place.container().read(receiptPrintingProvider);
  // The line count comes from the caller's `lines`, while the lines on the slip are those of the
  // stored record.
  auto shown = showWastageSlip(item, std::move(receipts), std::move(approvedBy), static_cast<int>(lines.size()),
                               std::move(record), recorded.withCosts, _recordedBy);
  QCoro::connect(std::move(shown), item, [] {});
}
