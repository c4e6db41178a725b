/*
 * Puts a quantity editor behind a dialog. Each key, tap or step changes the editor and then emits
 * changed(), on which QML reads the bound texts, flags and nudge again. The nudge getters ask the
 * callback afresh at each read, so no offer state is kept here that could go stale. Every button
 * that ends the dialog goes through answer(), which lets the first one through and drops the rest.
 */
#include "features/sale_screen/presentation/items/quantity_dialog_controller.h"

#include "features/sale_screen/domain/items/offer_badges.h"
#include "keelson/format/money.h"

// The editor is built from _in, not from the inputs parameter, which has been moved from by then.
QuantityDialogController::QuantityDialogController(Inputs inputs, Answer answer, QObject* parent)
    : QObject(parent), _in(std::move(inputs)), _editor(_in.line, _in.limit, _in.addAgain), _answer(std::move(answer)) {}

OfferKind QuantityDialogController::badge() const { return offerKindOf(_in.line.promotion, _in.memberForm); }

QString QuantityDialogController::quantityText() const {
  return _editor.quantityText().isEmpty() ? QStringLiteral("–") : _editor.quantityText();
}

QString QuantityDialogController::priceText() const {
  return _editor.priceText().isEmpty() ? QString() : currencySymbol() + _editor.priceText();
}

std::optional<OfferNudge> QuantityDialogController::nudge() const {
  // Nudges are for counted lines being changed, not sold again.
  if (!_in.nudge || _in.addAgain || !_in.line.counted()) return std::nullopt;
  // While the quantity box is empty the line's own count is used: with 3 on the line and the box
  // cleared, the nudge is still asked for 3.
  const int quantity = _editor.quantityText().isEmpty() ? _in.line.count() : _editor.quantityValue();
  return _in.nudge(quantity);
}

QString QuantityDialogController::nudgeDeal() const {
  const auto n = nudge();
  return n ? n->dealType : QString();
}

QString QuantityDialogController::nudgeDetail() const {
  const auto n = nudge();
  return n ? n->dealLabel : QString();
}

QString QuantityDialogController::nudgeStep() const {
  const auto n = nudge();
  return n && n->nextStep ? *n->nextStep : QString();
}

// Shown only once the offer is active and has no next step; while a step is left, nudgeStep() has
// the text instead.
QString QuantityDialogController::nudgeDone() const {
  const auto n = nudge();
  return n && !n->nextStep && n->active ? QStringLiteral("Offer added") : QString();
}

OfferKind QuantityDialogController::nudgeKind() const {
  const auto n = nudge();
  return n ? nudgeKindOf(*n, _in.memberForm) : OfferKind::promotion();
}

void QuantityDialogController::touched() { emit changed(); }

void QuantityDialogController::key(const QString& key) {
  _editor.key(key);
  touched();
}

void QuantityDialogController::backspace() {
  _editor.backspace();
  touched();
}

void QuantityDialogController::step(int delta) {
  _editor.step(delta);
  touched();
}

void QuantityDialogController::tapQuantity() {
  _editor.tapQuantity();
  touched();
}

void QuantityDialogController::tapPrice() {
  _editor.tapPrice();
  touched();
}

void QuantityDialogController::tickPriceEach() {
  _editor.tickPriceEach();
  touched();
}

void QuantityDialogController::apply() {
  if (_editor.mainEnabled()) answer(_editor.apply());
}

void QuantityDialogController::voidUnits() {
  if (!_in.addAgain) answer(_editor.voidUnits());
}

void QuantityDialogController::editProduct() {
  if (canEditProduct()) answer(_editor.editProduct());
}

void QuantityDialogController::voidWhole() {
  // A default edit is still an answer, unlike the empty optional with which close() says that
  // nothing was chosen.
  if (weighedOnly()) answer(QuantityEdit{});
}

void QuantityDialogController::close() { answer(std::nullopt); }

void QuantityDialogController::answer(std::optional<QuantityEdit> edit) {
  if (_answered) return;
  // Set before the callback runs, so a button pressed or a call made from inside it returns at
  // once.
  _answered = true;
  if (_answer) _answer(std::move(edit));
  emit finished();
}
