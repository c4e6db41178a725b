/*
 * Keeps a price for each unit of one line while the cashier edits them, beside the prices it
 * opened with. Prices arrive through typed(), which tells a scanner's burst from typing, through
 * the bulk price given to ticked units, or through a reset. The number of units is fixed at
 * construction, so prices, ticks and boxes stay the same length and share one index. The basket
 * serves for the line's place and for previewing the split, and saved() hands the prices back for
 * the caller to apply.
 */
#include "features/sale_screen/domain/items/unit_prices.h"

#include <algorithm>

#include "keelson/format/money.h"

namespace {

constexpr int kPriceDigits = 6;

}  // namespace

QString priceBoxText(std::int64_t pence) {
  if (pence <= 0) return {};
  return moneyFromDigits(QString::number(pence));
}

QString limitPriceBox(const QString& text) {
  QString digits;
  // Punctuation goes first, then leading zeros, and only then is the text cut to six digits, so
  // zeros don't use up the limit. Adding a 5 to 0.01 gives 0015, then 15, shown as 0.15.
  for (const QChar c : text) {
    if (c.isDigit()) digits.append(c);
  }
  while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
  return moneyFromDigits(digits.left(kPriceDigits));
}

// The first prices are read from _line, not from the parameter, which has been moved from by then.
// This relies on _line, _first and _prices being declared in that order.
UnitPriceEditor::UnitPriceEditor(BasketPtr basket, BasketLine line)
    : _basket(std::move(basket)), _line(std::move(line)), _first(_line.unitPrices()), _prices(_first) {
  _ticks.fill(false, _prices.size());
  _boxes.resize(_prices.size());
}

bool UnitPriceEditor::noPrice() const {
  return std::any_of(_prices.begin(), _prices.end(), [](std::int64_t p) { return p < 1; });
}

bool UnitPriceEditor::allTicked() const {
  return !_ticks.isEmpty() && std::all_of(_ticks.begin(), _ticks.end(), [](bool t) { return t; });
}

int UnitPriceEditor::position() const {
  if (!_basket) return 1;
  const BasketLines live = _basket->liveLines();
  int place = 1;
  for (const BasketLinePtr& line : live) {
    if (line->id == _line.id) return place;
    ++place;
  }
  return 1;
}

UnitPriceEditor::Box& UnitPriceEditor::box(int index) { return index == kBulk ? _bulkBox : _boxes[index]; }

void UnitPriceEditor::store(int index, std::int64_t pence) {
  if (index == kBulk) {
    _bulk = pence;
  } else {
    _prices[index] = pence;
  }
}

QString UnitPriceEditor::typed(int index, const QString& text, Time at) {
  if (index != kBulk && (index < 0 || index >= count())) return text;
  Box& b = box(index);
  // A pause of more than 400 ms starts a new run, and the price at that moment is kept for undoing
  // a scan. This must happen before the new key's time and price are stored.
  if (!b.lastKey || at - *b.lastKey > kRunGap) b.before = priceOf(index);
  b.lastKey = at;
  const QString shown = limitPriceBox(text);
  std::int64_t pence = 0;
  QString answer = shown;
  if (b.guard.isScan(shown, at)) {
    // The burst's earlier keys may already have changed the price, so the one from before the run
    // is put back: a box at 250 returns to 2.50.
    pence = b.before;
    b.burstAt = at;
    answer = priceBoxText(pence);
  } else {
    pence = parsePence(shown).value_or(0);
  }
  _message.clear();
  store(index, pence);
  return answer;
}

UnitPriceEditor::Entered UnitPriceEditor::entered(int index, Time at) const {
  const Box& b = index == kBulk ? _bulkBox : _boxes.value(index);
  // The Enter that ends a scanner's burst is the scanner's, not the cashier's.
  if (b.burstAt && at - *b.burstAt < kRunGap) return Entered::ignored;
  if (index == kBulk) return Entered::apply;
  // With 3 units, Enter in boxes 0 and 1 moves on and box 2 is the last.
  return index < count() - 1 ? Entered::next : Entered::last;
}

UnitPriceEditor::Applied UnitPriceEditor::apply() {
  if (std::none_of(_ticks.begin(), _ticks.end(), [](bool t) { return t; })) {
    _message = QStringLiteral("Tick the units first.");
    return Applied::tickFirst;
  }
  if (_bulk <= 0) {
    _message = QStringLiteral("Enter a price first.");
    return Applied::enterFirst;
  }
  _message.clear();
  // Ticks and the bulk price are left as they are, so the same units can be given another price
  // straight away.
  for (int i = 0; i < count(); ++i) {
    if (_ticks[i]) _prices[i] = _bulk;
  }
  return Applied::applied;
}

void UnitPriceEditor::toggle(int unit) {
  if (unit < 0 || unit >= count()) return;
  _message.clear();
  _ticks[unit] = !_ticks[unit];
}

void UnitPriceEditor::toggleAll() {
  _message.clear();
  _ticks.fill(!allTicked());
}

void UnitPriceEditor::setPrice(int unit, std::int64_t pence) {
  if (unit < 0 || unit >= count()) return;
  _message.clear();
  _prices[unit] = pence;
}

void UnitPriceEditor::resetAll() {
  _message.clear();
  // Goes back to the normal price, not to the prices the line opened with. A line that opened at
  // other prices therefore counts as changed, and saved() returns the normal ones.
  _prices.fill(normalPence());
  _ticks.fill(false);
  _bulk = 0;
}

std::optional<QList<std::int64_t>> UnitPriceEditor::saved() const {
  if (noPrice() || !changed()) return std::nullopt;
  return _prices;
}

QList<UnitPriceRow> UnitPriceEditor::rows() const {
  QList<UnitPriceRow> rows;
  // With a unit unpriced or no basket the split can't be previewed, so equal prices are grouped
  // and multiplied: 3 units at 250 make a row of 750.
  if (noPrice() || !_basket) {
    for (const UnitPriceGroup& group : unitPriceGroups(_prices, normalPence())) {
      rows << UnitPriceRow{group.count, group.pricePence, group.pricePence * group.count};
    }
    return rows;
  }
  int next = 0;
  // The ids given to split-off lines carry this prefix, which is how the loop below tells them
  // from the basket's other lines.
  const auto newId = [&next] { return QStringLiteral("preview-") + QString::number(next++); };
  Basket::PriceUnitsArgs args;
  args.join = false;
  const BasketPtr preview = _basket->priceUnits(_line.id, _prices, newId, args);
  for (const BasketLinePtr& line : preview->lines) {
    if (line->id != _line.id && !line->id.startsWith(QLatin1String("preview-"))) continue;
    const QList<std::int64_t> units = line->unitPrices();
    rows << UnitPriceRow{line->quantity, units.isEmpty() ? line->unitPricePence : units.first(), line->totalPence()};
  }
  return rows;
}

std::int64_t UnitPriceEditor::totalPence() const {
  std::int64_t total = 0;
  // Summing the rows keeps the total equal to what the preview shows.
  for (const UnitPriceRow& row : rows()) total += row.totalPence;
  return total;
}
