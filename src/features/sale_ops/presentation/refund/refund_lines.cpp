/*
 * Keeps the lines chosen to come back and works out from them the total, the plan for the money
 * and the rows the window draws. Amounts of a sale's lines are held in thousandths, so pieces and
 * weights share one limit per line, kept in _refundable. With a receipt, step and the count pad go
 * through _setBack, which holds the amount within that limit, and on to _setLine; without one,
 * step and addProduct call _setLine directly. openSale has to come before a sale's lines can be
 * found, and follow later renews the limits.
 */
#include "features/sale_ops/presentation/refund/refund_lines.h"

#include <QVariantMap>

#include <algorithm>
#include <utility>

#include "features/sale/domain/refund_rules.h"
#include "keelson/cash/cash_reason.h"
#include "keelson/format/money.h"

namespace {

bool weighed(const RefundLine& line) { return line.quantityMilli.has_value(); }
bool weighedSaleLine(const SaleLineRecord& line) { return line.quantityMilli.has_value(); }
// The sold amount in thousandths: a weight as it stands, pieces times 1000, so 3 pieces give 3000.
// The cast comes before the multiplication to keep it in 64 bits.
std::int64_t soldMilli(const SaleLineRecord& line) {
  return line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
}

// Builds the line from the product as it is now, with no sale behind it. A product without a price
// gives a line at 0 pence, and an empty department id becomes none.
RefundLine lineWithoutReceipt(const Product& product, int quantity, std::optional<std::int64_t> milli) {
  RefundLine line;
  line.productId = product.id;
  line.name = product.displayName();
  line.barcode = product.barcode;
  line.departmentId = product.departmentId.isEmpty() ? std::nullopt : std::optional<QString>(product.departmentId);
  line.quantity = quantity;
  line.quantityMilli = milli;
  line.saleUnit = product.saleUnit;
  line.unitPricePence = product.pricePence.value_or(0);
  line.vatRate = product.vatRate;
  line.taxRateId = product.taxRateId;
  line.tracksStock = product.trackStock;
  return line;
}

}  // namespace

// Starts afresh on a sale: the limits are replaced and whatever was chosen before is dropped.
void RefundLines::openSale(SaleRecord sale, MilliByLine refundedMilli, RefundedSoFar soFar, QList<CardLegGiven> given) {
  _soFar = soFar;
  _given = std::move(given);
  _refundedMilli = std::move(refundedMilli);
  // This has to run before the sale is moved away on the next line, as it still reads `sale`.
  _refundable = refundable(sale, _refundedMilli);
  _sale = std::move(sale);
  _chosen.clear();
}

// Takes in newer refunded figures for the sale already open and, unlike openSale, keeps the chosen
// lines. False means the three figures were the same as before and nothing was touched.
bool RefundLines::follow(const MilliByLine& refundedMilli, const RefundedSoFar& soFar,
                         const QList<CardLegGiven>& given) {
  if (soFar == _soFar && refundedMilli == _refundedMilli && given == _given) return false;
  _soFar = soFar;
  _given = given;
  _refundedMilli = refundedMilli;
  if (_sale) _refundable = refundable(*_sale, refundedMilli);
  return true;
}

QList<RefundLine> RefundLines::chosen() const {
  QList<RefundLine> lines;
  for (const Chosen& chosen : _chosen) lines << chosen.line;
  return lines;
}

// The pointer leads into _sale itself, so it must not be kept once another sale is opened. Null
// when no sale is open or the id is not among its lines.
const SaleLineRecord* RefundLines::_saleLine(const QString& id) const {
  if (!_sale) return nullptr;
  for (const SaleLineRecord& line : _sale->lines) {
    if (line.id == id) return &line;
  }
  return nullptr;
}

int RefundLines::_chosenIndex(const QString& key) const {
  for (int i = 0; i < _chosen.size(); ++i) {
    if (_chosen.at(i).key == key) return i;
  }
  return -1;
}

// Adds, replaces or, given none, removes the line under `key`. A replaced line keeps its place in
// the list, so its box does not jump, and a new one goes to the end.
void RefundLines::_setLine(const QString& key, std::optional<RefundLine> line) {
  const int index = _chosenIndex(key);
  if (!line) {
    if (index >= 0) _chosen.removeAt(index);
    return;
  }
  // A reason given before stays with the line.
  if (index >= 0 && _chosen.at(index).line.reason) {
    line = line->withReason(*_chosen.at(index).line.reason, _chosen.at(index).line.reasonId);
  }
  if (index >= 0) {
    _chosen[index].line = *line;
  } else {
    _chosen.append(Chosen{key, *line});
  }
}

// Sets how much of a sale line comes back. With 2000 left, a wish for 3000 becomes 2000, and one
// below zero becomes 0, which removes the line. It reads *_sale, so a sale must be open; callers
// get `line` from _saleLine, which finds none otherwise.
void RefundLines::_setBack(const SaleLineRecord& line, std::int64_t milli) {
  const std::int64_t kept = std::clamp<std::int64_t>(milli, 0, _refundable.value(line.id));
  if (kept == 0) {
    _setLine(line.id, std::nullopt);
    return;
  }
  _setLine(line.id, RefundLine::fromSale(*_sale, line, kept));
}

// Answers false when the key has no line to step. True does not promise a different amount, since
// a step past the limit is held there. A direction of 0 counts as up.
bool RefundLines::step(const QString& key, int direction) {
  const int sign = direction < 0 ? -1 : 1;
  if (_noReceipt) {
    const int index = _chosenIndex(key);
    if (index < 0) return false;
    const RefundLine line = _chosen.at(index).line;
    // A weight cannot be stepped by one, so either direction takes the product off the list.
    if (weighed(line)) {
      _setLine(key, std::nullopt);
      return true;
    }
    const int quantity = line.quantity + sign;
    _setLine(key, quantity > 0 ? std::optional<RefundLine>(line.withQuantity(quantity)) : std::nullopt);
    return true;
  }
  const SaleLineRecord* line = _saleLine(key);
  if (!line || line->cashbackCharge) return false;
  const int index = _chosenIndex(key);
  const std::int64_t chosen = index >= 0 ? _chosen.at(index).line.milli() : 0;
  // A weighed line comes back whole or not at all: up takes everything left, down takes it off.
  // Pieces move by 1000, so 1000 chosen and one step down gives 0 and removes the line.
  if (weighedSaleLine(*line)) {
    _setBack(*line, sign > 0 ? _refundable.value(line->id) : 0);
  } else {
    _setBack(*line, chosen + sign * 1000);
  }
  return true;
}

// Adding a product again counts one more, so 2 becomes 3. A new weight replaces the earlier one
// instead of adding to it. The line is rebuilt from `product`, while _setLine carries over a
// reason already given.
void RefundLines::addProduct(const Product& product, std::optional<std::int64_t> milli) {
  const int index = _chosenIndex(product.id);
  const int quantity = milli ? 1 : (index >= 0 ? _chosen.at(index).line.quantity + 1 : 1);
  _setLine(product.id, lineWithoutReceipt(product, quantity, milli));
}

bool RefundLines::typeReason(const QString& key, const QString& text) {
  const int index = _chosenIndex(key);
  if (index < 0) return false;
  // The cut to 200 characters comes before the trim, so the kept text can be shorter than that.
  _chosen[index].line = _chosen.at(index).line.withReason(text.left(200).trimmed());
  return true;
}

bool RefundLines::chooseReason(const QString& key, const CashReason& reason) {
  const int index = _chosenIndex(key);
  if (index < 0) return false;
  _chosen[index].line = _chosen.at(index).line.withReason(reason.name, reason.id);
  return true;
}

// True for an empty list too, so whether anything was chosen has to be asked separately.
bool RefundLines::everyLineHasAReason() const {
  return std::all_of(_chosen.cbegin(), _chosen.cend(),
                     [](const Chosen& chosen) { return !chosen.line.reason.value_or(QString()).trimmed().isEmpty(); });
}

// Opens the pad for lines sold by the piece with something left. It works in whole pieces: 2000
// chosen and 3000 left open it with 2 and 3.
bool RefundLines::openCount(const QString& key) {
  if (_noReceipt) return false;
  const SaleLineRecord* line = _saleLine(key);
  if (!line || weighedSaleLine(*line) || _refundable.value(key) <= 0) return false;
  const int index = _chosenIndex(key);
  const int current = index >= 0 ? int(_chosen.at(index).line.milli() / 1000) : 0;
  _count = RefundCountPad(current, int(_refundable.value(key) / 1000));
  _countKey = key;
  _countName = line->name;
  return true;
}

bool RefundLines::countKey(const QString& key) {
  if (!_count) return false;
  _count->key(key);
  return true;
}

// Puts the pad's number on its line through _setBack, so 0 takes the line off. The number is read
// before the pad is reset, because the reset destroys it.
bool RefundLines::countDone() {
  if (!_count) return false;
  const int count = _count->shown();
  _count.reset();
  if (const SaleLineRecord* line = _saleLine(_countKey)) _setBack(*line, std::int64_t(count) * 1000);
  return true;
}

// The lines are summed first and the sale-wide discount is applied once to that sum, not line by
// line.
std::int64_t RefundLines::totalPence() const {
  std::int64_t sum = 0;
  for (const Chosen& chosen : _chosen) sum += chosen.line.totalPence();
  return afterSaleDiscount(sum, refundedSale());
}

std::int64_t RefundLines::givenPence() const {
  std::int64_t sum = 0;
  for (const CardLegGiven& leg : _given) sum += leg.payment.amountPence;
  return sum;
}

// None without a receipt, without a sale or with nothing chosen; finishRows then shows the whole
// total as cash.
std::optional<RefundPlan> RefundLines::plan(const TillSettings& settings) const {
  if (!_sale || _noReceipt || _chosen.isEmpty()) return std::nullopt;
  // The legs given are in the sale's refunded-so-far card figures already.
  const RefundedBefore before{.cardPence = _soFar.cardPence,
                              .cashPence = _soFar.cashPence,
                              .voucherPence = _soFar.voucherPence,
                              .cardByReference = _soFar.cardByReference};
  // Card money already given is taken off what is still to be planned: a total of 2000 with 500
  // given plans 1500. The floor at 0 covers lines taken off afterwards, when the total may fall
  // below what was given.
  return planRefund(chosen(), before, *_sale, settings, std::max<std::int64_t>(totalPence() - givenPence(), 0));
}

bool RefundLines::blocked(const TillSettings& settings) const {
  const std::optional<RefundPlan> planned = plan(settings);
  return planned && planned->blockedPence > 0;
}

bool RefundLines::blockedForMissingReference(const TillSettings& settings) const {
  if (!blocked(settings)) return false;
  // A blocked refund has a plan, and a plan needs a sale, so _sale holds one here.
  return std::any_of(_sale->payments.begin(), _sale->payments.end(), approvedWithoutReference);
}

// The part of a box that tells its choice and reason; boxes adds the rest to this map. An unchosen
// key still gets all the entries, with empty texts.
QVariantMap RefundLines::_reasonOf(const QString& key) const {
  const int index = _chosenIndex(key);
  QVariantMap reason{{"chosen", index >= 0}, {"reasonId", QString()}, {"reason", QString()}};
  // The chip grid marks none chosen by null.
  reason["selected"] = QVariant::fromValue(nullptr);
  if (index >= 0) {
    const QString id = _chosen.at(index).line.reasonId.value_or(QString());
    reason["reasonId"] = id;
    reason["reason"] = _chosen.at(index).line.reason.value_or(QString());
    if (!id.isEmpty()) reason["selected"] = id;
  }
  return reason;
}

// Without a receipt the boxes are the chosen products in their order. With a sale they are its top
// lines in three groups: those with something left, those fully refunded, then cashback charges.
QVariantList RefundLines::boxes(bool showReason, bool busy) const {
  QVariantList boxes;
  if (_noReceipt) {
    for (const Chosen& chosen : _chosen) {
      const RefundLine& line = chosen.line;
      QVariantMap box = _reasonOf(chosen.key);
      box.insert({{"key", QStringLiteral("refund-product-") + chosen.key},
                  {"lineKey", chosen.key},
                  {"title", line.name},
                  {"detail", QStringLiteral("Today’s price ") + formatPence(line.unitPricePence) + QLatin1Char(' ') +
                                 (weighed(line) ? QStringLiteral("per kg") : QStringLiteral("each"))},
                  {"refundable", QStringLiteral("Quantity")},
                  {"open", true},
                  {"closedText", QString()},
                  {"count", weighed(line) ? refundQuantityText(line.milli(), true) : QString::number(line.quantity)},
                  {"lessEnabled", !busy},
                  {"moreEnabled", !busy && !weighed(line)},
                  {"countTap", false},
                  {"caption", QString()},
                  {"showReason", showReason}});
      boxes << box;
    }
    return boxes;
  }
  if (!_sale) return boxes;
  QList<SaleLineRecord> open;
  QList<SaleLineRecord> done;
  QList<SaleLineRecord> charges;
  for (const SaleLineRecord& line : _sale->topLines()) {
    if (line.cashbackCharge) {
      charges << line;
    } else if (_refundable.value(line.id) > 0) {
      open << line;
    } else {
      done << line;
    }
  }
  // Captions appear when both groups have lines, and then on the first box of each; a single group
  // needs no heading.
  const bool captions = !open.isEmpty() && !done.isEmpty();
  auto add = [&](const SaleLineRecord& line, const QString& caption) {
    const bool isWeighed = weighedSaleLine(line);
    const std::int64_t left = _refundable.value(line.id);
    const int index = _chosenIndex(line.id);
    const std::int64_t chosenMilli = index >= 0 ? _chosen.at(index).line.milli() : 0;
    QVariantMap box = _reasonOf(line.id);
    box.insert({{"key", QStringLiteral("refund-line-") + line.id},
                {"lineKey", line.id},
                {"title", line.name},
                {"detail", QStringLiteral("Sold ") + refundQuantityText(soldMilli(line), isWeighed) +
                               QStringLiteral(" · paid ") + formatPence(afterSaleDiscount(line.totalPence, _sale))},
                {"refundable",
                 left > 0 ? QStringLiteral("Refundable quantity ") + refundQuantityText(left, isWeighed) : QString()},
                {"open", left > 0},
                {"closedText", left > 0 ? QString()
                                        : (line.cashbackCharge ? QStringLiteral("Can’t be refunded")
                                                               : QStringLiteral("All refunded"))},
                {"count", index >= 0 ? refundQuantityText(chosenMilli, isWeighed) : QStringLiteral("0")},
                {"lessEnabled", !busy && index >= 0},
                {"moreEnabled", !busy && chosenMilli < left},
                {"countTap", !isWeighed && left > 0},
                {"caption", caption},
                {"showReason", showReason && index >= 0}});
    boxes << box;
  };
  for (int i = 0; i < open.size(); ++i) add(open.at(i), captions && i == 0 ? QStringLiteral("To refund") : QString());
  for (int i = 0; i < done.size(); ++i) {
    add(done.at(i), captions && i == 0 ? QStringLiteral("Already refunded") : QString());
  }
  for (const SaleLineRecord& line : charges) add(line, QString());
  return boxes;
}

// Lists where the money goes, leaving out ways that get nothing. A row is large when it is the
// sole way for the money still to go back, and the discount note hangs on that one. With 500 to
// the card and 300 in cash, both rows are small and carry no note.
QVariantList RefundLines::finishRows(const TillSettings& settings, const QString& voucherName) const {
  QVariantList rows;
  const std::optional<RefundPlan> planned = plan(settings);
  const std::int64_t cash = planned ? planned->cashPence : totalPence();
  const std::int64_t card = planned ? planned->cardPence() : 0;
  const std::int64_t voucher = planned ? planned->voucherPence : 0;
  const QString discount =
      _sale && !_noReceipt && _sale->discountPence > 0
          ? QStringLiteral("After the ") + QString::number(_sale->discountPercent) + QStringLiteral("% discount  ")
          : QString();
  auto row = [&](const QString& key, const QString& label, std::int64_t pence, bool large) {
    rows << QVariantMap{{"key", key},
                        {"label", label},
                        {"amount", formatPence(pence)},
                        {"large", large},
                        {"note", large ? discount : QString()}};
  };
  if (!_given.isEmpty()) {
    row(QStringLiteral("refund-card-given"), QStringLiteral("Back on the card already"), givenPence(), false);
  }
  if (card > 0) row(QStringLiteral("refund-to-card"), QStringLiteral("Back to the card"), card, false);
  if (voucher > 0) {
    row(QStringLiteral("refund-in-voucher"), QStringLiteral("Give back in ") + voucherName, voucher,
        card == 0 && cash == 0);
  }
  // The cash row also stands in when there is no other row, so the list is never empty and shows a
  // zero amount before anything is chosen.
  if ((card == 0 && voucher == 0 && _given.isEmpty()) || cash > 0) {
    row(QStringLiteral("refund-in-cash"), QStringLiteral("Give back in cash"), cash, card == 0 && voucher == 0);
  }
  return rows;
}
