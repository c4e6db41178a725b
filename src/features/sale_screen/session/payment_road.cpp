/*
 * Joins the session's payment, basket, drawer and printing to the payment windows. The sale
 * screen's steps call in through PaymentSteps, and the windows call back through the private
 * interfaces, for which the road hands over itself. Steps that open a window first look up the
 * screen's item and, if it has gone, answer as if the window had closed: no sale, no amount,
 * false, or a plain return. Tasks are made in a statement of their own before they are awaited,
 * the same form OpenSaleActions::park() gives its reason for.
 */
#include "features/sale_screen/session/payment_road.h"

#include <QPointer>
#include <QQuickItem>

#include <utility>

#include "features/payment/presentation/card_news.h"
#include "features/payment/presentation/cashback_question.h"
#include "features/payment/presentation/payment_dialog.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/receipt/presentation/printing/receipt_printing.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale_ops/presentation/payment/missing_price.h"

PaymentDialogServices PaymentRoad::windowServices() {
  // The road passes itself on for the card tender and the short-change steps, so it must outlive
  // any window using these services.
  return PaymentDialogServices{.payment = _with.payment,
                               .card = _with.card,
                               .cardPaying = *this,
                               .voucher = _with.voucher,
                               .shortChange = *this};
}

QCoro::Task<std::optional<CompletedSale>> PaymentRoad::paymentWindow(bool keep) {
  QQuickItem* over = _with.place.over();
  if (!over) co_return std::nullopt;
  auto showing = showPaymentDialog(over, windowServices(), keep);
  co_return co_await showing;
}

// No sale is paid while a line waits for its price: the first one is asked first.
QCoro::Task<bool> PaymentRoad::askMissingPrice() {
  if (!_with.place.over()) co_return false;
  LinePriceQuestion& question = _with.linePrice;
  // The lambda holds the session's question by reference, so that question must live until the
  // asking has ended.
  AskLinePrice ask = [&question](QString lineId) { return question.askLinePrice(std::move(lineId)); };
  auto asking = ::askMissingPrice(_with.basket, std::move(ask));
  co_return co_await asking;
}

QCoro::Task<void> PaymentRoad::finishSale(CompletedSale sale) {
  QQuickItem* over = _with.place.over();
  if (!over) co_return;
  // Lives in this coroutine's frame, and so lasts until the finish awaited below is over.
  const FinishSaleServices services{
      .saleEnded = _with.saleEnded, .voucher = _with.voucher, .drawer = *this, .receipts = *this};
  auto finishing = ::finishSale(over, services, std::move(sale));
  co_await finishing;
}

void PaymentRoad::resetPayment() { _with.payment.reset(); }

QCoro::Task<bool> PaymentRoad::resumeCardPayment() {
  QQuickItem* over = _with.place.over();
  if (!over) co_return false;
  auto resuming = ::resumeCardPayment(over, _with.cardWindows);
  co_return co_await resuming;
}

QCoro::Task<void> PaymentRoad::showCardNews(AbandonedCard card) {
  QQuickItem* over = _with.place.over();
  if (!over) co_return;
  auto showing = showCardNewsDialog(over, std::move(card));
  co_await showing;
}

QCoro::Task<void> PaymentRoad::toldCardNews(QString reference) {
  // Needs no window, so unlike showCardNews() it still marks the news when the screen's item has
  // gone.
  auto telling = _with.abandoned.told(std::move(reference));
  co_await telling;
}

QCoro::Task<std::optional<std::int64_t>> PaymentRoad::cashbackDialog(std::int64_t pendingPence,
                                                                     std::int64_t mostPence) {
  QQuickItem* over = _with.place.over();
  if (!over) co_return std::nullopt;
  auto asking = showCashbackDialog(over, pendingPence, mostPence);
  const std::optional<qint64> answer = co_await asking;
  // qint64 and std::int64_t can be different types of the same width, so the optional is converted
  // here, and an empty one stays empty.
  co_return answer;
}

// The charge line goes on (or comes off) first: cashback the sale cannot
// carry its charge for is never left pending on the payment.
QCoro::Task<bool> PaymentRoad::applyCashback(std::int64_t pence) {
  // 500 pence asks for the charge line and then sets 500; 0 takes the line off and then sets 0. If
  // the basket refuses, the payment's cashback is not touched.
  auto charging = _with.basket.setCashbackCharge(pence > 0);
  const bool taken = co_await charging;
  if (!taken) co_return false;
  _with.payment.setCashback(pence);
  co_return true;
}

QCoro::Task<> PaymentRoad::payByCard() {
  QQuickItem* over = _with.place.over();
  if (!over) co_return;
  auto paying = ::payByCard(over, _with.cardWindows);
  co_await paying;
}

// Cash from the safe is the till's own float top-up: its approval, then the
// cash movement, the drawer and the slip, as from the Menu.
QCoro::Task<bool> PaymentRoad::topUpFloat() {
  auto approving = _with.approvals.approve(QStringLiteral("floatTopUp"), std::nullopt);
  const std::optional<StaffMember> approver = co_await approving;
  // True is answered only once a movement has been recorded. A refused approval or a closed dialog
  // ends the step before the drawer opens.
  if (!approver) co_return false;
  auto recording = _with.cash.movementDialog(*approver, CashMovementType::floatTopUp, std::nullopt, false);
  const std::optional<RecordedMovement> movement = co_await recording;
  if (!movement) co_return false;
  auto opening = _with.drawer.openDrawer();
  // The drawer's answer is not looked at: the cash is already on record, so the slip and the true
  // answer follow either way.
  co_await opening;
  _with.cash.cashMoved();
  _with.cash.cashSlip(CashMovementType::floatTopUp, *movement, false);
  co_return true;
}

QCoro::Task<bool> PaymentRoad::allowShortChange() {
  // The approval is the whole step: who gave it is not passed on, only that somebody did.
  auto approving = _with.approvals.approve(QStringLiteral("shortChange"), std::nullopt);
  const std::optional<StaffMember> allowed = co_await approving;
  co_return allowed.has_value();
}

// Whether it opened is the drawer's own business: it reports a drawer that
// would not, and the sale's end watches the drawer either way.
QCoro::Task<> PaymentRoad::openForSale() {
  auto opening = _with.drawer.openDrawer();
  co_await opening;
}

// Not a coroutine itself: the repository's task is handed straight to the caller.
QCoro::Task<ReceiptPrint> PaymentRoad::receiptPrint() { return _with.sales.receiptPrint(); }

QCoro::Task<bool> PaymentRoad::printReceipt(SaleRecord sale, bool automatic) {
  // Printing is started over the screen's item, so without it nothing is started and the answer is
  // false.
  QPointer<QQuickItem> over(_with.place.over());
  if (!over) co_return false;
  auto printing = _with.receipts.printSaleReceipt(over.data(), std::move(sale), automatic);
  co_return co_await printing;
}
