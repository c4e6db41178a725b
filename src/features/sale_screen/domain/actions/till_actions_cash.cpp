// Cash moving outside a sale (paid in and out, safe drops, float top-ups),
// paid-in and paid-out keys that put a cash line on the sale, and wastage mode.
#include <utility>

#include "features/sale_screen/domain/actions/first_answer.h"
#include "features/sale_screen/domain/actions/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

// This is £9,999.99. cashLineKey compares with >, so 999,999 pence still passes and 1,000,000 is
// turned away.
constexpr std::int64_t kMostKeyedPence = 999'999;

// Gives the name handed to _approve for each type. These are camel-case names, unlike the
// hyphenated ids in switchableId, and the two sets are not interchangeable.
QString approvalOf(CashMovementType type) {
  switch (type) {
    case CashMovementType::paidIn:
      return QStringLiteral("paidIn");
    case CashMovementType::paidOut:
      return QStringLiteral("paidOut");
    case CashMovementType::safeDrop:
      return QStringLiteral("safeDrop");
    case CashMovementType::floatTopUp:
      return QStringLiteral("floatTopUp");
    case CashMovementType::noSale:
      return QStringLiteral("noSale");
  }
  return {};
}

// The menu id that settings may switch off; safe drops and top-ups are never hidden here.
std::optional<QString> switchableId(CashMovementType type) {
  // Both ids must match what switchedOffIds puts in its set, because cash and cashLineKey look
  // them up there. A type without an id skips that check.
  if (type == CashMovementType::paidIn) return QStringLiteral("paid-in");
  if (type == CashMovementType::paidOut) return QStringLiteral("paid-out");
  return std::nullopt;
}

}  // namespace

// Tells cashLineKey whether a paid out may join a sale that already holds goods. An empty basket
// gives false, and so does a single paid-in line among the cash lines; with goods and no cash
// lines yet the answer is true.
bool TillActions::paidOutBeside() const {
  if (_places.basket.empty() || _places.wastage.value() || _paying || _tendersTaken()) return false;
  if (_session.paymentSaving && _session.paymentSaving()) return false;
  for (const CashLine& line : _places.cashLines.lines()) {
    if (line.type != CashMovementType::paidOut) return false;
  }
  return true;
}

// Runs a movement through the dialog: settings first, then approval, then the dialog with no
// amount given, then afterCash. Only a paid out is held back by refuseWhileSelling here.
QCoro::Task<void> TillActions::cash(CashMovementType type) {
  const bool training = _session.training && _session.training();
  const std::optional<QString> id = switchableId(type);
  if (id && switchedOffIds(_settings(), training).contains(*id)) co_return;
  if (type == CashMovementType::paidOut && refuseWhileSelling()) co_return;
  const std::optional<StaffMember> approver = co_await _approve(approvalOf(type));
  // The screen may have gone during any wait, so _mounted() is asked again after each one before a
  // signal is emitted.
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  const std::optional<RecordedMovement> recorded = co_await _asks.cashMovement(*approver, type, std::nullopt, false);
  // There is no _mounted() check before this call: the cash is already recorded, so the drawer
  // must open and cashMoved must run even if the screen has closed. afterCash makes its own
  // checks.
  if (recorded) co_await afterCash(type, *recorded);
  if (_mounted()) emit refocus();
}

// The drawer comes first because its result picks both the words and the kind of the toast. The
// movement is taken by value, so the coroutine keeps its own copy while it waits.
QCoro::Task<void> TillActions::afterCash(CashMovementType type, RecordedMovement movement) {
  const bool opened = co_await _asks.openDrawer();
  if (_mounted()) {
    emit toast(afterCashMessage(type, movement.amountPence, movement.supplier, opened),
               opened ? ToastKind::success : ToastKind::warning);
  }
  _asks.cashMoved();
  if (_mounted()) _asks.cashSlip(type, movement, movement.supplier.has_value());
}

// Finds the reason for a key that carries a reason key. No match and a failed read both come back
// as nullopt, so cashLineKey answers them with the same toast; a failure is reported as well. The
// strings are taken by value because they are read after the wait.
QCoro::Task<std::optional<CashReasonAnswer>> TillActions::_keyReason(CashMovementType type, QString reasonKey,
                                                                     std::optional<QString> keyLabel) {
  try {
    auto shifts = _places.shifts;
    const ReasonKind kind = type == CashMovementType::paidOut ? ReasonKind::paidOut : ReasonKind::paidIn;
    auto watchReasons = [shifts, kind](auto onList, auto onError) {
      return shifts->watchReasons(kind, onList, onError);
    };
    const QList<CashReason> reasons = co_await firstAnswer<QList<CashReason>>(watchReasons, Millis(2000));
    const std::optional<CashReason> found = keyReason(reasons, reasonKey, keyLabel);
    if (!found) co_return std::nullopt;
    CashReasonAnswer answer;
    answer.name = found->name;
    answer.reasonId = found->id;
    co_return answer;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("a key\u2019s reason"));
    co_return std::nullopt;
  }
}

// Puts a cash line on the sale from the amount in the product box. The amount is read before
// approval and reason are asked for, so later changes to the box do not alter it. The line is only
// kept here; completeCashLine records it. The exception is an answer that is empty or names a
// supplier, which goes through the cash movement dialog at once.
QCoro::Task<void> TillActions::cashLineKey(CashMovementType type, std::optional<QString> keyLabel,
                                           std::optional<QString> reasonKey) {
  const bool training = _session.training && _session.training();
  const std::optional<QString> id = switchableId(type);
  if (id && switchedOffIds(_settings(), training).contains(*id)) co_return;
  // A paid in never counts as beside, so it must always get past refuseWhileSelling.
  const bool beside = type == CashMovementType::paidOut && paidOutBeside();
  if (!beside && refuseWhileSelling()) co_return;

  auto clearBox = [this] {
    if (_session.clearProductBox) _session.clearProductBox();
  };
  const QString typed = (_session.productBox ? _session.productBox() : QString()).trimmed();
  const QString label = keyLabel && !keyLabel->isEmpty() ? *keyLabel : labelOf(type);
  const std::optional<std::int64_t> amount = keyedCashPence(typed);
  // Text that cannot be read and a plain "0" end the same way: the box is emptied and staff are
  // asked to key the amount.
  if (!amount || *amount <= 0) {
    if (!typed.isEmpty()) clearBox();
    emit toast(QStringLiteral("Key the amount, then tap ") + label + QStringLiteral("."), ToastKind::warning);
    emit refocus();
    co_return;
  }
  if (*amount > kMostKeyedPence) {
    clearBox();
    emit toast(QStringLiteral("The most you can key is ") + formatPence(kMostKeyedPence) + QStringLiteral("."),
               ToastKind::warning);
    emit refocus();
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(approvalOf(type));
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }

  // A paid out needs a reason whatever the settings say. A paid in without a reason key, where the
  // setting does not ask for one, skips both branches below and its line carries no reason.
  const bool needsReason = type == CashMovementType::paidOut || _settings().paidInNeedsReason();
  std::optional<CashReasonAnswer> answer;
  if (!reasonKey && needsReason) {
    answer = co_await _asks.cashReason(*amount, type);
    // Leaving the reason unanswered keeps the keyed amount in the box, as clearBox has not run
    // yet.
    if (!answer || !_mounted()) {
      if (_mounted()) emit refocus();
      co_return;
    }
    if (answer->empty() || answer->supplier) {
      // Recorded at once through the cash movement dialog rather than kept as a line.
      clearBox();
      // With goods on the sale nothing is recorded at once. refuseWhileSelling is called for its
      // effect and its result is not used.
      if (beside) {
        refuseWhileSelling();
        co_return;
      }
      const std::optional<RecordedMovement> recorded =
          co_await _asks.cashMovement(*approver, type, *amount, answer->supplier);
      if (recorded) co_await afterCash(type, *recorded);
      if (_mounted()) emit refocus();
      co_return;
    }
  } else if (reasonKey) {
    answer = co_await _keyReason(type, *reasonKey, keyLabel);
    if (!_mounted()) co_return;
    if (!answer) {
      clearBox();
      emit toast(label + QStringLiteral(" isn\u2019t set up for this shop."), ToastKind::warning);
      emit refocus();
      co_return;
    }
  }

  clearBox();
  _places.cashLineSelected.set(std::nullopt);
  CashLine line;
  line.type = type;
  line.amountPence = *amount;
  line.approvedById = approver->id;
  if (answer) {
    line.reasonId = answer->reasonId;
    line.categoryId = answer->categoryId;
    // An empty name is stored as no reason rather than as an empty text.
    line.reason = answer->name.isEmpty() ? std::nullopt : std::optional<QString>(answer->name);
  }
  _places.cashLines.add(line);
  emit refocus();
}

// Records the kept cash line against the open shift and the signed-in person, then hands it to
// afterCash. Without a line, a shift or a person it returns without a word.
QCoro::Task<void> TillActions::completeCashLine() {
  const QList<CashLine> lines = _places.cashLines.lines();
  const std::optional<Shift> shift = _session.openShift ? _session.openShift() : std::nullopt;
  const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
  if (lines.isEmpty() || !shift || !person) co_return;
  // A copy, so its fields can still fill the movement after the kept lines are cleared.
  const CashLine line = lines.first();
  bool recorded = false;
  try {
    CashMovementOptions options;
    options.expenseCategoryId = line.categoryId;
    options.reasonId = line.reasonId;
    const std::optional<QString> slip = co_await _places.shifts->recordCashMovement(
        line.amountPence, line.approvedById, line.reason, shift->id, person->id, line.type, options);
    recorded = true;
    // The movement is in the records: the line goes now, so a failure below
    // never invites staff to record the same cash twice.
    _places.cashLines.clear();
    // Runs before the _mounted() check, so it happens even when the screen closed during the
    // recording.
    _queued();
    if (!_mounted()) co_return;
    RecordedMovement movement;
    movement.amountPence = line.amountPence;
    movement.approvedById = line.approvedById;
    movement.reason = line.reason;
    movement.slipNumber = slip;
    movement.staffId = person->id;
    co_await afterCash(line.type, movement);
  } catch (...) {
    // Once recorded, a failure came from a later step such as the drawer, so it is only reported.
    // Before that the line is still on the sale and _failed is called.
    if (recorded) {
      reportError(std::current_exception(), currentStack(), labelOf(line.type).toLower());
    } else {
      _failed(labelOf(line.type).toLower());
    }
  }
  if (_mounted()) emit refocus();
}

// --- Wastage ---

QCoro::Task<void> TillActions::startWastage() {
  // Goods keyed as a sale must not turn into a write-off, so the mode starts from an empty basket,
  // and this is settled before anyone is asked to approve.
  if (!_places.basket.empty()) {
    emit toast(QStringLiteral("Finish or hold the sale first"), ToastKind::warning);
    emit refocus();
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("wastage"));
  if (!approver || !_mounted()) {
    if (_mounted()) emit refocus();
    co_return;
  }
  WastageMode mode;
  // Kept in the mode because recordWastage needs the approver's id later, when the goods are
  // written off.
  mode.approvedBy = approver->id;
  _places.wastage.set(mode);
  emit refocus();
}

// Leaves the mode at once when the basket is empty. Otherwise staff must confirm, and a refusal
// keeps both the goods and the mode.
QCoro::Task<void> TillActions::stopWastage() {
  if (!_places.basket.empty()) {
    const bool stop = co_await _asks.confirmStopWastage();
    if (!stop || !_mounted()) {
      if (_mounted()) emit refocus();
      co_return;
    }
    // The goods go before the mode ends, so they are not left in the basket as an ordinary sale.
    _places.basket.discardWastage();
  }
  _places.wastage.set(std::nullopt);
  emit refocus();
}

QCoro::Task<void> TillActions::recordWastage() {
  // A copy of the mode, since the holder is emptied below while the slip still needs the
  // approver's id.
  const std::optional<WastageMode> mode = _places.wastage.value();
  if (!mode || _places.basket.empty()) co_return;
  if (!_places.basket.basket()->wasteReady()) {
    emit toast(QStringLiteral("Choose a reason for every item."), ToastKind::error);
    emit refocus();
    co_return;
  }
  try {
    auto record = _asks.recordWastage;
    const auto [lines, recordId] = co_await _places.basket.recordWastage(mode->approvedBy, record);
    _queued();
    // Reached only when the recording did not throw. After a failure the mode stays on, so staff
    // can try again.
    _places.wastage.set(std::nullopt);
    if (_mounted()) emit toast(QStringLiteral("Wastage recorded"), ToastKind::success);
    const std::optional<StaffMember> person = _session.signedIn ? _session.signedIn() : std::nullopt;
    if (_mounted() && person) _asks.wastageSlip(mode->approvedBy, lines, recordId);
  } catch (...) {
    _failed(QStringLiteral("record wastage"), QStringLiteral("Couldn\u2019t record the wastage. Try again."));
  }
  if (_mounted()) emit refocus();
}
