/*
 * Holds what the cashier keys for one basket line and works out the prices, problems and labels
 * from it on demand. The quantity and price boxes are kept as text, and the target says which of
 * them a key goes to. A change of quantity reprices the price box unless a price each was keyed,
 * and the fresh flag makes the next digit replace the box instead of adding to it. The answers are
 * built from that state without changing it, so the editor stays usable after one is taken.
 */
#include "features/sale_screen/domain/items/quantity_edit.h"

#include <algorithm>

#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/money.h"

namespace {

constexpr int kMostUnits = 999;
constexpr std::int64_t kMostKeyedPence = 999'999;

}  // namespace

// Adding half the divisor before dividing rounds to the nearest penny; doubling both sides keeps
// that half whole for odd divisors. 250 by 3 gives 503 / 6 = 83, and 5 by 2 gives 12 / 4 = 3.
// Negative amounts are rounded as positive ones and negated, so -5 by 2 gives -3. A divisor of
// zero or less returns the amount unchanged.
std::int64_t dividedRounded(std::int64_t pence, std::int64_t by) {
  if (by <= 0) return pence;
  if (pence < 0) return -dividedRounded(-pence, by);
  return (2 * pence + by) / (2 * by);
}

QuantityEditor::QuantityEditor(BasketLine line, std::optional<QuantityLimit> limit, bool addAgain)
    : _line(std::move(line)), _limit(std::move(limit)), _addAgain(addAgain) {
  _quantity = _addAgain ? QStringLiteral("1") : QString::number(_line.count());
  // Must come after the quantity is set, because the price is worked out for units().
  prefill();
}

int QuantityEditor::quantityValue() const { return _quantity.isEmpty() ? 0 : _quantity.toInt(); }

// An empty or zero quantity box falls back on the line's own count, so prices still have a number
// of units to be worked out for.
int QuantityEditor::units() const {
  const int value = quantityValue();
  return value >= 1 ? value : _line.count();
}

int QuantityEditor::top() const { return _limit ? _limit->quantity : kMostUnits; }

std::int64_t QuantityEditor::currentTotalFor(int u) const {
  if (!_line.cashierPriced()) return u * _line.normalEachPence();
  // The line's present price per unit, carried to u units.
  return dividedRounded(u * _line.totalPence(), std::max(1, _line.count()));
}

std::optional<std::int64_t> QuantityEditor::total() const {
  const auto price = _price.isEmpty() ? std::nullopt : parsePence(_price);
  if (!price) return std::nullopt;
  return eachOn() ? *price * units() : *price;
}

bool QuantityEditor::canPrice() const {
  if (_addAgain || _line.reductionId) return false;
  if (_line.counted()) return !_line.labelPricePence.has_value();
  return _line.scannedCode.has_value();
}

std::optional<QString> QuantityEditor::priceProblem() const {
  // A prefilled price is not checked, so a problem shows only once the cashier has changed the
  // box.
  if (!_priceTouched || !canPrice()) return std::nullopt;
  const auto price = _price.isEmpty() ? std::nullopt : parsePence(_price);
  if (!price || *price < 1) return QStringLiteral("Enter a price above ") + formatPence(0) + QLatin1Char('.');
  const std::int64_t normal = _line.normalEachPence() * units();
  const std::int64_t all = *total();
  if (_line.weighed() && _line.scannedCode && all > normal) {
    return QStringLiteral("Enter ") + formatPence(normal) + QStringLiteral(" or less.");
  }
  // A total above the normal price must split into whole pence per unit. With 3 units at 100
  // normally, 400 is refused because it leaves 1 over, while 402 passes as 134 each. With a price
  // each in force the total is a multiple of the units, so this cannot trigger.
  if (all > normal && all % units() != 0) return QStringLiteral("Tick Price each to charge this much.");
  return std::nullopt;
}

bool QuantityEditor::priceChanged() const {
  if (!canPrice() || !_priceTouched || priceProblem()) return false;
  // Keying the present price again is not a change.
  const auto all = total();
  return all && *all != currentTotalFor(units());
}

std::optional<QString> QuantityEditor::wasText() const {
  if (priceProblem()) return std::nullopt;
  const std::optional<std::int64_t> shown = _priceTouched ? total() : currentTotalFor(units());
  const std::int64_t normal = _line.normalEachPence() * units();
  if (!shown || *shown == normal) return std::nullopt;
  if (eachOn()) return QStringLiteral("Was ") + formatPence(_line.normalEachPence()) + QStringLiteral(" each");
  return QStringLiteral("Was ") + formatPence(normal);
}

bool QuantityEditor::atLimit() const { return _limit && quantityValue() >= top(); }

// Only a keyed zero voids the line; an empty box does not.
bool QuantityEditor::voidLine() const { return !_addAgain && !_quantity.isEmpty() && quantityValue() == 0; }

int QuantityEditor::quantityLeftAfterVoid() const {
  // Voiding 2 of 5 leaves 3. An empty or zero box stands for the whole line and leaves 0.
  const int v = quantityValue() >= 1 ? quantityValue() : _line.count();
  return v >= _line.count() ? 0 : _line.count() - v;
}

QString QuantityEditor::priceLabel() const {
  if (units() == 1) return QStringLiteral("Price");
  if (eachOn()) return QStringLiteral("Price each");
  return QStringLiteral("Total for ") + QString::number(units());
}

QString QuantityEditor::mainLabel() const {
  if (_addAgain) return QStringLiteral("Add to sale");
  return voidLine() ? QStringLiteral("Void line") : QStringLiteral("Apply");
}

bool QuantityEditor::mainEnabled() const { return voidLine() || (quantityValue() >= 1 && !priceProblem()); }

void QuantityEditor::prefill() {
  std::int64_t pence = currentTotalFor(units());
  // The price each may be rounded: a total of 250 for 3 shows 83, which multiplies back to 249.
  // Clearing the touched flag below stops that lost penny from being taken for a new price.
  if (eachOn()) pence = dividedRounded(pence, units());
  _price = moneyFromDigits(QString::number(pence));
  _priceTouched = false;
}

void QuantityEditor::reprice() {
  if (_priceEach && _priceTouched && !_price.isEmpty()) return;  // a keyed price each stays as keyed
  prefill();
}

void QuantityEditor::key(const QString& key) {
  if (_target == Target::price) {
    const QString next = keyMoney(_fresh ? QString() : _price, key);
    // A refused key returns before anything is stored, so the box stays fresh if it was.
    if (parsePence(next).value_or(0) > kMostKeyedPence) return;
    _price = next;
    _priceTouched = true;
    _fresh = false;
    return;
  }
  if (key == QLatin1String(".")) return;
  const QString start = _fresh ? QString() : _quantity;
  if (key == QLatin1String("00") && (start.isEmpty() || start == QLatin1String("0"))) return;
  // A lone zero is replaced rather than extended, so 0 then 5 reads 5, not 05.
  const QString next = start == QLatin1String("0") ? key : start + key;
  bool ok = false;
  const qlonglong value = next.toLongLong(&ok);
  if (!ok || value > top()) return;
  _quantity = next;
  reprice();
  _fresh = false;
}

void QuantityEditor::backspace() {
  if (_target == Target::price) {
    _price = keyMoney(_price, QStringLiteral("del"));
    _priceTouched = true;
  } else {
    _quantity.chop(1);
    reprice();
  }
  // After a deletion the next digit adds to what is left instead of replacing it.
  _fresh = false;
}

void QuantityEditor::step(int delta) {
  const int current = !_quantity.isEmpty() ? quantityValue() : (_addAgain ? 1 : _line.count());
  const int floor = _addAgain ? 1 : 0;
  // A limit below the floor, such as 0 when adding again, would give std::clamp a lower bound
  // above its upper one, which is undefined.
  const int ceiling = std::max(top(), floor);
  _quantity = QString::number(std::clamp(current + delta, floor, ceiling));
  reprice();
  _target = Target::quantity;
  _fresh = true;
}

void QuantityEditor::tapQuantity() {
  if (_addAgain) return;
  _target = Target::quantity;
  _fresh = true;
}

void QuantityEditor::tapPrice() {
  _target = Target::price;
  _fresh = true;
}

void QuantityEditor::tickPriceEach() {
  _priceEach = !_priceEach;
  // Ticking either way drops a keyed price and fills the box from the line's present price, as the
  // same digits would now mean a different amount.
  prefill();
  _target = Target::price;
  _fresh = true;
}

// The price handed back is for all the units, even when it was keyed as a price each. An empty
// quantity box also comes out as 0, which reads as a void, so check mainEnabled() first.
QuantityEdit QuantityEditor::apply() const {
  QuantityEdit edit;
  edit.quantity = quantityValue();
  if (!voidLine() && priceChanged()) edit.totalPence = total();
  edit.priceEach = eachOn();
  return edit;
}

QuantityEdit QuantityEditor::voidUnits() const {
  QuantityEdit edit;
  edit.quantity = quantityLeftAfterVoid();
  edit.voidQuantity = true;
  return edit;
}

QuantityEdit QuantityEditor::editProduct() const {
  QuantityEdit edit;
  edit.quantity = _line.count();
  edit.checkProduct = true;
  return edit;
}

std::optional<QString> saleNoteOf(const BasketLine& line) {
  if (!line.weighed()) return std::nullopt;
  const bool labelled = line.scannedCode.has_value();
  // A scanned line's weight is shared over its packs, so 1500 in 2 packs shows 750. Other weighed
  // lines show their whole weight and price.
  const std::int64_t milli = labelled && line.packs > 0 ? *line.quantityMilli / line.packs : *line.quantityMilli;
  const std::int64_t price = labelled ? line.packGrossPence() : line.grossPence();
  return QStringLiteral("On sale: ") + formatQuantity(line.product.saleUnit, milli) + QStringLiteral(" for ") +
         formatPence(price);
}
