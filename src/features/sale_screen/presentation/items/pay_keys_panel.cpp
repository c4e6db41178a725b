/*
 * Reads the payment, the basket and the session facts afresh into one snapshot for the key texts,
 * enabled states and payment details, so none of them is cached here. Changes of the controller
 * and the basket are passed on as changed; changes of the facts need a call to refresh. Both pay
 * and note go ahead only when their key is enabled and no live line waits for a price.
 */
#include "features/sale_screen/presentation/items/pay_keys_panel.h"

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"

namespace {

TenderKind tenderOf(const QString& text) { return tenderKindFromText(text).value_or(TenderKind::cash); }

}  // namespace

PayKeysPanel::PayKeysPanel(Inputs inputs, const Facts& facts, QObject* parent)
    : QObject(parent), _in(std::move(inputs)), _facts(facts) {
  connect(_in.payment, &PaymentController::changed, this, &PayKeysPanel::changed);
  connect(_in.basket, &BasketNotifier::changed, this, &PayKeysPanel::changed);
}

PayKeysInputs PayKeysPanel::snapshot() const {
  PayKeysInputs in;
  in.state = _in.payment->state();
  in.leftPence = _in.payment->left();
  in.basketEmpty = _in.basket->empty();
  in.wastage = _facts.wastage();
  in.cardPossible = _facts.cardPossible();
  in.voucherName = _facts.voucherName();
  in.shortfall = _facts.shortfall();
  return in;
}

QVariantList PayKeysPanel::tenders() const {
  QVariantList rows;
  for (const TenderRow& row : paymentDetailsOf(snapshot()).tenders) {
    rows << QVariantMap{{QStringLiteral("label"), row.label},
                        {QStringLiteral("amount"), row.amount},
                        {QStringLiteral("removable"), row.removable}};
  }
  return rows;
}

QString PayKeysPanel::wastageText() const { return wastageCountText(_in.basket->basket()->itemCount()); }

QString PayKeysPanel::keyText(const QString& tender) const { return payKeyText(tenderOf(tender), snapshot()); }

bool PayKeysPanel::keyEnabled(const QString& tender) const { return payKeyEnabled(tenderOf(tender), snapshot()); }

// Stops at the first line waiting for a price and selects it before the signal, so listeners find
// it selected.
bool PayKeysPanel::priced() {
  for (const BasketLinePtr& line : _in.basket->basket()->liveLines()) {
    if (line->priceNeeded) {
      _in.basket->select(line->id);
      emit priceAsked(line->id);
      return false;
    }
  }
  return true;
}

void PayKeysPanel::pay(const QString& tender) {
  const TenderKind kind = tenderOf(tender);
  // The enabled check comes first because priced() can move the selection and ask for a price,
  // which a disabled key must not do.
  if (!payKeyEnabled(kind, snapshot()) || !priced()) return;
  switch (kind) {
    case TenderKind::cash: {
      // Nothing here awaits the task, so a failure could not reach this caller; the wrapper takes
      // it instead.
      auto run = reportingFailures(_in.payment->cash(), QStringLiteral("cash key"));
      break;
    }
    case TenderKind::card:
      emit cardRequested();
      break;
    case TenderKind::voucher: {
      auto run = reportingFailures(_in.payment->voucher(), QStringLiteral("voucher key"));
      break;
    }
  }
}

void PayKeysPanel::note(qint64 notePence) {
  if (!noteKeyEnabled(snapshot()) || !priced()) return;
  _in.payment->addNote(notePence);
}
