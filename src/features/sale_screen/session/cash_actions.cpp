/*
 * Moves cash in and out of the till by two routes. One gets approval and records through the
 * movement dialog; the other takes an amount from the product box and normally keeps it as a cash
 * line, recorded later by completeCashLine(). Both finish in afterCash(), which opens the drawer,
 * tells staff and hands over the slip. The owner can be destroyed during a wait, so coroutines
 * that use members afterwards hold a QPointer to it and test that first.
 */
#include "features/sale_screen/session/cash_actions.h"

#include <QPointer>

#include <utility>

#include "features/sale_screen/domain/actions/first_answer.h"
#include "features/sale_screen/session/till_actions.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

namespace {

// In pence, so £9,999.99 is still accepted and 1,000,000 pence is refused.
constexpr std::int64_t kMostKeyedPence = 999'999;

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
  // Reached only by a value outside the enum; a new movement type needs its own case above.
  return {};
}

// The menu id that settings may switch off; safe drops and top-ups are never hidden here.
std::optional<QString> switchableId(CashMovementType type) {
  if (type == CashMovementType::paidIn) return QStringLiteral("paid-in");
  if (type == CashMovementType::paidOut) return QStringLiteral("paid-out");
  return std::nullopt;
}

}  // namespace

bool CashActions::paidOutBeside() const {
  // An empty basket answers false too, which sends cashLineKey() to its ordinary check for a sale
  // in progress.
  if (_places.basket.empty() || _places.wastage.value() || _owner.charging().paying() || _tendersTaken()) return false;
  if (_with.session.paymentSaving()) return false;
  // No cash lines at all passes, while a single line of another type among them refuses the paid
  // out.
  for (const CashLine& line : _places.cashLines.lines()) {
    if (line.type != CashMovementType::paidOut) return false;
  }
  return true;
}

QCoro::Task<void> CashActions::_movement(StaffMember approver, CashMovementType type,
                                         std::optional<std::int64_t> startPence, bool supplier) {
  // The sale screen's actions can go while a dialog stands open (the till
  // closing under it): nothing of theirs is touched after that.
  QPointer<TillActions> alive(&_owner);
  const std::optional<RecordedMovement> recorded =
      co_await _with.cash.movementDialog(std::move(approver), type, startPence, supplier);
  if (!alive) co_return;
  if (recorded) co_await afterCash(type, *recorded);
  // Tested again because afterCash() waits on the drawer, and the owner may go during that wait as
  // well.
  if (alive && _mounted()) _refocus();
}

QCoro::Task<void> CashActions::cash(CashMovementType type) {
  const std::optional<QString> id = switchableId(type);
  // A switched-off type ends here without a word, before anyone is asked to approve; types without
  // an id skip the test.
  if (id && switchedOffIds(_settings(), _with.session.training()).contains(*id)) co_return;
  if (type == CashMovementType::paidOut && _refuseWhileSelling()) co_return;
  QPointer<TillActions> alive(&_owner);
  const std::optional<StaffMember> approver = co_await _approve(approvalOf(type));
  // The order matters: _stopped() reads the session through members, so it may run only once the
  // owner is known to be alive.
  if (!alive || _stopped(approver.has_value())) co_return;
  co_await _movement(*approver, type, std::nullopt, false);
}

QCoro::Task<void> CashActions::afterCash(CashMovementType type, RecordedMovement movement) {
  QPointer<TillActions> alive(&_owner);
  // A drawer that did not open only turns the toast into a warning; the movement is already
  // recorded and the steps below still run.
  const bool opened = co_await _with.drawer.openDrawer();
  if (!alive) co_return;
  if (_mounted()) {
    _toast(afterCashMessage(type, movement.amountPence, movement.supplier, opened),
           opened ? ToastKind::success : ToastKind::warning);
  }
  // Called even with the screen unmounted, because the cash has moved either way; only the toast
  // and the slip need the screen.
  _with.cash.cashMoved();
  if (_mounted()) _with.cash.cashSlip(type, movement, movement.supplier.has_value());
}

QCoro::Task<std::optional<CashReasonAnswer>> CashActions::_keyReason(CashMovementType type, QString reasonKey,
                                                                     std::optional<QString> keyLabel) {
  try {
    auto shifts = _places.shifts;
    const ReasonKind kind = type == CashMovementType::paidOut ? ReasonKind::paidOut : ReasonKind::paidIn;
    // The lambda holds its own shared pointer to the repository, so it does not depend on this
    // object during the wait.
    auto watchReasons = [shifts, kind](auto onList, auto onError) {
      return shifts->watchReasons(kind, onList, onError);
    };
    const QList<CashReason> reasons = co_await firstAnswer<QList<CashReason>>(watchReasons, Millis(2000));
    const std::optional<CashReason> found = keyReason(reasons, reasonKey, keyLabel);
    // No matching reason and a failed look-up both come back as none, which cashLineKey() turns
    // into the "isn't set up" message.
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

QCoro::Task<void> CashActions::cashLineKey(CashMovementType type, std::optional<QString> keyLabel,
                                           std::optional<QString> reasonKey) {
  const std::optional<QString> id = switchableId(type);
  if (id && switchedOffIds(_settings(), _with.session.training()).contains(*id)) co_return;
  const bool beside = type == CashMovementType::paidOut && paidOutBeside();
  // A paid out that may stand beside the sale skips this refusal; a paid in always faces it.
  if (!beside && _refuseWhileSelling()) co_return;

  ProductBox& box = _with.productBox;
  const QString typed = box.productBoxText().trimmed();
  const QString label = keyLabel && !keyLabel->isEmpty() ? *keyLabel : labelOf(type);
  const std::optional<std::int64_t> amount = keyedCashPence(typed);
  if (!amount || *amount <= 0) {
    // Text that gives no usable amount is cleared so that the next keying starts afresh.
    if (!typed.isEmpty()) box.clearProductBox();
    _refuse(QStringLiteral("Key the amount, then tap ") + label + QStringLiteral("."));
    co_return;
  }
  if (*amount > kMostKeyedPence) {
    box.clearProductBox();
    _refuse(QStringLiteral("The most you can key is ") + formatPence(kMostKeyedPence) + QStringLiteral("."));
    co_return;
  }
  QPointer<TillActions> alive(&_owner);
  const std::optional<StaffMember> approver = co_await _approve(approvalOf(type));
  if (!alive || _stopped(approver.has_value())) co_return;

  const bool needsReason = type == CashMovementType::paidOut || _settings().paidInNeedsReason();
  std::optional<CashReasonAnswer> answer;
  // A key with its own reason has it looked up, and a key without one asks staff if a reason is
  // needed. Otherwise the answer stays empty and the line carries no reason.
  if (!reasonKey && needsReason) {
    answer = co_await _with.cash.cashReason(*amount, type);
    if (!alive || _stopped(answer.has_value())) co_return;
    if (answer->empty() || answer->supplier) {
      // Recorded at once through the cash movement dialog rather than kept as a line.
      box.clearProductBox();
      // The movement dialog is not opened beside an open sale, so this route ends here.
      if (beside) {
        _refuseWhileSelling();
        co_return;
      }
      co_return co_await _movement(*approver, type, *amount, answer->supplier);
    }
  } else if (reasonKey) {
    answer = co_await _keyReason(type, *reasonKey, keyLabel);
    // Does not use _stopped(), because a missing answer here has its own message and needs the box
    // cleared.
    if (!alive || !_mounted()) co_return;
    if (!answer) {
      box.clearProductBox();
      _refuse(label + QStringLiteral(" isn\u2019t set up for this shop."));
      co_return;
    }
  }

  // The amount leaves the box only now, so a declined approval or a closed reason dialog leaves it
  // there for another try.
  box.clearProductBox();
  _places.cashLineSelected.set(std::nullopt);
  CashLine line;
  line.type = type;
  line.amountPence = *amount;
  // Kept on the line because completeCashLine() records later, without asking for approval again.
  line.approvedById = approver->id;
  if (answer) {
    line.reasonId = answer->reasonId;
    line.categoryId = answer->categoryId;
    line.reason = answer->name.isEmpty() ? std::nullopt : std::optional<QString>(answer->name);
  }
  _places.cashLines.add(line);
  _refocus();
}

QCoro::Task<void> CashActions::completeCashLine() {
  const QList<CashLine> lines = _places.cashLines.lines();
  const std::optional<Shift> shift = _with.session.openShift();
  const std::optional<StaffMember> person = _with.session.signedIn();
  if (lines.isEmpty() || !shift || !person) co_return;
  const CashLine line = lines.first();
  // Tells the catch block which side of the record a failure fell on.
  bool recorded = false;
  QPointer<TillActions> alive(&_owner);
  // The session's cash lines outlive the sale screen's actions.
  QPointer<CashLines> cashLines(&_places.cashLines);
  try {
    CashMovementOptions options;
    options.expenseCategoryId = line.categoryId;
    options.reasonId = line.reasonId;
    // If this throws, the cash line is still in place and the movement can be tried again.
    const std::optional<QString> slip = co_await _places.shifts->recordCashMovement(
        line.amountPence, line.approvedById, line.reason, shift->id, person->id, line.type, options);
    recorded = true;
    // The movement is in the records: the line goes now, so a failure below
    // never invites staff to record the same cash twice.
    if (cashLines) cashLines->clear();
    if (!alive) co_return;
    // Comes before the mounted check, so the recorded change is announced even when the screen has
    // gone.
    _with.surroundings.changeQueued();
    if (!_mounted()) co_return;
    RecordedMovement movement;
    movement.amountPence = line.amountPence;
    movement.approvedById = line.approvedById;
    movement.reason = line.reason;
    movement.slipNumber = slip;
    movement.staffId = person->id;
    co_await afterCash(line.type, movement);
  } catch (...) {
    if (!alive) co_return;
    // Once recorded, a failure is only reported, since a failure toast would suggest the cash was
    // not booked. Before that, staff are told through _failed().
    if (recorded) {
      reportError(std::current_exception(), currentStack(), labelOf(line.type).toLower());
    } else {
      _failed(labelOf(line.type).toLower());
    }
  }
  if (alive && _mounted()) _refocus();
}
