/*
 * Holds the quantity and reason of one wastage line until the dialog gives its single answer. Pad
 * keys and steps end in set(), which bounds the quantity, passes it to the callback at once and
 * signals the screen. A tapped reason, a typed one and closing all end in answer(), which lets
 * only the first through. Closing takes back no quantity already passed on.
 */
#include "features/sale_screen/presentation/items/waste_line_dialog_controller.h"

#include <QVariantMap>

#include <algorithm>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/money.h"

namespace {

// A reason id the basket keeps empty for a typed reason counts as none.
std::optional<QString> idOf(const std::optional<QString>& id) { return id && !id->isEmpty() ? id : std::nullopt; }

}  // namespace

WasteLineDialogController::WasteLineDialogController(BasketLine line, ReasonList* reasons, QuantityChanged onQuantity,
                                                     Answer answer, QObject* parent)
    : QObject(parent),
      _line(std::move(line)),
      _reasons(reasons),
      _onQuantity(std::move(onQuantity)),
      _answer(std::move(answer)),
      _quantity(std::clamp(_line.quantity, kLeast, kMost)) {
  if (_line.wasteReason && !idOf(_line.wasteReasonId)) _typed = _line.wasteReason->left(kTypedLimit);
  if (_reasons) connect(_reasons, &ReasonList::listChanged, this, &WasteLineDialogController::changed);
}

QString WasteLineDialogController::priceText() const { return formatPence(_line.unitPricePence); }

QString WasteLineDialogController::weightText() const {
  return _line.quantityMilli ? formatQuantity(_line.product.saleUnit, *_line.quantityMilli) : QString();
}

WasteLineDialogController::Face WasteLineDialogController::face() const {
  // If the list is destroyed while the dialog is open, the QPointer turns null and the face goes
  // back to loading, not to the typed box.
  if (!_reasons || !_reasons->loaded()) return Face::loading;
  return _reasons->reasons().isEmpty() ? Face::typed : Face::chips;
}

QVariantList WasteLineDialogController::chips() const { return _reasons ? _reasons->chips() : QVariantList(); }

QVariant WasteLineDialogController::marked() const {
  const std::optional<QString> id = idOf(_line.wasteReasonId);
  return id ? QVariant(*id) : QVariant();
}

void WasteLineDialogController::setTyped(const QString& text) {
  const QString limited = text.left(kTypedLimit);
  if (limited == _typed) return;
  _typed = limited;
  emit changed();
}

// fresh decides what the next digit does: after a step to 12, a 5 gives 5; after typing 12, it
// gives 125.
void WasteLineDialogController::set(int quantity, bool fresh) {
  _quantity = std::clamp(quantity, kLeast, kMost);
  _fresh = fresh;
  if (_onQuantity) _onQuantity(_quantity);
  emit changed();
}

void WasteLineDialogController::key(const QString& key) {
  if (_answered || weighed()) return;
  if (key == QLatin1String("del")) {
    const QString text = QString::number(_quantity);
    // The quantity can't become empty, so deleting a lone digit gives a fresh 1. From 12 the
    // result is a 1 that a 5 extends to 15; from 7 it is a 1 that a 5 replaces.
    if (text.size() <= 1) {
      set(kLeast, true);
    } else {
      set(text.chopped(1).toInt(), false);
    }
    return;
  }
  if (key == QLatin1String("clear")) {
    set(kLeast, true);
    return;
  }
  if (key == QLatin1String(".") || key == QLatin1String("00")) return;
  const QString candidate = _fresh ? key : QString::number(_quantity) + key;
  bool number = false;
  const int value = candidate.toInt(&number);
  // A digit that would pass 999 is dropped, not clamped: 123 and then 4 stays 123.
  if (!number || value > kMost) return;
  if (value == 0) {
    set(kLeast, _fresh);
  } else {
    set(value, false);
  }
}

void WasteLineDialogController::step(int delta) {
  if (_answered || weighed()) return;
  set(_quantity + delta, true);
}

void WasteLineDialogController::choose(const QString& reasonId) {
  if (_answered || !_reasons) return;
  const std::optional<QString> current = idOf(_line.wasteReasonId);
  // Tapping the reason the line already has answers with the wording stored on the line, even if
  // the list no longer holds that reason.
  if (current && *current == reasonId) {
    answer(WasteLineAnswer{quantity(), _line.wasteReason.value_or(QString()), current});
    return;
  }
  for (const CashReason& reason : _reasons->reasons()) {
    if (reason.id == reasonId) {
      answer(WasteLineAnswer{weighed() ? _line.quantity : _quantity, reason.name, reason.id});
      return;
    }
  }
}

void WasteLineDialogController::apply() {
  if (_answered || face() != Face::typed || !canApply()) return;
  answer(WasteLineAnswer{weighed() ? _line.quantity : _quantity, _typed.trimmed(), std::nullopt});
}

void WasteLineDialogController::close() { answer(std::nullopt); }

void WasteLineDialogController::answer(std::optional<WasteLineAnswer> result) {
  if (_answered) return;
  // Set before the callback runs, so a call back into the dialog from there can't answer a second
  // time.
  _answered = true;
  // A weighed line keeps its own stored quantity, because _quantity was clamped to 1 to 999 in the
  // constructor.
  if (result && weighed()) result->quantity = _line.quantity;
  if (_answer) _answer(std::move(result));
  emit finished();
}
