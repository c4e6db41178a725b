/*
 * Runs a card refund from the opening of its dialog to the result handed to the caller.
 * refundOnCardMachine() makes the window, opens the dialog over it, starts run() and waits for the
 * closed signal. run() stores the pending document, charges the machine with kind refund and sorts
 * the outcome into finish() for an approval or fail() for a reason staff must read. The machine
 * reports back through progress() and ask(), while the view reaches the run through answer() and
 * cancel(). Window and coroutines share _stage, _tooLate and _closed, so a coroutine that resumes
 * checks that the window still stands before touching them.
 */
#include "features/payment/presentation/card_refund.h"

#include <QQuickItem>

#include <coroutine>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/payment/data/linked_card_terminal.h"
#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/card_words.h"
#include "features/payment/session/abandoned_cards.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

const QString kNotGivenBack = QStringLiteral("Money not given back");

}  // namespace

// One question to staff, answered once; a window that goes answers no.
struct CardRefundWindow::Question {
  // Empty until the first answer; later answers are ignored.
  std::optional<bool> answer;
  std::coroutine_handle<> waiter{};
  // The answer is stored before the waiter resumes, because await_resume() reads it at once. The
  // handle is emptied first, so it is resumed at most once.
  void give(bool yes) {
    if (answer) return;
    answer = yes;
    if (waiter) std::exchange(waiter, {}).resume();
  }
  // Holds a plain pointer: ask() keeps the shared question in its own coroutine frame for as long
  // as it waits.
  struct Waiting {
    Question* question;
    // An answer may come while stateChanged is still being emitted, before the wait begins; then
    // there is no suspension.
    bool await_ready() const noexcept { return question->answer.has_value(); }
    void await_suspend(std::coroutine_handle<> handle) { question->waiter = handle; }
    bool await_resume() const noexcept { return question->answer.value_or(false); }
  };
};

// The reference is made once per window and shared by the pending document, the charge and the
// cancel, so the three name the same refund. The long-wait clock starts here, not in run(), so
// waiting for the machine link counts towards it.
CardRefundWindow::CardRefundWindow(qint64 pence, std::optional<QString> refundOf, CardRefundServices services,
                                   QObject* parent)
    : CardRunWindow(parent),
      _pence(pence),
      _refundOf(std::move(refundOf)),
      _services(std::move(services)),
      _reference(newId()) {
  _longWaitTimer = new SeamTimer(this);
  _longWaitTimer->setSingleShot(true);
  // A long wait changes two things: stillWaiting() can turn true, and a cancel key hidden by "too
  // late" comes back.
  connect(_longWaitTimer, &SeamTimer::timeout, this, [this] {
    if (_closed) return;
    _longWait = true;
    emit stateChanged();
  });
  _longWaitTimer->start(kCardLongWait);
}

// A coroutine suspended in ask() would otherwise stay suspended for good. The local pointer keeps
// the question alive while its waiter resumes.
CardRefundWindow::~CardRefundWindow() {
  if (auto question = std::exchange(_question, nullptr)) question->give(false);
}

QString CardRefundWindow::title() const {
  if (_failure) return _failure->first;
  switch (_stage) {
    case CardFlowStage::signature:
      return QStringLiteral("Check the signature");
    case CardFlowStage::askApproved:
      return QStringLiteral("Was it approved?");
    case CardFlowStage::unreachable:
      return QStringLiteral("Can’t confirm the refund");
    case CardFlowStage::waiting:
      break;
  }
  return QStringLiteral("Follow the card machine");
}

QString CardRefundWindow::text() const {
  if (_failure) return _failure->second;
  switch (_stage) {
    case CardFlowStage::signature:
      return QStringLiteral("Does the signature on the slip match the one on the back of the card?");
    case CardFlowStage::askApproved:
      return QStringLiteral(
          "We can’t confirm this refund. Check the card machine screen or receipt. Did it go through?");
    case CardFlowStage::unreachable:
      return QStringLiteral("We’re still checking. Don’t give any money back yet.");
    case CardFlowStage::waiting:
      break;
  }
  // Reached in the waiting stage alone; a signature check, a question or an unreachable machine
  // has returned its own words above.
  if (_tooLate) return QStringLiteral("It’s too late to cancel. Finish on the card machine.");
  return QStringLiteral("Ask the customer to tap, insert or swipe the card the money goes back to.");
}

QString CardRefundWindow::icon() const {
  return _failure ? QStringLiteral("credit_card_off") : QStringLiteral("contactless");
}

QString CardRefundWindow::amountText() const { return formatPence(_pence); }

// A failure outranks the stage, which keeps its last value after fail(). Waiting and unreachable
// share the progress face and differ in their words.
CardRefundWindow::Face CardRefundWindow::face() const {
  if (_failure) return Face::Failed;
  if (_stage == CardFlowStage::signature) return Face::Signature;
  if (_stage == CardFlowStage::askApproved) return Face::Ask;
  return Face::Progress;
}

// Left out while unreachable, where text() already says the till is still checking.
bool CardRefundWindow::stillWaiting() const { return !_failure && _longWait && _stage != CardFlowStage::unreachable; }

// Example: before a refusal the key shows; after "too late" it hides; once the long wait has
// passed it shows again, and that press is a forced cancel.
bool CardRefundWindow::cancelShown() const { return !_failure && (!_tooLate || _longWait); }

// Leaves _closed unset, so the window stays with its reason until staff call close().
void CardRefundWindow::fail(QString title, QString text) {
  _failure = std::make_pair(std::move(title), std::move(text));
  emit stateChanged();
}

// The first call wins, so closed is emitted once. The result is stored before the signal because
// refundOnCardMachine() reads it on waking.
void CardRefundWindow::finish(std::optional<CardResult> result) {
  if (_closed) return;
  _closed = true;
  _result = std::move(result);
  _longWaitTimer->stop();
  emit closed();
}

// Does nothing while the refund is still running: staff can leave by this way only after a
// failure.
void CardRefundWindow::close() {
  if (_failure) finish(std::nullopt);
}

void CardRefundWindow::answer(bool yes) {
  if (_question) _question->give(yes);
}

// Puts a question on screen and suspends until answer() or the destructor settles it. The question
// is shared between window and coroutine, so it outlasts whichever goes first. Stage and question
// are set before the signal, since the view may read or answer at once.
QCoro::Task<bool> CardRefundWindow::ask(CardFlowStage stage) {
  QPointer<CardRefundWindow> self(this);
  auto question = std::make_shared<Question>();
  _question = question;
  _stage = stage;
  emit stateChanged();
  Question::Waiting waiting{question.get()};
  const bool yes = co_await waiting;
  if (self && !_closed) {
    _stage = CardFlowStage::waiting;
    emit stateChanged();
  }
  co_return yes;
}

// The signature stage is skipped here because confirmSignature brings it up through ask(), which
// also has a question to answer. Losing the machine withdraws an earlier "too late", so cancel is
// offered again and starts unforced.
void CardRefundWindow::progress(CardStage stage) {
  if (_closed || stage == CardStage::signature) return;
  const CardFlowStage next = stage == CardStage::unreachable ? CardFlowStage::unreachable : CardFlowStage::waiting;
  if (next == CardFlowStage::unreachable) _tooLate = false;
  if (next == _stage) return;
  _stage = next;
  emit stateChanged();
}

void CardRefundWindow::cancel() {
  if (_failure || _cancelling || !cancelShown()) return;
  // Read before _tooLate is cleared below. First press: force is false; if the machine throws
  // CardTooLateToCancel, _tooLate becomes true; the next press then sends force as true.
  const bool force = _tooLate;
  _cancelling = true;
  _tooLate = false;
  emit stateChanged();
  std::shared_ptr<CardTerminal> terminal = _terminal ? _terminal : _services.machines.terminal();
  if (!terminal) return;
  // Captures nothing and takes what it needs as parameters: those are kept in the coroutine frame,
  // while captures would end with the lambda object when cancel() returns.
  auto cancelling = [](QPointer<CardRefundWindow> self, std::shared_ptr<CardTerminal> on, QString reference,
                       bool forced) -> QCoro::Task<> {
    bool tooLate = false;
    try {
      auto asking = on->cancel(reference, forced);
      co_await asking;
      // An accepted cancel leaves _cancelling set; the outcome of the charge in run() decides what
      // the window shows next.
      co_return;
    } catch (const CardTooLateToCancel&) {
      tooLate = true;
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("cancel card refund"));
    }
    if (!self || self->_closed) co_return;
    self->_cancelling = false;
    if (tooLate) self->_tooLate = true;
    emit self->stateChanged();
  };
  // The task is dropped on purpose: a QCoro task starts at once and runs on without its Task
  // object.
  auto started = cancelling(this, terminal, _reference, force);
}

QCoro::Task<> CardRefundWindow::run() {
  QPointer<CardRefundWindow> self(this);
  auto ready = _services.machines.linkReady();
  co_await ready;
  if (!self || _closed) co_return;
  std::shared_ptr<CardTerminal> terminal = _services.machines.terminal();
  if (!terminal || !terminal->linked()) {
    fail(kNotGivenBack,
         QStringLiteral("No card machine is linked to this till. Nothing was given back. Ask a manager."));
    co_return;
  }
  // Kept so that cancel() goes to the machine that has the charge, even if the till's terminal is
  // changed meanwhile.
  _terminal = terminal;
  const PendingCard card{.reference = _reference,
                         .amountPence = _pence,
                         .cashbackPence = 0,
                         .kind = CardKind::refund,
                         .shiftId = std::nullopt,
                         .refundOf = _refundOf};
  auto sounding = cardSoundWithin(_services.sound, CardPayment::kSoundLimit);
  co_await sounding;
  if (!self || _closed) {
    // Nothing was stored yet; a stale document of this refund is not left behind.
    co_return;
  }
  // Any step from here on may end with the window gone: what it holds is kept.
  auto pending = _services.pending;
  auto abandoned = _services.abandoned;
  auto log = _services.log;
  // The outcome is gathered in locals and shown at the end, after the pending document has been
  // cleared.
  std::optional<std::pair<QString, QString>> failure;
  bool approvedNow = false;
  std::optional<CardResult> result;
  try {
    // Stored before the charge, so a till that stops midway finds the refund at its next start. A
    // save that throws goes to the catch below and the machine is not charged.
    if (pending) {
      auto saving = pending->save(card);
      co_await saving;
    }
    CardChargeOptions options;
    options.kind = CardKind::refund;
    options.refundOf = _refundOf;
    options.onProgress = [self](CardStage stage) {
      if (self) self->progress(stage);
    };
    // With the window gone nobody can compare signatures, so the answer is no.
    options.confirmSignature = [self]() -> QCoro::Task<bool> {
      if (!self) co_return false;
      auto asking = self->ask(CardFlowStage::signature);
      co_return co_await asking;
    };
    auto charging = terminal->charge(_pence, _reference, std::move(options));
    result = co_await charging;
    // Gone before the machine answered: the stored document settles it at the next start.
    if (!self || _closed) co_return;
    switch (result->outcome) {
      case CardOutcome::approved:
        approvedNow = true;
        break;
      case CardOutcome::declined:
        failure = std::make_pair(kNotGivenBack, QStringLiteral("Declined. Nothing was given back."));
        break;
      case CardOutcome::cancelled:
        failure = std::make_pair(QStringLiteral("Refund cancelled"),
                                 QStringLiteral("Refund cancelled. Nothing was given back."));
        break;
      // The machine can't say, so staff decide. Yes counts as approved and passes on the machine's
      // result as it is; no puts the refund on the abandoned list before the failure is shown.
      case CardOutcome::unknown: {
        auto asking = ask(CardFlowStage::askApproved);
        const bool yes = co_await asking;
        if (!self || _closed) co_return;
        logCardAnsweredAtTill(log.get(), card, yes);
        if (yes) {
          approvedNow = true;
        } else {
          if (abandoned) {
            auto adding = abandoned->add(card, tillNow(), false);
            co_await adding;
          }
          failure = std::make_pair(kNotGivenBack, QStringLiteral("The refund isn’t on the till. To try again, start "
                                                                 "the refund again. Don’t give cash."));
        }
        break;
      }
      // Staff are not asked here: the refund goes straight to the abandoned list and the window
      // tells them what to check.
      case CardOutcome::unconfirmed:
        if (abandoned) {
          auto adding = abandoned->add(card, tillNow(), false);
          co_await adding;
        }
        failure = std::make_pair(QStringLiteral("Refund not confirmed"),
                                 QStringLiteral("We couldn’t confirm the refund. Check the card machine. If it "
                                                "shows refunded, tell your manager. Don’t give cash."));
        break;
    }
  } catch (...) {
    failure = std::make_pair(kNotGivenBack,
                             describeError(std::current_exception(), std::nullopt, QStringLiteral("card refund"),
                                           QStringLiteral("The card machine didn’t answer. Nothing "
                                                          "was given back; try again.")));
  }
  // Runs after a thrown error too. The abandoned list is written first, so an unclear refund is
  // not dropped here before it is recorded there. A failed clear is just reported, as the outcome
  // already stands.
  if (pending) {
    try {
      auto clearing = pending->clear();
      co_await clearing;
    } catch (...) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("clear pending card"));
    }
  }
  if (!self || _closed) co_return;
  if (approvedNow) {
    finish(result);
  } else if (failure) {
    fail(failure->first, failure->second);
  }
}

QCoro::Task<std::optional<CardResult>> refundOnCardMachine(QQuickItem* over, qint64 pence,
                                                           std::optional<QString> refundOf,
                                                           CardRefundServices services) {
  QPointer<QQuickItem> screen(over);
  auto* window = new CardRefundWindow(pence, std::move(refundOf), std::move(services));
  QPointer<CardRefundWindow> alive(window);
  QPointer<QQuickItem> dialog = openDialogOver(
      screen, QStringLiteral("Vantrel/Payment/presentation/CardMachineDialog.qml"), window, "the card refund window");
  auto running = window->run();
  // run() may have closed the window before its first suspension; waiting for a signal already
  // emitted would not end.
  if (!window->isClosed()) co_await qCoro(window, &CardRefundWindow::closed);
  // A window that is gone counts as no result, so the caller gives no money.
  const std::optional<CardResult> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  if (result && screen) {
    showCardApproved(screen, pence, QStringLiteral("Refund approved"),
                     sentBackWords(result->cardType, result->cardLast4));
  }
  co_return result;
}
