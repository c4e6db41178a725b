/*
 * Holds the cashback amount as keyed text and works out the pence, the limit check and the note
 * from it when they are read. Keys and quick amounts replace that text and emit changed. Adding,
 * removing and dismissing end in finish, which stores the answer and emits closed;
 * showCashbackDialog waits for that signal, reads the answer and then deletes the dialog.
 */
#include "features/payment/presentation/cashback_question.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <QQuickItem>
#include <QVariantMap>

#include <array>

#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

constexpr std::array<qint64, 8> kQuickAmounts{500, 1000, 1500, 2000, 2500, 3000, 4000, 5000};

QString noteLabel(qint64 pence) {
  QString text = formatPence(pence);
  if (text.endsWith(QLatin1String(".00"))) text.chop(3);
  return text;
}

}  // namespace

CashbackQuestion::CashbackQuestion(qint64 currentPence, qint64 maxPence, QObject* parent)
    : QObject(parent), _current(currentPence), _max(maxPence) {
  if (currentPence > 0) _text = moneyFromDigits(QString::number(currentPence));
}

QVariantList CashbackQuestion::quickAmounts() const {
  QVariantList list;
  for (const qint64 pence : kQuickAmounts) {
    // With a most of 1800 pence, 500, 1000 and 1500 are offered and 2000 upward are left out.
    if (pence > _max) continue;
    list.append(QVariantMap{{QStringLiteral("pence"), pence}, {QStringLiteral("label"), noteLabel(pence)}});
  }
  return list;
}

std::optional<qint64> CashbackQuestion::value() const { return parsePence(_text); }

// Text that gives no amount counts as 0, so an empty field is not over. An amount equal to the
// most is still allowed.
bool CashbackQuestion::over() const { return value().value_or(0) > _max; }

QString CashbackQuestion::overNote() const {
  return over() ? QStringLiteral("The most cashback is ") + formatPence(_max) + QLatin1Char('.') : QString();
}

bool CashbackQuestion::canAdd() const { return value().value_or(0) >= 1 && !over(); }

QString CashbackQuestion::currency() const { return currencySymbol(); }

void CashbackQuestion::key(const QString& key) {
  const QString next = keyMoney(_text, key);
  if (next == _text) return;
  _text = next;
  emit changed();
}

void CashbackQuestion::fill(qint64 pence) {
  _text = moneyFromDigits(QString::number(pence));
  emit changed();
}

void CashbackQuestion::add() {
  if (canAdd()) finish(value());
}

void CashbackQuestion::removeCashback() {
  if (canRemove()) finish(0);
}

void CashbackQuestion::dismiss() { finish(std::nullopt); }

void CashbackQuestion::finish(std::optional<qint64> result) {
  // The first answer stands: a second press cannot replace the result or emit closed again.
  if (_closed) return;
  _closed = true;
  _result = result;
  emit closed();
}

QCoro::Task<std::optional<qint64>> showCashbackDialog(QQuickItem* over, qint64 currentPence, qint64 maxPence) {
  auto* question = new CashbackQuestion(currentPence, maxPence);
  QPointer<CashbackQuestion> alive(question);
  QPointer<QQuickItem> dialog = openDialogOver(over, QStringLiteral("Vantrel/Payment/presentation/CashbackDialog.qml"),
                                               question, "the cashback dialog");
  co_await qCoro(question, &CashbackQuestion::closed);
  const std::optional<qint64> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
