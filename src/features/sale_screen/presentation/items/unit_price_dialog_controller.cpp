/*
 * Runs the dialog that gives the units of one basket line their own prices. The editor holds the
 * prices, ticks and message, while this class keeps the text of each box beside them, so a method
 * that changes a price also has to bring the text up to date. Changes end in changed(), and the
 * focus is moved by asking QML through focusAsked() and focusDropped(). Leaving the dialog goes
 * through answer(), after which the editing methods are blocked by _closing.
 */
#include "features/sale_screen/presentation/items/unit_price_dialog_controller.h"

#include <QVariantMap>

#include "keelson/format/money.h"
#include "keelson/platform/clock.h"

UnitPriceDialogController::UnitPriceDialogController(BasketPtr basket, BasketLine line, bool canEditProduct,
                                                     Answer answer, QObject* parent)
    : QObject(parent),
      _editor(std::move(basket), std::move(line)),
      _canEditProduct(canEditProduct),
      _answer(std::move(answer)) {
  // One text per unit, in the order of the editor's prices. The methods below index _texts by unit
  // number and rely on both lists staying the same length.
  for (const std::int64_t price : _editor.prices()) _texts << priceBoxText(price);
}

QString UnitPriceDialogController::about() const {
  const int units = _editor.count();
  return QStringLiteral("Line ") + QString::number(_editor.position()) + QStringLiteral(" · ") +
         QString::number(units) + QLatin1Char(' ') + (units == 1 ? QStringLiteral("unit") : QStringLiteral("units")) +
         QStringLiteral(" · standard price ") + formatPence(_editor.normalPence()) + QStringLiteral(" each");
}

QString UnitPriceDialogController::normalText() const { return formatPence(_editor.normalPence()); }

QString UnitPriceDialogController::symbol() const { return currencySymbol(); }

QVariantList UnitPriceDialogController::units() const {
  QVariantList units;
  for (int i = 0; i < _editor.count(); ++i) {
    // Whether a unit counts as changed depends on its price and not on its history: one typed back
    // to the normal price is standard again.
    units << QVariantMap{
        {QStringLiteral("ticked"), _editor.ticked(i)},
        {QStringLiteral("changed"), _editor.prices()[i] != _editor.normalPence()},
        {QStringLiteral("tag"), _editor.prices()[i] != _editor.normalPence() ? QStringLiteral("Price changed")
                                                                             : QStringLiteral("Standard price")},
        {QStringLiteral("text"), _texts.value(i)}};
  }
  return units;
}

QVariantList UnitPriceDialogController::rows() const {
  QVariantList rows;
  for (const UnitPriceRow& row : _editor.rows()) {
    rows << QVariantMap{{QStringLiteral("count"), QStringLiteral("×") + QString::number(row.count)},
                        {QStringLiteral("price"), formatPence(row.pricePence)},
                        {QStringLiteral("total"), formatPence(row.totalPence)}};
  }
  return rows;
}

QString UnitPriceDialogController::previewTitle() const {
  // More than one row means that the units no longer share a single price, so the line will be
  // split.
  return _editor.rows().size() > 1 ? QStringLiteral("AFTER YOU SAVE, THIS LINE SPLITS")
                                   : QStringLiteral("AFTER YOU SAVE");
}

QString UnitPriceDialogController::totalText() const { return formatPence(_editor.totalPence()); }

QString UnitPriceDialogController::words() const {
  // A missing price comes before the editor's message, because save() refuses to go on until it is
  // filled in. The general hint appears only when neither applies.
  if (_editor.noPrice()) return QStringLiteral("Enter a price above ") + formatPence(0) + QLatin1Char('.');
  if (!_editor.message().isEmpty()) return _editor.message();
  return QStringLiteral(
      "Units at the same price stay together on one line. Each different price becomes its own line.");
}

QString UnitPriceDialogController::textOf(int box) const {
  // The bulk box has a text of its own; an unknown unit number gives an empty text.
  return box == UnitPriceEditor::kBulk ? _bulkText : _texts.value(box);
}

QString UnitPriceDialogController::typed(int box, const QString& text) {
  // A closing dialog or an unknown box gets its text back unchanged, and nothing is stored.
  if (_closing || box < UnitPriceEditor::kBulk || box >= _editor.count()) return text;
  // The editor decides what the box shows; that text is both kept and returned, so the box and
  // _texts agree.
  const QString shown = _editor.typed(box, text, clockSeam().steadyNow());
  if (box == UnitPriceEditor::kBulk) {
    _bulkText = shown;
  } else {
    _texts[box] = shown;
  }
  emit changed();
  return shown;
}

void UnitPriceDialogController::entered(int box) {
  if (_closing) return;
  switch (_editor.entered(box, clockSeam().steadyNow())) {
    case UnitPriceEditor::Entered::ignored:
      // Nothing is emitted here, so the text, the message and the focus stay as they are.
      return;
    case UnitPriceEditor::Entered::apply:
      apply();
      return;
    case UnitPriceEditor::Entered::next:
      _editor.clearMessage();
      emit changed();
      // The units follow each other by number, so from box 0 the focus goes to box 1.
      emit focusAsked(box + 1);
      return;
    case UnitPriceEditor::Entered::last:
      emit focusDropped();
      return;
  }
}

void UnitPriceDialogController::openBox(int box) {
  if (_closing || box < UnitPriceEditor::kBulk || box >= _editor.count()) return;
  _editor.clearMessage();
  emit changed();
  emit focusAsked(box);
}

void UnitPriceDialogController::apply() {
  if (_closing) return;
  switch (_editor.apply()) {
    case UnitPriceEditor::Applied::tickFirst:
      emit focusDropped();
      break;
    // The bulk price is still to be entered, so the focus is sent to its box.
    case UnitPriceEditor::Applied::enterFirst:
      emit focusAsked(UnitPriceEditor::kBulk);
      break;
    case UnitPriceEditor::Applied::applied:
      emit focusDropped();
      for (int i = 0; i < _editor.count(); ++i) {
        // Only ticked units have their text rewritten: with units 0 and 2 of three ticked, the
        // text of unit 1 stays as it was.
        if (_editor.ticked(i)) _texts[i] = priceBoxText(_editor.prices()[i]);
      }
      break;
  }
  emit changed();
}

void UnitPriceDialogController::toggle(int unit) {
  if (_closing) return;
  emit focusDropped();
  _editor.toggle(unit);
  emit changed();
}

void UnitPriceDialogController::toggleAll() {
  if (_closing) return;
  emit focusDropped();
  _editor.toggleAll();
  emit changed();
}

void UnitPriceDialogController::tapUnit(int unit) {
  // With many units a tap ticks the unit or clears its tick; otherwise it goes straight to the
  // unit's price box.
  if (_editor.many()) {
    toggle(unit);
    return;
  }
  _editor.clearMessage();
  emit changed();
  emit focusAsked(unit);
}

void UnitPriceDialogController::reset(int unit) {
  // The range is checked first because _texts[unit] below needs a valid index.
  if (_closing || unit < 0 || unit >= _editor.count()) return;
  emit focusDropped();
  _editor.setPrice(unit, _editor.normalPence());
  _texts[unit] = priceBoxText(_editor.normalPence());
  emit changed();
}

void UnitPriceDialogController::resetAll() {
  if (_closing) return;
  emit focusDropped();
  _editor.resetAll();
  // Every unit goes back to the standard price, ticked or not, and the bulk box is emptied, so no
  // old entry is left to apply.
  for (QString& text : _texts) text = priceBoxText(_editor.normalPence());
  _bulkText.clear();
  emit changed();
}

void UnitPriceDialogController::save() {
  if (_closing || _editor.noPrice()) return;
  // Without prices from the editor the answer is empty, just as for close(), and the caller sees
  // no edit.
  if (const auto prices = _editor.saved()) {
    answer(UnitPriceEdit{*prices, false});
  } else {
    answer(std::nullopt);
  }
}

void UnitPriceDialogController::editProduct() {
  // Carries no prices, so whatever was typed in this dialog is dropped when the user goes on to
  // the product.
  if (_canEditProduct) answer(UnitPriceEdit{std::nullopt, true});
}

void UnitPriceDialogController::close() { answer(std::nullopt); }

void UnitPriceDialogController::answer(std::optional<UnitPriceEdit> edit) {
  // A double tap on Save or Cancel closes once.
  if (_closing) return;
  // Set before the signals and the callback, so that a call they set off, such as typed() or
  // entered() from a box losing the focus, no longer changes anything.
  _closing = true;
  emit focusDropped();
  if (_answer) _answer(std::move(edit));
  emit finished();
}
