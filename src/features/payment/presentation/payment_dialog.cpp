/*
 * Puts a running payment on screen: what the window shows is worked out from the
 * PaymentController's state, and the keys call back into that controller. When the payment reports
 * a change, paymentChanged compares a new snapshot of the shown values with the last one, signals
 * the groups that differ, and closes the window once the state holds a completed sale. Steps that
 * wait, such as taking cash or topping up the float, go through run, which has their failures
 * reported. showPaymentDialog prepares the payment, opens the window and waits for closed to read
 * the sale.
 */
#include "features/payment/presentation/payment_dialog.h"

#include <QQuickItem>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

PaymentDialogController::PaymentDialogController(PaymentDialogServices services, QObject* parent)
    : QObject(parent),
      _services(services),
      _payment(&services.payment),
      _voucherName(services.voucher.voucherTender().name),
      _voucherHidden(services.voucher.voucherHidden()) {
  // The first snapshot needs the payment and the voucher name, so it is taken here, after the
  // members are set, and gives the first change something to compare with.
  _shown = shownNow();
  connect(_payment, &PaymentController::changed, this, &PaymentDialogController::paymentChanged);
}

// The groups match the change signals. A new value shown by the window must join the group of its
// signal, or a change in that value alone would not reach the screen.
PaymentDialogController::Shown PaymentDialogController::shownNow() const {
  return Shown{
      .tenders = {caption(), leftText(), tenders()},
      .keyed = {keyedText(), leftNote(), changeText()},
      .shortfall = {shortfall(), shortText()},
      .error = {error()},
      .keys = {busy(), cashEnabled(), voucherEnabled(), cardEnabled(), quickEnabled(), cardLabel(), closeShown()}};
}

void PaymentDialogController::paymentChanged() {
  // The new snapshot is stored before any signal goes out, so a change set off by a handler is
  // compared with current values and not with old ones.
  const Shown was = std::exchange(_shown, shownNow());
  if (was.tenders != _shown.tenders) emit tendersChanged();
  if (was.keyed != _shown.keyed) emit keyedChanged();
  if (was.shortfall != _shown.shortfall) emit shortfallChanged();
  if (was.error != _shown.error) emit errorChanged();
  if (was.keys != _shown.keys) emit keysChanged();
  // Comes last, so the final values are signalled before the window closes.
  closeWhenDone();
}

const PaymentState& PaymentDialogController::state() const {
  // Stands in when the payment has been deleted, so readers get an empty state. It is static
  // because the function returns a reference.
  static const PaymentState none;
  return _payment ? _payment->state() : none;
}

qint64 PaymentDialogController::left() const { return _payment ? _payment->left() : 0; }

QString PaymentDialogController::caption() const {
  return state().tenders.isEmpty() ? QStringLiteral("To pay") : QStringLiteral("Left to pay");
}

QString PaymentDialogController::leftText() const { return formatPence(left()); }

QVariantList PaymentDialogController::tenders() const {
  QVariantList list;
  for (const Tender& tender : state().tenders) {
    QString method;
    switch (tender.method) {
      case PaymentMethod::cash:
        method = QStringLiteral("Cash");
        break;
      case PaymentMethod::card:
        method = QStringLiteral("Card");
        break;
      case PaymentMethod::voucher:
        method = _voucherName;
        break;
    }
    // A card tender is marked as not removable, and remove() checks the same rule again before it
    // acts.
    list.append(QVariantMap{{QStringLiteral("label"), method + QStringLiteral(" paid")},
                            {QStringLiteral("amount"), formatPence(tender.amountPence)},
                            {QStringLiteral("removable"), tender.method != PaymentMethod::card}});
  }
  return list;
}

QString PaymentDialogController::keyedText() const {
  return state().tendered.isEmpty() ? QString() : currency() + state().tendered;
}

bool PaymentDialogController::leftNoteShown() const {
  const std::optional<qint64> keyed = state().keyed();
  // With 1200 left, keying 500 notes that 700 will be left. Keying 1200 or more shows change
  // instead, so the two texts don't appear together.
  return keyed && *keyed < left();
}

QString PaymentDialogController::leftNote() const {
  if (!leftNoteShown()) return {};
  return formatPence(left() - *state().keyed()) + QStringLiteral(" will be left to pay.");
}

bool PaymentDialogController::changeShown() const {
  const std::optional<qint64> keyed = state().keyed();
  // The exact amount counts here too and shows a change of zero.
  return keyed && *keyed >= left();
}

QString PaymentDialogController::changeText() const {
  if (!changeShown()) return {};
  return formatPence(*state().keyed() - left());
}

bool PaymentDialogController::shortfall() const { return state().shortfall.has_value(); }

QString PaymentDialogController::shortText() const {
  if (!state().shortfall) return {};
  const Tender& tender = state().shortfall->tender;
  // For cash, 2000 handed over for 1250 needs 750 in change. A missing tendered amount counts as
  // exact, and other methods need no change.
  const qint64 change =
      tender.method == PaymentMethod::cash ? tender.tenderedPence.value_or(tender.amountPence) - tender.amountPence : 0;
  return QStringLiteral("The customer needs ") + formatPence(change) +
         QStringLiteral(" change, but the drawer only has ") + formatPence(state().shortfall->drawerPence) +
         QLatin1Char('.');
}

QString PaymentDialogController::error() const {
  // The error text stays empty once saveFailures is above zero, even if the state holds an error.
  return state().error && state().saveFailures == 0 ? *state().error : QString();
}

bool PaymentDialogController::busy() const { return state().busy(); }

bool PaymentDialogController::cashEnabled() const {
  // Nothing keyed counts as 0, so the key stays off until at least one penny is keyed. Cashback
  // also turns it off, because it goes with a card payment.
  return !busy() && state().cashbackPence <= 0 && !shortfall() && state().keyed().value_or(0) >= 1;
}

bool PaymentDialogController::voucherEnabled() const { return !busy() && state().cashbackPence <= 0 && !shortfall(); }

// Unlike cash and voucher, card stays available while cashback is set.
bool PaymentDialogController::cardEnabled() const { return !busy() && !shortfall() && _services.card.cardActive(); }

// A shortfall is not part of this check, so note() and exact() test for it themselves.
bool PaymentDialogController::quickEnabled() const { return !busy() && state().cashbackPence <= 0; }

QString PaymentDialogController::cardLabel() const {
  return state().cardInProgress ? QStringLiteral("Waiting for card…") : QStringLiteral("Card");
}

bool PaymentDialogController::closeShown() const { return !state().cardInProgress; }

QString PaymentDialogController::currency() const { return currencySymbol(); }

QVariantList PaymentDialogController::noteKeys() const {
  QVariantList keys;
  for (const qint64 pence : {500, 1000, 2000, 5000}) {
    keys.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("note-%1").arg(pence)},
                            {QStringLiteral("pence"), pence},
                            {QStringLiteral("label"), currency() + QString::number(pence / 100)}});
  }
  return keys;
}

void PaymentDialogController::run(QCoro::Task<> step, const char* what) {
  // The local task is dropped on return, but the QCoro coroutine goes on to its end, so the key
  // press does not wait for the payment.
  auto running = reportingFailures(std::move(step), QString::fromLatin1(what));
}

void PaymentDialogController::key(const QString& key) {
  if (_payment) _payment->key(key);
}

void PaymentDialogController::backspace() {
  if (_payment) _payment->backspace();
}

void PaymentDialogController::note(qint64 pence) {
  if (_payment && quickEnabled() && !shortfall()) _payment->addNote(pence);
}

void PaymentDialogController::exact() {
  // Passes the amount left to pay, whatever has been keyed; cash() below goes by the keyed amount.
  if (_payment && quickEnabled() && !shortfall()) run(_payment->cash(left()), "cash");
}

void PaymentDialogController::cash() {
  if (_payment && cashEnabled()) run(_payment->cash(), "cash");
}

void PaymentDialogController::voucher() {
  if (_payment && voucherEnabled()) run(_payment->voucher(), "voucher");
}

void PaymentDialogController::remove(int index) {
  // The index comes from the screen and is checked against the current list, since QList::at needs
  // a valid one.
  if (_payment && !busy() && index >= 0 && index < state().tenders.size() &&
      state().tenders.at(index).method != PaymentMethod::card) {
    _payment->remove(index);
  }
}

void PaymentDialogController::card() {
  if (_payment && cardEnabled()) run(_services.cardPaying.payByCard(), "card payment");
}

void PaymentDialogController::close() {
  if (_closed || !closeShown()) return;
  // Tenders taken stay with the payment; only the keyed amount goes.
  if (_payment) _payment->clear();
  _closed = true;
  emit closed();
}

void PaymentDialogController::closeWhenDone() {
  // A sale that completes after the window was closed does not change the answer already given.
  if (_closed || !state().done) return;
  _closed = true;
  _result = state().done;
  emit closed();
}

void PaymentDialogController::topUp() { run(runTopUp(), "float top-up"); }

QCoro::Task<> PaymentDialogController::runTopUp() {
  QPointer<PaymentDialogController> self(this);
  auto topping = _services.shortChange.topUpFloat();
  const bool added = co_await topping;
  // The top-up can outlast the window. The cash is tried again only if money was added and the
  // window is still open on a live payment.
  if (!added || !self || _closed || !_payment) co_return;
  auto retrying = _payment->retryAfterTopUp();
  co_await retrying;
}

void PaymentDialogController::takeLess() {
  if (_payment) _payment->clearShortfall();
}

void PaymentDialogController::goAhead() { run(runGoAhead(), "take cash short"); }

QCoro::Task<> PaymentDialogController::runGoAhead() {
  QPointer<PaymentDialogController> self(this);
  auto asking = _services.shortChange.allowShortChange();
  const bool allowed = co_await asking;
  // Without permission nothing is changed here, so the shortfall stays and staff can still top up
  // or take less.
  if (!allowed || !self || !_payment) co_return;
  auto taking = _payment->takeShort();
  co_await taking;
}

QCoro::Task<std::optional<CompletedSale>> showPaymentDialog(QQuickItem* over, PaymentDialogServices services,
                                                            bool keep) {
  QPointer<PaymentController> payment(&services.payment);
  if (!keep) {
    // Cashback is read before the reset and set again after it, so an amount chosen before the
    // window opened carries over into the fresh payment.
    const qint64 cashback = payment->state().cashbackPence;
    payment->reset();
    if (cashback > 0) payment->setCashback(cashback);
  }
  auto* controller = new PaymentDialogController(services);
  QPointer<PaymentDialogController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(over, QStringLiteral("Vantrel/Payment/presentation/PaymentDialog.qml"),
                                               controller, "the payment window");
  // The window may have closed before this point; its signal would then be past and the wait would
  // not end.
  if (!controller->isClosed()) co_await qCoro(controller, &PaymentDialogController::closed);
  const std::optional<CompletedSale> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
