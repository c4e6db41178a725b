/*
 * Puts the outcome of a cancelled card payment into words and shows it in a dialog. The card's
 * news value picks one of three messages: sent back, no answer, or still charged.
 * showCardNewsDialog hands a CardNews to the dialog and waits until dismiss() emits closed.
 */
#include "features/payment/presentation/card_news.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

std::optional<QString> cardWords(const AbandonedCard& card) {
  const QString digits = card.last4.value_or(QString()).trimmed();
  if (digits.isEmpty()) return std::nullopt;
  return QStringLiteral("the card ending ") + digits;
}

}  // namespace

// Everything but "sent_back" is a failure, a card with no news at all and "no_answer" included.
// That is why title() and text() must test unanswered() before they settle on the "still charged"
// words.
bool CardNews::failure() const { return _card.news != QStringLiteral("sent_back"); }

// The card service never said what became of the payment: nobody knows
// whether money moved, so the words say only that.
bool CardNews::unanswered() const { return _card.news == QStringLiteral("no_answer"); }

QString CardNews::title() const {
  if (unanswered()) return QStringLiteral("Cancelled payment not settled");
  return failure() ? QStringLiteral("Cancelled payment still charged") : QStringLiteral("Cancelled payment sent back");
}

// With last4 "4242" each message names "the card ending 4242"; without digits the wording falls
// back to a general phrase for the card.
QString CardNews::text() const {
  const QString amount = formatPence(_card.amountPence);
  if (!failure()) {
    return amount + QStringLiteral(" was charged after it was cancelled. It’s been sent back to ") +
           cardWords(_card).value_or(QStringLiteral("the card that paid")) + QLatin1Char('.');
  }
  if (unanswered()) {
    return QStringLiteral("We don’t know whether ") + amount + QStringLiteral(" was taken from ") +
           cardWords(_card).value_or(QStringLiteral("the customer’s card")) +
           QStringLiteral(
               ": the card service gave no final answer in 24 hours. That payment was cancelled, so it isn’t on "
               "any sale. Tell your manager.");
  }
  return amount + QStringLiteral(" was taken from ") +
         cardWords(_card).value_or(QStringLiteral("the customer’s card")) +
         QStringLiteral(
             ", but that payment was cancelled, so it isn’t on any sale. We couldn’t send it back. Tell "
             "your manager.");
}

// Later calls do nothing, so closed goes out once however often the dialog is dismissed.
void CardNews::dismiss() {
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showCardNewsDialog(QQuickItem* over, AbandonedCard card) {
  auto* news = new CardNews(std::move(card));
  QPointer<QQuickItem> dialog =
      openDialogOver(over, QStringLiteral("Vantrel/Payment/presentation/CardNewsDialog.qml"), news, "card news");
  // The coroutine is suspended here until closed is emitted, so a caller awaiting it carries on
  // only after the dialog is dismissed.
  co_await qCoro(news, &CardNews::closed);
  // The dialog may have been destroyed during the wait; the QPointer is then null and there is
  // nothing left to delete.
  if (dialog) dialog->deleteLater();
}
