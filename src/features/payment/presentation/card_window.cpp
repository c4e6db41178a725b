/*
 * Takes a card payment from the pay key, or picks up one cut short by a restart, and shows it to
 * staff. payByCard() waits for the machine link, then runs the payment behind the card machine
 * window or, with no linked machine, asks about a card keyed by hand. CardRunEnd follows the
 * payment's coroutine and signals its end, on which CardWindow settles as failed or closes with
 * the approved card. The window keeps little state itself and reads the PaymentController live.
 * Sale and screen can go during a wait, so both are held by QPointer and checked again afterwards.
 */
#include "features/payment/presentation/card_window.h"

#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include <coroutine>
#include <utility>

#include "core/hardware/card_terminal.h"
#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/card_words.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

namespace {

const QString kWentThrough = QStringLiteral("The payment went through before it could be cancelled. It’s on the sale.");

// Turns the end of a run into a signal, with a thrown error kept rather than lost, as nobody
// awaits this task. Its frame shares ownership of the CardRunEnd, which therefore lives until the
// run ends even if the window goes sooner.
QCoro::Task<> runToEnd(QCoro::Task<> run, std::shared_ptr<CardRunEnd> end) {
  std::exception_ptr failure;
  try {
    co_await run;
  } catch (...) {
    failure = std::current_exception();
  }
  end->end(failure);
}

// Drops the yes or no so that both kinds of run can be followed alike; an exception still passes
// through to runToEnd().
QCoro::Task<> withoutAnswer(QCoro::Task<bool> run) {
  auto running = std::move(run);
  co_await running;
}

// Opens once, on whichever comes first.
struct Gate {
  bool open = false;
  std::coroutine_handle<> waiter{};
  // Opened before the waiter resumes, so a second signal, such as the run ending just after the
  // flow appeared, does nothing.
  void fire() {
    if (open) return;
    open = true;
    if (waiter) std::exchange(waiter, {}).resume();
  }
};

// Shares the gate with the signal handlers. There is room for one waiter; a gate fired earlier
// lets it through without suspending.
struct GateAwaiter {
  std::shared_ptr<Gate> gate;
  bool await_ready() const noexcept { return gate->open; }
  void await_suspend(std::coroutine_handle<> handle) { gate->waiter = handle; }
  void await_resume() const noexcept {}
};

// Keeps the payment's card-window flag set for as long as it lives.
class CardWindowOpen {
 public:
  // Lives in a coroutine's frame, so the flag spans its waits and is cleared on whichever return
  // it takes.
  explicit CardWindowOpen(QPointer<PaymentController> payment) : _payment(std::move(payment)) {
    if (_payment) _payment->setCardWindowOpen(true);
  }
  ~CardWindowOpen() {
    if (_payment) _payment->setCardWindowOpen(false);
  }
  // A copy would clear the flag when it ended, while the window was still up.
  CardWindowOpen(const CardWindowOpen&) = delete;
  CardWindowOpen& operator=(const CardWindowOpen&) = delete;

 private:
  QPointer<PaymentController> _payment;
};

}  // namespace

// --- The run ---

std::shared_ptr<CardRunEnd> CardRunEnd::follow(QCoro::Task<> run) {
  auto end = std::make_shared<CardRunEnd>();
  // The run starts here and goes on after this task object is dropped. It may even be over when
  // follow() returns, so callers check ended() as well as the signal.
  auto following = runToEnd(std::move(run), end);
  return end;
}

std::shared_ptr<CardRunEnd> CardRunEnd::follow(QCoro::Task<bool> run) { return follow(withoutAnswer(std::move(run))); }

// Both fields are set before the signal because its handlers read them.
void CardRunEnd::end(std::exception_ptr failure) {
  _failure = std::move(failure);
  _ended = true;
  emit finished();
}

// --- The card window ---

CardWindow::CardWindow(PaymentController* payment, std::shared_ptr<CardRunEnd> run, bool resuming, QObject* parent)
    : CardRunWindow(parent), _payment(payment), _run(std::move(run)), _resuming(resuming) {
  // The words and buttons are worked out from the payment's state, so a change there must make the
  // view read them again.
  if (_payment) connect(_payment, &PaymentController::changed, this, &CardWindow::stateChanged);
  _longWaitTimer = new SeamTimer(this);
  _longWaitTimer->setSingleShot(true);
  connect(_longWaitTimer, &SeamTimer::timeout, this, [this] {
    if (_closed) return;
    _longWait = true;
    emit stateChanged();
  });
  _longWaitTimer->start(kCardLongWait);
  // A thrown error is reported here, but it does not decide what staff see: settle() judges by the
  // payment's state.
  auto ended = [this] {
    if (_run->failure()) reportError(_run->failure(), std::nullopt, QStringLiteral("card machine window"));
    settle();
  };
  if (_run->ended()) {
    // Settled once the window is on screen.
    QMetaObject::invokeMethod(this, ended, Qt::QueuedConnection);
  } else {
    connect(_run.get(), &CardRunEnd::finished, this, ended);
  }
}

// None after a failure or without a card flow; the callers below treat that as waiting.
std::optional<CardFlowStage> CardWindow::stage() const {
  if (_failed || !_payment || !_payment->state().cardFlow) return std::nullopt;
  return _payment->state().cardFlow->stage;
}

QString CardWindow::title() const {
  if (_failed)
    return _payment ? _payment->state().errorTitle.value_or(QStringLiteral("Card not taken"))
                    : QStringLiteral("Card not taken");
  switch (stage().value_or(CardFlowStage::waiting)) {
    case CardFlowStage::signature:
      return QStringLiteral("Check the signature");
    case CardFlowStage::askApproved:
      return QStringLiteral("Was it approved?");
    case CardFlowStage::unreachable:
      return QStringLiteral("Can’t confirm this payment");
    case CardFlowStage::waiting:
      break;
  }
  // "Too late" outranks the resuming title, in step with text(), which also tests it first.
  const bool tooLate = _payment && _payment->state().cardFlow && _payment->state().cardFlow->tooLate;
  if (!tooLate && _resuming) return QStringLiteral("Finishing the card payment");
  return QStringLiteral("Follow the card machine");
}

QString CardWindow::text() const {
  if (_failed) {
    return _payment ? _payment->state().error.value_or(QStringLiteral("The card wasn’t taken."))
                    : QStringLiteral("The card wasn’t taken.");
  }
  switch (stage().value_or(CardFlowStage::waiting)) {
    case CardFlowStage::signature:
      return QStringLiteral("Does the signature on the slip match the one on the back of the card?");
    case CardFlowStage::askApproved:
      return QStringLiteral(
          "We can’t confirm this payment. Check the card machine screen or receipt. Was it approved?");
    case CardFlowStage::unreachable:
      return QStringLiteral("We’re still checking. Don’t take the payment again yet.");
    case CardFlowStage::waiting:
      break;
  }
  // The conditional yields a copy of the flow, which the reference keeps alive to the end of the
  // function. The order below is the priority: too late, then resuming, then the flow's own
  // notice, then the plain instruction.
  const std::optional<CardFlow>& flow = _payment ? _payment->state().cardFlow : std::nullopt;
  if (flow && flow->tooLate) return QStringLiteral("It’s too late to cancel. Finish on the card machine.");
  if (_resuming) return QStringLiteral("The till restarted during a card payment. Checking with the card machine…");
  if (flow && flow->notice) return *flow->notice;
  return QStringLiteral("Ask the customer to tap, insert or swipe their card.");
}

QString CardWindow::icon() const {
  if (_failed) return QStringLiteral("credit_card_off");
  switch (stage().value_or(CardFlowStage::waiting)) {
    case CardFlowStage::signature:
      return QStringLiteral("edit");
    case CardFlowStage::askApproved:
      return QStringLiteral("help");
    case CardFlowStage::unreachable:
      return QStringLiteral("sync_problem");
    case CardFlowStage::waiting:
      break;
  }
  return QStringLiteral("contactless");
}

// The flow's amount comes first; without a flow, the unsent card amount still gives the window a
// figure.
QString CardWindow::amountText() const {
  if (!_payment) return {};
  const PaymentState& state = _payment->state();
  if (state.cardFlow) return formatPence(state.cardFlow->amountPence);
  if (state.unsentCardPence) return formatPence(*state.unsentCardPence);
  return {};
}

CardWindow::Face CardWindow::face() const {
  if (_failed) return Face::Failed;
  switch (stage().value_or(CardFlowStage::waiting)) {
    case CardFlowStage::signature:
      return Face::Signature;
    case CardFlowStage::askApproved:
      return Face::Ask;
    default:
      return Face::Progress;
  }
}

bool CardWindow::stillWaiting() const { return !_failed && _longWait && stage() != CardFlowStage::unreachable; }

// Needs a live card flow. With tooLate set the key hides until the long wait has passed, then
// returns for a forced cancel.
bool CardWindow::cancelShown() const {
  if (_failed || !_payment || !_payment->state().cardFlow) return false;
  return !_payment->state().cardFlow->tooLate || _longWait;
}

bool CardWindow::cancelling() const {
  return _payment && _payment->state().cardFlow && _payment->state().cardFlow->cancelling;
}

void CardWindow::answer(bool yes) {
  if (_payment) _payment->answerCard(yes);
}

void CardWindow::cancel() {
  // cancelShown() also proves that the payment and its card flow exist, which the call below
  // dereferences.
  if (!cancelShown() || cancelling()) return;
  // Stays set for the life of the window: showCardMachineDialog() reads it after closing to tell
  // staff that their cancel came too late.
  _cancelPressed = true;
  // The run's own end tells how the cancel went; nobody waits here.
  auto cancelling = _payment->cancelCard(_payment->state().cardFlow->tooLate);
}

void CardWindow::close() {
  if (_failed) finish();
}

// Decides between staying open with a failure and closing. Example: an error with saveFailures 0
// fails the window; an error with saveFailures 1 on a sale not yet done closes it and leaves the
// matter to the other gate; the same error on a done sale fails it.
void CardWindow::settle() {
  if (_closed || !_payment) return;
  const PaymentState& state = _payment->state();
  // A sale that did not save after its card is the sale-not-saved gate's business.
  if (state.error && (state.saveFailures == 0 || state.done)) {
    _failed = true;
    emit stateChanged();
    return;
  }
  // Taken before finish(), because the waiting dialog code reads it as soon as closed is emitted.
  _approved = _payment->lastApproved();
  finish();
}

// Guarded so that closed is emitted once, whether settle() or staff get here first.
void CardWindow::finish() {
  if (_closed) return;
  _closed = true;
  _longWaitTimer->stop();
  emit closed();
}

// --- Card by hand ---

QString CardByHandQuestion::amountText() const { return formatPence(_pence); }

// The first answer stands; a second tap neither changes it nor emits closed again.
void CardByHandQuestion::finish(bool yes) {
  if (_answer) return;
  _answer = yes;
  emit closed();
}

// --- Entry points ---

QCoro::Task<> showCardMachineDialog(QQuickItem* over, QPointer<PaymentController> payment,
                                    std::shared_ptr<CardRunEnd> run, bool resuming) {
  QPointer<QQuickItem> screen(over);
  // The window opens once the card sound has played and the flow exists, or
  // at once when the run ended without one.
  auto gate = std::make_shared<Gate>();
  // These connections have no receiver object that would end them, so they are cut by hand once
  // the gate has opened.
  QMetaObject::Connection onFlow;
  QMetaObject::Connection onEnd = QObject::connect(run.get(), &CardRunEnd::finished, [gate] { gate->fire(); });
  if (payment) {
    onFlow = QObject::connect(payment, &PaymentController::changed, [gate, payment] {
      if (payment && payment->state().cardFlow) gate->fire();
    });
  }
  // Checked after connecting, so a flow or an end that came earlier is not missed. A missing
  // payment opens the gate too, as no change of it could.
  if (run->ended() || !payment || payment->state().cardFlow) gate->fire();
  GateAwaiter opening{gate};
  co_await opening;
  QObject::disconnect(onFlow);
  QObject::disconnect(onEnd);
  // No CardWindow will be made, so an error of a finished run is reported here instead of by the
  // window.
  if (!screen || !payment) {
    if (run->ended() && run->failure()) {
      reportError(run->failure(), std::nullopt, QStringLiteral("card machine window"));
    }
    co_return;
  }
  auto* window = new CardWindow(payment, run, resuming);
  QPointer<CardWindow> alive(window);
  QPointer<QQuickItem> dialog = openDialogOver(
      screen, QStringLiteral("Vantrel/Payment/presentation/CardMachineDialog.qml"), window, "the card window");
  if (!window->isClosed()) co_await qCoro(window, &CardWindow::closed);
  // Read before the dialog is released, and through the guarded pointer in case the window has
  // already gone.
  const bool cancelPressed = alive && alive->cancelPressed();
  const std::optional<ApprovedCard> approved = alive ? alive->approved() : std::nullopt;
  if (dialog) dialog->deleteLater();
  if (!screen) co_return;
  if (approved) {
    QPointer<QQuickItem> toastOver = screen;
    // The warning about a late cancel goes along as a callback, which checks the screen again
    // because it may run after the screen has gone.
    showCardApproved(screen, approved->amountPence, QStringLiteral("Payment approved"),
                     paidCardWords(approved->cardType, approved->last4), [toastOver, cancelPressed] {
                       if (cancelPressed && toastOver) showToast(toastOver, kWentThrough, ToastKind::warning, true);
                     });
  } else if (cancelPressed) {
    showToast(screen, kWentThrough, ToastKind::warning, true);
  }
}

namespace {

// Takes a card without a linked machine: start the payment, get approval, ask whether the card
// went through, journal it, then record it. Leaving for want of a screen, an approver or a yes
// calls cardNotTaken(), so the payment doesn't go on waiting for an answer.
QCoro::Task<> payByHand(QPointer<QQuickItem> screen, CardWindowServices services) {
  QPointer<PaymentController> payment(&services.payment);
  auto asking = payment->card();
  co_await asking;
  if (!payment) co_return;
  if (!screen) {
    payment->cardNotTaken();
    co_return;
  }
  const std::optional<qint64> pence = payment->state().cardByHandPence;
  // No amount means the payment has nothing to key by hand. The flag is tested before this
  // coroutine sets it, so a set flag belongs to another card window on the same sale.
  if (!pence || payment->cardWindowOpen()) co_return;
  CardWindowOpen open(payment);
  // Keying a card by hand needs its own permission, asked before anything is keyed.
  auto approving = services.byHand.approveCardByHand();
  const std::optional<QString> approver = co_await approving;
  if (!payment) co_return;
  if (!approver || !screen) {
    payment->cardNotTaken();
    co_return;
  }
  auto* question = new CardByHandQuestion(*pence);
  QPointer<CardByHandQuestion> alive(question);
  QPointer<QQuickItem> dialog =
      openDialogOver(screen, QStringLiteral("Vantrel/Payment/presentation/CardByHandDialog.qml"), question,
                     "the card by hand question");
  co_await qCoro(question, &CardByHandQuestion::closed);
  // A question that vanished unanswered counts as no.
  const bool yes = alive && alive->answer().value_or(false);
  if (dialog) dialog->deleteLater();
  if (!payment) co_return;
  if (!yes) {
    payment->cardNotTaken();
    co_return;
  }
  // The amount left may have shrunk while staff were answering. Example: 2500 asked and 1800 left
  // journals 1800. The journal entry is awaited before the payment is recorded, so an error in it
  // stops the recording.
  auto journalling = services.byHand.journalCardByHand(*approver, std::min(*pence, payment->left()));
  co_await journalling;
  if (!payment) co_return;
  auto taking = payment->cardByHand();
  co_await taking;
}

}  // namespace

QCoro::Task<> payByCard(QQuickItem* over, CardWindowServices services) {
  QPointer<QQuickItem> screen(over);
  QPointer<PaymentController> payment(&services.payment);
  auto ready = services.machines.linkReady();
  co_await ready;
  if (!screen || !payment) co_return;
  const std::shared_ptr<CardTerminal> terminal = services.machines.terminal();
  // Checked after linkReady(), so a machine still connecting is not mistaken for none. payByHand()
  // is called before the flag below is set, since it refuses to run while the flag is up.
  if (!terminal || !terminal->linked()) {
    auto byHand = payByHand(screen, services);
    co_await byHand;
    co_return;
  }
  // Set before the run starts, so the flag is already up when the payment's first changes are
  // signalled.
  CardWindowOpen open(payment);
  std::shared_ptr<CardRunEnd> run = CardRunEnd::follow(payment->card());
  auto showing = showCardMachineDialog(screen, payment, run, false);
  co_await showing;
}

// Answers whether there is something to go on with, not whether a card was approved. With a stored
// payment it shows the card window and returns true however that ended; without one it returns
// true if restored tenders leave the sale unfinished.
QCoro::Task<bool> resumeCardPayment(QQuickItem* over, CardWindowServices services) {
  QPointer<QQuickItem> screen(over);
  QPointer<PaymentController> payment(&services.payment);
  auto reading = payment->pendingCard();
  const std::optional<PendingCard> stored = co_await reading;
  if (!payment) co_return false;
  if (!stored) {
    // Cards taken on the open sale before the stop come back as its tenders,
    // without the card window: true when the sale now waits for the rest.
    auto restoring = payment->resumeCard();
    co_await restoring;
    co_return payment && !payment->state().tenders.isEmpty() && !payment->state().done;
  }
  // Without a screen the stored payment is not resumed here, as nobody could follow it or answer
  // its questions.
  if (!screen) co_return false;
  CardWindowOpen open(payment);
  std::shared_ptr<CardRunEnd> run = CardRunEnd::follow(payment->resumeCard());
  auto showing = showCardMachineDialog(screen, payment, run, true);
  co_await showing;
  co_return true;
}
