/*
 * Takes one card leg of a refund through the window's steps: sending() goes from Ask or NotKnown
 * to Sending, and from there to Refused, to NotKnown or to finish with an approved result. Titles,
 * texts and key labels are worked out from the current step, so moveTo refreshes them with one
 * signal. A send works on its own copies of the leg, the reason and the log, because the window
 * may be deleted while it waits. showCardRefundDialog waits for closed and turns the way the
 * window ended into a result, an exception or none.
 */
#include "features/payment/presentation/linked_refund.h"

#include <QPointer>
#include <QQuickItem>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "core/hardware/device_log.h"
#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/card_words.h"
#include "features/payment/session/card_payment.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

namespace {

const QString kNothingGivenBack = QStringLiteral("Nothing was given back.");

// The member pointer picks the field to read. A leg without card details and a card without that
// field both give none, so callers have one case to handle.
std::optional<QString> cardField(const CardLeg& leg, std::optional<QString> CardDetails::*field) {
  if (!leg.payment.card) return std::nullopt;
  return (*leg.payment.card).*field;
}

QString knownDigits(const CardLeg& leg) { return cardField(leg, &CardDetails::last4).value_or(QString()).trimmed(); }

// One device-log entry per step of the send, naming the leg by its reference
// and the card's provider; never the card's digits.
void logStep(DeviceLog& log, const CardLeg& leg, const QString& word, bool ok, const std::optional<QString>& message) {
  DeviceLogEntry entry =
      DeviceLog::newEntry(LogSource::terminal, QStringLiteral("card refund %1 %2").arg(leg.pence).arg(word), ok);
  entry.message = message;
  const QString provider = leg.payment.card ? leg.payment.card->provider : QString();
  entry.detail = QStringLiteral("reference ") + leg.reference + QStringLiteral(", ") + provider;
  log.add(std::move(entry));
}

}  // namespace

LinkedRefundWindow::LinkedRefundWindow(CardLeg leg, QString reason, LinkedRefundServices services, QObject* parent)
    : QObject(parent), _leg(std::move(leg)), _reason(std::move(reason)), _services(std::move(services)) {}

// A window taken away with its screen still answers its opener, with nothing approved.
LinkedRefundWindow::~LinkedRefundWindow() { finish(std::nullopt); }

QString LinkedRefundWindow::title() const {
  switch (_step) {
    case Step::Ask:
      return QStringLiteral("Send refund?");
    case Step::Sending:
      return QStringLiteral("Sending the refund");
    case Step::Refused:
      return QStringLiteral("Refund not sent");
    case Step::NotKnown:
      break;
  }
  return QStringLiteral("Can’t confirm the refund");
}

QString LinkedRefundWindow::icon() const {
  switch (_step) {
    case Step::Refused:
      return QStringLiteral("credit_card_off");
    case Step::NotKnown:
      return QStringLiteral("help");
    case Step::Ask:
    case Step::Sending:
      break;
  }
  return QStringLiteral("credit_card");
}

QString LinkedRefundWindow::amountText() const { return formatPence(_leg.pence); }

QString LinkedRefundWindow::text() const {
  switch (_step) {
    case Step::Ask:
      return QStringLiteral("Goes back to ") +
             refundCardWords(cardField(_leg, &CardDetails::cardType), cardField(_leg, &CardDetails::last4)) +
             QLatin1Char('.');
    case Step::Sending:
      return QStringLiteral("Going back to the card. One moment.");
    case Step::Refused:
    case Step::NotKnown:
      break;
  }
  return {};
}

QString LinkedRefundWindow::note() const {
  if (_step != Step::Ask) return {};
  const QString machine = QStringLiteral("The card machine isn’t used.");
  const QString digits = knownDigits(_leg);
  // Blank digits count as unknown, so staff are not asked to check the card against an empty
  // number.
  if (digits.isEmpty()) return machine;
  return machine + QStringLiteral(" Check the customer’s card ends ") + digits + QLatin1Char('.');
}

QString LinkedRefundWindow::error() const {
  switch (_step) {
    case Step::Refused:
      // The refusal's own words may already say that nothing was given back; the sentence is added
      // just when it is missing, so staff don't read it twice.
      return _refusal.contains(kNothingGivenBack) ? _refusal : _refusal + QLatin1Char(' ') + kNothingGivenBack;
    case Step::NotKnown:
      return QStringLiteral("Don’t give any money back yet. Press Try again. The customer won’t be refunded twice.");
    case Step::Ask:
    case Step::Sending:
      break;
  }
  return {};
}

QString LinkedRefundWindow::sendLabel() const {
  switch (_step) {
    case Step::Ask:
      return QStringLiteral("Send refund");
    case Step::NotKnown:
      return QStringLiteral("Try again");
    case Step::Sending:
    case Step::Refused:
      break;
  }
  return {};
}

// The task object goes when this call returns, but a QCoro coroutine runs on without it, so the
// send continues after the key press.
void LinkedRefundWindow::send() { auto started = sending(); }

void LinkedRefundWindow::close() {
  if (_step != Step::Sending) finish(std::nullopt);
}

void LinkedRefundWindow::moveTo(Step step) {
  _step = step;
  emit stateChanged();
}

void LinkedRefundWindow::finish(std::optional<CardRefundResult> result) {
  // The destructor comes through here too. Without this check, deleting a window that ended
  // approved would overwrite its result with none and emit closed a second time.
  if (_closed) return;
  _closed = true;
  _result = std::move(result);
  emit closed();
}

QCoro::Task<> LinkedRefundWindow::sending() {
  // One request at a time leaves the window: a second press waits for nothing.
  if (_step == Step::Sending || _step == Step::Refused || _closed) co_return;
  // Members may be touched after a wait only if this pointer is still set, so it is tested after
  // the sound and again after the refund call.
  QPointer<LinkedRefundWindow> self(this);
  const std::shared_ptr<CardRefunds> refunds = _services.refunds;
  // Without a refund service nothing can have left the till, so this ends as Refused and not as
  // NotKnown.
  if (!refunds) {
    _refusal = CardRefundRefused::kCantRefund;
    moveTo(Step::Refused);
    co_return;
  }
  // The send outlives a window taken away meanwhile: what it logs is held here.
  const CardLeg leg = _leg;
  const QString reason = _reason;
  const std::shared_ptr<DeviceLog> log = _services.log;
  // The step changes before the first wait, so a second press during the sound meets the check at
  // the top and returns.
  moveTo(Step::Sending);
  logStep(*log, leg, QStringLiteral("sent"), true, std::nullopt);
  auto sounding = cardSoundWithin(_services.sound, CardPayment::kSoundLimit);
  co_await sounding;
  // If the window went during the sound, the send stops before the refund is asked for.
  if (!self) co_return;

  const std::optional<QString> refundOf = cardField(leg, &CardDetails::providerRef);
  std::optional<CardRefundResult> answer;
  // After the try block these two tell the outcome: a refusal means nothing was given back, an
  // answer must still be checked for approval, and neither means the outcome is not known.
  std::optional<QString> refusal;
  try {
    // The refund needs the provider's reference of the payment it reverses. Throwing here sends a
    // missing or empty one down the same path as a refusal from the service, with the same log
    // entry and window step.
    if (!refundOf || refundOf->isEmpty()) throw CardRefundRefused(CardRefundRefused::kCantRefund);
    auto giving = refunds->refund(leg.pence, reason, leg.reference, *refundOf);
    answer = co_await giving;
  } catch (const CardRefundRefused& refused) {
    refusal = refused.message();
  } catch (...) {
    // Any other failure says nothing about whether the money went, so it is reported and both
    // values stay empty, which leads to NotKnown and the Try again key.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("card refund"));
  }
  if (refusal) {
    // Logged before the window is checked, so the outcome reaches the device log even when the
    // window has gone.
    logStep(*log, leg, QStringLiteral("refused"), false, refusal);
    if (!self) co_return;
    _refusal = *refusal;
    moveTo(Step::Refused);
    co_return;
  }
  // An answer with an outcome other than approved is treated like no answer at all: staff see
  // NotKnown and can send the same reference again.
  const bool approved = answer && answer->outcome == CardRefundOutcome::approved;
  logStep(*log, leg, approved ? QStringLiteral("approved") : QStringLiteral("not known"), approved, std::nullopt);
  if (!self) co_return;
  if (!approved) {
    moveTo(Step::NotKnown);
    co_return;
  }
  CardRefundResult result = *answer;
  // The backend may not say which card it went to: it went to the card that paid.
  if (!result.cardType) result.cardType = cardField(leg, &CardDetails::cardType);
  // The type and the digits are filled in separately, so whichever one the answer did give is
  // kept.
  if (!result.last4) result.last4 = cardField(leg, &CardDetails::last4);
  finish(std::move(result));
}

QCoro::Task<std::optional<CardRefundResult>> showCardRefundDialog(QQuickItem* over, CardLeg leg, QString reason,
                                                                  LinkedRefundServices services) {
  QPointer<QQuickItem> screen(over);
  // Read before the leg is moved into the window; the approved window and the toast need the
  // amount later.
  const qint64 pence = leg.pence;
  auto* window = new LinkedRefundWindow(std::move(leg), std::move(reason), std::move(services));
  QPointer<LinkedRefundWindow> alive(window);
  QPointer<QQuickItem> dialog = openDialogOver(
      screen, QStringLiteral("Vantrel/Payment/presentation/LinkedRefundDialog.qml"), window, "the card refund window");
  // A window that has closed already has emitted its signal, and waiting for it now would not end.
  if (!window->isClosed()) co_await qCoro(window, &LinkedRefundWindow::closed);
  const std::optional<CardRefundResult> result = alive ? alive->result() : std::nullopt;
  // The words are copied while the window still exists, because the dialog is deleted before they
  // are thrown.
  const std::optional<QString> refused =
      alive && alive->step() == LinkedRefundWindow::Step::Refused ? std::optional(alive->error()) : std::nullopt;
  if (dialog) dialog->deleteLater();
  if (refused) throw CardRefundRefused(*refused);
  // If the screen has gone, the approved window and the toast are skipped, but the caller still
  // gets the result.
  if (result && screen) {
    const QString toast = formatPence(pence) + QStringLiteral(" sent back to ") +
                          refundCardWords(result->cardType, result->last4) +
                          QStringLiteral(". It can take a few days to reach the customer.");
    showCardApproved(screen, pence, QStringLiteral("Refund approved"), sentBackWords(result->cardType, result->last4),
                     [screen, toast] { showToast(screen, toast, ToastKind::warning); });
  }
  co_return result;
}
