/*
 * Carries out hold, recall, void, no sale and refund as coroutines of much the same shape: refuse
 * what the basket or a tender forbids, ask for approval or a reason, write the record, then tell
 * staff and give the focus back. _stopped() ends a step whose question came back without an
 * answer, and the code after it relies on that when it reads the approver or reason. The basket
 * and its tenders can change while a question is open, so park() and voidTransaction() check for
 * tenders both before and after asking.
 */
#include "features/sale_screen/session/open_sale_actions.h"

#include <utility>

#include "features/sale/domain/receipt_number_scan.h"
#include "features/sale_screen/domain/actions/first_answer.h"
#include "keelson/errors.h"

namespace {

const QString kAddFirst = QStringLiteral("Add an item first.");
const QString kFinishCashback = QStringLiteral("Finish the cashback, or take it off, first.");

}  // namespace

QCoro::Task<void> OpenSaleActions::park() {
  if (_places.basket.empty()) {
    _refuse(kAddFirst);
    co_return;
  }
  if (_places.basket.cashbackOnItsOwn()) {
    _refuse(kFinishCashback);
    co_return;
  }
  if (_refuseWhileTendered()) co_return;

  const std::optional<int> limit = _settings().holdLimit;
  // With no limit set the count is not read at all, so a failed read cannot get in the way of
  // holding.
  if (limit) {
    int held = 0;
    try {
      auto sales = _places.sales;
      // The watch is made in its own statement: a lambda built inside a
      // co_await expression would be destroyed twice.
      auto watchCount = [sales](auto onCount, auto onError) { return sales->watchParkedCount(onCount, onError); };
      // Takes a single count from what is otherwise a running watch.
      const qint64 count = co_await firstAnswer<qint64>(watchCount);
      held = static_cast<int>(count);
    } catch (...) {
      // Without a count the limit cannot be kept, so the sale is not put on hold.
      _failed(QStringLiteral("check the sales on hold"));
      _refocus();
      co_return;
    }
    if (!_mounted()) co_return;
    // With a limit of 5, a sale is still held when 4 are waiting and stopped when 5 are. Staff are
    // then offered a recall, which takes the place of this hold and sees to the focus itself.
    if (held >= *limit) {
      const bool recallInstead = co_await _with.questions.holdLimitReached(held);
      if (recallInstead && _mounted()) co_return co_await recall();
      if (_mounted()) _refocus();
      co_return;
    }
  }

  const std::optional<ActionReason> answer = co_await _with.questions.holdReason(_places.basket.basket());
  if (_stopped(answer.has_value())) co_return;
  // A tender may have been taken while the reason was being chosen.
  if (_refuseWhileTendered()) co_return;
  try {
    // Holding asks for no separate approval: whoever is signed in goes on the record as the
    // approver.
    const std::optional<QString> approvedBy = _signedInId();
    const std::optional<QString> reason = answer->textOrNone();
    auto parking = _places.basket.park(approvedBy, reason, answer->reasonId);
    co_await std::move(parking);
    if (_mounted()) {
      // Shown even where routine confirmations are quiet: staff need to know
      // the sale is safe on hold and where it can be taken back.
      _toast(QStringLiteral("Sale on hold \u00b7 any till at this shop can Recall it"), ToastKind::success, true);
    }
  } catch (...) {
    _failed(QStringLiteral("park the sale"));
  }
  if (_mounted()) _refocus();
}

QCoro::Task<void> OpenSaleActions::recall() {
  if (_places.basket.cashbackOnItsOwn()) {
    _refuse(kFinishCashback);
    co_return;
  }
  // Recalling into an open sale holds that sale first, which a tender forbids.
  if (!_places.basket.empty() && _refuseWhileTendered()) co_return;
  // The recall takes place inside the question, so only the focus is left to see to here.
  auto recalling = _with.questions.recall();
  co_await std::move(recalling);
  if (_mounted()) _refocus();
}

QCoro::Task<void> OpenSaleActions::voidLine() {
  const QList<CashLine>& cash = _places.cashLines.lines();
  const std::optional<int> selected = _places.cashLineSelected.value();
  // Cash lines come first when one of them is selected or the basket has no items. Otherwise the
  // step goes on to the item selected in the basket.
  if (!cash.isEmpty() && (_places.basket.empty() || selected)) {
    if (!selected || _places.basket.empty())
      _places.cashLines.clear();
    else
      _places.cashLines.removeAt(*selected);
    // The selection is a position in the list, so after a removal it would point at another line
    // or past the end.
    _places.cashLineSelected.set(std::nullopt);
    _refocus();
    co_return;
  }
  const BasketPtr& basket = _places.basket.basket();
  if (!basket->selectedLineId) {
    _refuse(QStringLiteral("Tap the item you want to remove first."));
    co_return;
  }
  if (_refuseWhileTendered()) co_return;
  try {
    const std::optional<QString> approvedBy = _signedInId();
    co_await _places.basket.voidSelected(approvedBy);
  } catch (...) {
    _failed(QStringLiteral("void line"), QStringLiteral("Couldn\u2019t remove that item. Try again."));
  }
  if (_mounted()) _refocus();
}

QCoro::Task<void> OpenSaleActions::voidTransaction() {
  // Cash lines without any items are not a sale: they are cleared with no approval, reason or void
  // record.
  if (_places.basket.empty() && !_places.cashLines.lines().isEmpty()) {
    _places.cashLines.clear();
    _refocus();
    co_return;
  }
  if (_places.basket.empty()) {
    _refuse(kAddFirst);
    co_return;
  }
  if (_refuseWhileTendered()) co_return;
  // This reference is used only to work out the amount before the first wait. Later steps ask for
  // the basket again, since it may have been replaced by then.
  const Basket& basket = *_places.basket.basket();
  const std::optional<StaffMember> approver =
      co_await _approve(QStringLiteral("voidTransaction"), basket.subtotalPence() - basket.discountPence());
  if (_stopped(approver.has_value())) co_return;
  const std::optional<ActionReason> answer = co_await _with.questions.voidSaleReason(_places.basket.basket());
  if (_stopped(answer.has_value())) co_return;
  if (_refuseWhileTendered()) co_return;
  try {
    co_await _places.basket.voidTransaction(approver->id, answer->text, answer->reasonId);
    // Cash lines go only once the void has gone through; if it throws, they stay along with the
    // sale.
    _places.cashLines.clear();
    _places.cashLineSelected.set(std::nullopt);
    _with.surroundings.changeQueued();
    // A whole sale gone is never a quiet confirmation.
    if (_mounted()) _toast(QStringLiteral("Sale voided"), ToastKind::success, true);
  } catch (...) {
    _failed(QStringLiteral("void sale"), QStringLiteral("Couldn\u2019t void the sale. Try again."));
  }
  if (_mounted()) _refocus();
}

QCoro::Task<void> OpenSaleActions::noSale() {
  const std::optional<Shift> shift = _with.session.openShift();
  const std::optional<StaffMember> person = _with.session.signedIn();
  if (!shift || !person) {
    _refocus();
    co_return;
  }
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("noSale"));
  if (_stopped(approver.has_value())) co_return;
  const std::optional<ActionReason> answer = co_await _with.questions.noSaleReason();
  if (_stopped(answer.has_value())) co_return;
  try {
    // A reason picked from the list is stored by its id alone; typed words are stored only when
    // there is no id.
    const std::optional<QString> text = answer->reasonId ? std::nullopt : answer->textOrNone();
    CashMovementOptions options;
    options.reasonId = answer->reasonId;
    // The record comes first: a drawer opened without one would leave no trace.
    co_await _places.shifts->recordCashMovement(0, approver->id, text, shift->id, person->id, CashMovementType::noSale,
                                                options);
    _with.surroundings.changeQueued();
    // A drawer that did not open is no error here: the record stands, and the words send staff to
    // the key.
    const bool opened = co_await _with.drawer.openDrawer();
    if (_mounted()) {
      if (opened) {
        // The last argument shows the message even where routine confirmations are quiet. It is
        // true when the settings ask no reason for a no sale.
        _toast(QStringLiteral("Drawer opened \u00b7 logged"), ToastKind::success,
               !_settings().needsReason(QStringLiteral("no_sale")));
      } else {
        _toast(QStringLiteral("No sale logged \u00b7 open the drawer with its key"), ToastKind::warning);
      }
    }
  } catch (...) {
    _failed(QStringLiteral("no sale"));
  }
  if (_mounted()) _refocus();
}

QCoro::Task<void> OpenSaleActions::refund(std::optional<SaleRecord> sale) {
  if (!_settings().refundsEnabled) co_return;
  if (_refuseWhileSelling()) co_return;
  // With a known sale the approval is asked for its full total, 4550 pence for a £45.50 sale.
  // Without one the amount is not known yet and none is passed.
  const std::optional<std::int64_t> refundable = sale ? std::optional<std::int64_t>(sale->totalPence) : std::nullopt;
  const std::optional<StaffMember> approver = co_await _approve(QStringLiteral("refund"), refundable);
  if (_stopped(approver.has_value())) co_return;
  const std::optional<ReturnRecord> recorded = co_await _with.refunds.refundWindow(*approver, sale);
  if (_stopped(recorded.has_value())) co_return;
  // The refund stands from here on. _refunded() catches its own errors, so trouble with the drawer
  // or the slip cannot make it look undone.
  co_await _refunded(*recorded);
  if (_mounted()) _refocus();
}

QCoro::Task<void> OpenSaleActions::refundFromReceipt(QString code) {
  const std::optional<QString> number = receiptNumberIn(code);
  // A refund's own slip is turned away before any lookup, as only the receipt of a sale can lead
  // to a refund.
  if (number && isRefundNumber(*number)) {
    _toast(QStringLiteral("This is a refund slip. Scan the receipt from the sale."), ToastKind::info, true);
    _refocus();
    co_return;
  }
  // The code is tried as a link token only when it holds no receipt number, so the lookup gets one
  // or the other and not both.
  const std::optional<QString> token = number ? std::nullopt : receiptTokenIn(code);
  std::optional<SaleRecord> sale;
  try {
    sale = co_await _places.sales->saleByReceipt(number, token);
  } catch (...) {
    _failed(QStringLiteral("receipt scan"), QStringLiteral("Couldn\u2019t look that receipt up. Try again."));
    if (_mounted()) _refocus();
    co_return;
  }
  if (!_mounted()) co_return;
  if (!sale) {
    _refuse(QStringLiteral(
        "We can\u2019t find this receipt on this till. Try Receipt search; older sales are in the back office."));
    co_return;
  }
  co_await refund(std::move(sale));
}

QCoro::Task<void> OpenSaleActions::_refunded(ReturnRecord recorded) {
  // The refund is recorded; what follows only tells staff and offers the slip.
  try {
    std::int64_t card = 0;
    std::int64_t voucher = 0;
    std::int64_t cashBack = 0;
    // Split by how the money went back; whatever is neither card nor voucher counts as cash.
    for (const PaymentRecord& payment : recorded.payments) {
      if (payment.method == PaymentMethod::card)
        card += payment.amountPence;
      else if (payment.method == PaymentMethod::voucher)
        voucher += payment.amountPence;
      else
        cashBack += payment.amountPence;
    }
    const bool voucherOpens = _with.session.voucherOpensDrawer();
    // The drawer stays shut when neither cash nor card was paid back and a voucher does not call
    // for it: 800 pence on a voucher alone opens it only if voucherOpens is set, while any cash or
    // card amount opens it.
    const bool shut = cashBack <= 0 && card <= 0 && (voucher <= 0 || !voucherOpens);
    // A drawer left shut counts as opened for the message.
    bool opened = true;
    if (!shut) opened = co_await _with.drawer.openDrawer();
    const QString voucherName = _with.session.voucherName();
    if (_mounted()) {
      _toast(refundMessage(recorded.returnNumber, card, voucher, cashBack, voucherName, opened),
             opened ? ToastKind::success : ToastKind::warning);
    }
    // Stays empty when the refund names no original sale or that sale is not found; the slip is
    // offered all the same.
    std::optional<QString> receiptNumber;
    if (recorded.originalSaleId) {
      const std::optional<SaleRecord> original = co_await _places.sales->saleById(*recorded.originalSaleId);
      if (original) receiptNumber = original->receiptNumber;
    }
    if (_mounted()) _with.refunds.refundSlip(recorded, receiptNumber);
  } catch (...) {
    _failed(QStringLiteral("refund receipt"));
  }
}
