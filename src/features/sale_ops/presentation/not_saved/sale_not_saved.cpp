/*
 * Turns the payment's save state into what the gate shows, and passes its two buttons on to the
 * payment. The failure count and the saving flag live in the payment, whose changed() is passed
 * on; only the error text and the running give-up are kept here. One failure offers another try,
 * and a second one offers closing as well.
 */
#include "features/sale_ops/presentation/not_saved/sale_not_saved.h"

#include <algorithm>
#include <exception>

#include "features/payment/session/payment_controller.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"

SaleNotSavedController::SaleNotSavedController(PaymentController& payment, QObject* parent)
    : QObject(parent), _payment(&payment) {
  connect(&payment, &PaymentController::changed, this, &SaleNotSavedController::changed);
}

bool SaleNotSavedController::shut() const {
  return _payment && _payment->state().saveFailures > 0 && !_payment->state().done;
}

bool SaleNotSavedController::busy() const { return _givingUp || (_payment && _payment->state().saving); }

bool SaleNotSavedController::failedAgain() const { return _payment && _payment->state().saveFailures > 1; }

QString SaleNotSavedController::cardTotal() const {
  qint64 pence = 0;
  if (_payment) {
    for (const Tender& tender : _payment->state().tenders) {
      // Cashback is added because the card was charged for it too: 500 pence of goods with 2000 of
      // cashback counts as 2500.
      if (tender.method == PaymentMethod::card) pence += tender.amountPence + tender.cashbackPence;
    }
  }
  return formatPence(pence);
}

QString SaleNotSavedController::instruction() const {
  // Also covers a payment that is gone, as failedAgain() is then false; the lines below rely on
  // this when they use _payment.
  if (!failedAgain()) return QStringLiteral("Press Try again.");
  QString words = _payment->canSendUnsavedBack()
                      ? QStringLiteral(
                            "Still not saving? Press Close. We’ll try to send the money back to the card. "
                            "Then tell your manager.")
                      : QStringLiteral(
                            "Still not saving? Press Close and tell your manager. The card machine has "
                            "taken the money.");
  const QList<Tender>& tenders = _payment->state().tenders;
  const bool anyCash =
      std::any_of(tenders.begin(), tenders.end(), [](const Tender& t) { return t.method == PaymentMethod::cash; });
  if (anyCash) words += QStringLiteral(" Give back any cash.");
  return words;
}

QString SaleNotSavedController::mainLabel() const {
  return _payment && _payment->state().saving ? QStringLiteral("Saving…") : QStringLiteral("Try again");
}

void SaleNotSavedController::setError(std::optional<QString> error) {
  // An unchanged text sends no signal, so QML is not made to read everything again.
  if (error == _error) return;
  _error = std::move(error);
  emit changed();
}

QCoro::Task<> SaleNotSavedController::tryAgain() {
  if (busy() || !_payment) co_return;
  // The controller may be destroyed during the wait. The failure is still described then, but no
  // longer stored.
  QPointer<SaleNotSavedController> self(this);
  setError(std::nullopt);
  try {
    co_await _payment->saveAgain();
  } catch (...) {
    const QString sentence =
        describeError(std::current_exception(), currentStack(), QStringLiteral("save the sale again"),
                      QStringLiteral("That didn’t work. Press Try again."));
    if (self) setError(sentence);
  }
}

QCoro::Task<> SaleNotSavedController::giveUp() {
  if (_givingUp || !_payment) co_return;
  QPointer<SaleNotSavedController> self(this);
  // Set before the wait, so busy() turns both buttons off and a second call returns at once.
  _givingUp = true;
  _error.reset();
  emit changed();
  std::optional<QString> failure;
  try {
    co_await _payment->giveUpUnsaved();
  } catch (...) {
    failure = describeError(std::current_exception(), currentStack(), QStringLiteral("give up an unsaved sale"),
                            QStringLiteral("That didn’t work. Press Close again."));
  }
  if (!self) co_return;
  // The flag and the outcome change together, so one changed() shows the button and any error at
  // the same time.
  _givingUp = false;
  _error = failure;
  emit changed();
}

void SaleNotSavedController::tapTryAgain() { auto trying = tryAgain(); }

void SaleNotSavedController::tapClose() {
  // giveUp() does not itself check for a second failure or a running save, so this test keeps an
  // early tap from abandoning the sale.
  if (!closeShown()) return;
  auto closing = giveUp();
}
