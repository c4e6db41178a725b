// The held-sale document: a basket written as JSON when a sale is parked or
// the open sale is kept on the PC, and the basket rebuilt from it against
// today's products. It keeps what the cashier did, never what the till works
// out again (line ids, promotions, tier prices, limits, age answers).
#include <limits>

#include "features/sale/domain/basket.h"
#include "features/sale/domain/held_sale.h"
#include "keelson/json_fields.h"

namespace {
// A whole number that must also fit a quantity or percent field.
std::optional<int> optionalInt(const OrderedJson& object, const char* key) {
  const auto value = optionalWhole(object, key);
  if (!value) return std::nullopt;
  // Compared while still 64 bits wide: 3000000000 would not survive the cast to int below.
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    throw JsonTypeError(std::string("\"") + key + "\" is out of range");
  return int(*value);
}

// A missing key or a value that is not a boolean counts as false, so a flag of the wrong type does
// not fail the read the way a number does.
bool isTrue(const OrderedJson& object, const char* key) {
  const OrderedJson* value = fieldOf(object, key);
  return value && value->is_boolean() && value->get<bool>();
}

// The whole-number counterpart of the global putIfSet for text, which the code below calls with a
// leading :: to tell the two apart. An empty value leaves the key out altogether.
void putIfSet(OrderedJson& object, const char* key, const std::optional<std::int64_t>& value) {
  if (value) object[key] = *value;
}

// Writes the product's id and what was done to the line, not the product itself, which
// fromHeldJson looks up again. Several fields are left out at their default (1 pack, no discount,
// not voided) and the reader puts the same default back, so a default changed on one side must
// change on the other.
OrderedJson lineJson(const BasketLine& line, bool cashbackCharge) {
  OrderedJson json = OrderedJson::object();
  json["productId"] = jsonText(line.product.id);
  // Kept so that fromHeldJson can still name the line when its product can no longer be found.
  json["name"] = jsonText(line.product.displayName());
  json["quantity"] = line.quantity;
  putOrNull(json, "quantityMilli", line.quantityMilli);
  putIfSet(json, "labelPricePence", line.labelPricePence);
  ::putIfSet(json, "scannedCode", line.scannedCode);
  if (line.packs > 1) json["packs"] = line.packs;
  json["unitPricePence"] = line.unitPricePence;
  putIfSet(json, "listPricePence", line.listPricePence);
  if (line.discountPercent > 0) json["discountPercent"] = line.discountPercent;
  if (line.discountFlatPence > 0) json["discountFlatPence"] = line.discountFlatPence;
  putIfSet(json, "discountPricePence", line.discountPricePence);
  putIfSet(json, "discountLinePricePence", line.discountLinePricePence);
  ::putIfSet(json, "discountReasonId", line.discountReasonId);
  ::putIfSet(json, "discountReason", line.discountReason);
  ::putIfSet(json, "discountApprovedBy", line.discountApprovedBy);
  ::putIfSet(json, "wasteReasonId", line.wasteReasonId);
  ::putIfSet(json, "wasteReason", line.wasteReason);
  ::putIfSet(json, "reductionId", line.reductionId);
  if (line.voided) json["voided"] = true;
  if (line.priceNeeded) json["priceNeeded"] = true;
  if (cashbackCharge) {
    json["cashbackCharge"] = true;
    // The charge carries its own VAT details, which a plain look-up of the product would not bring
    // back, so they travel with the line.
    json["vatRate"] = line.product.vatRate;
    ::putIfSet(json, "taxRateId", line.product.taxRateId);
  }
  return json;
}

// The buyer documents read by their own readers; anything but an object is none.
template <typename T>
std::optional<T> buyerOf(const OrderedJson& document, const char* key) {
  const OrderedJson* value = fieldOf(document, key);
  if (!value || !value->is_object()) return std::nullopt;
  return T::fromJson(*value);
}
}  // namespace

// Voided lines are written too, in basket order. The basket knows its cashback charge by line id,
// and line ids are not held, so the fact is turned into a flag on the line itself.
OrderedJson Basket::toHeldJson() const {
  OrderedJson json = OrderedJson::object();
  ::putIfSet(json, "id", id);
  json["discountPercent"] = discountPercent;
  if (customer) json["customer"] = customer->toJson();
  if (member) json["member"] = member->toJson();
  if (staffBuyer) json["staffBuyer"] = staffBuyer->toJson();
  OrderedJson written = OrderedJson::array();
  for (const auto& line : lines) written.push_back(lineJson(*line, isCashbackCharge(line->id)));
  json["lines"] = std::move(written);
  return json;
}

// Rebuilds the lines in document order, each with a fresh id and the product as it is in products
// now. A number or text of the wrong type throws and no basket comes back, while a product that is
// not found only drops its line and puts the name in missing. The caller therefore has to look at
// missing to know whether the basket is whole.
HeldBasket Basket::fromHeldJson(const OrderedJson& document, const QHash<QString, Product>& products,
                                const std::function<QString()>& newLineId) {
  HeldBasket held;
  auto basket = std::make_shared<Basket>();
  const OrderedJson* idValue = fieldOf(document, "id");
  // An id that is not text is passed over rather than refused, and the basket keeps the id it was
  // created with.
  if (idValue && idValue->is_string()) basket->id = textOf(*idValue);
  basket->discountPercent = optionalInt(document, "discountPercent").value_or(0);
  basket->customer = buyerOf<Customer>(document, "customer");
  basket->member = buyerOf<PrkMember>(document, "member");
  basket->staffBuyer = buyerOf<StaffBuyer>(document, "staffBuyer");

  const OrderedJson* written = fieldOf(document, "lines");
  // No lines at all gives an empty basket; lines of another shape fail the read.
  if (written && !written->is_array()) throw JsonTypeError("\"lines\" should be an array");
  if (written) {
    for (const auto& json : *written) {
      if (!json.is_object()) throw JsonTypeError("every held line should be an object");
      const auto productId = optionalText(json, "productId");
      const auto name = optionalText(json, "name");
      // Read every typed key first, so a wrong type fails the whole read.
      const auto quantity = optionalInt(json, "quantity");
      const auto quantityMilli = optionalWhole(json, "quantityMilli");
      const auto labelPrice = optionalWhole(json, "labelPricePence");
      const auto scannedCode = optionalText(json, "scannedCode");
      const auto packs = optionalInt(json, "packs");
      const auto unitPrice = optionalWhole(json, "unitPricePence");
      const auto listPrice = optionalWhole(json, "listPricePence");
      const auto discountPercent = optionalInt(json, "discountPercent");
      const auto discountFlat = optionalWhole(json, "discountFlatPence");
      const auto discountPrice = optionalWhole(json, "discountPricePence");
      const auto discountLinePrice = optionalWhole(json, "discountLinePricePence");
      const auto vatRate = optionalInt(json, "vatRate");
      const auto taxRateId = optionalText(json, "taxRateId");

      // A line without a product id takes the same path as one whose product is unknown.
      const auto found = productId ? products.constFind(*productId) : products.cend();
      if (found == products.cend()) {
        held.missing.append(name.value_or(QStringLiteral("An item")));
        continue;
      }
      BasketLine line;
      line.id = newLineId();
      const bool charge = isTrue(json, "cashbackCharge");
      // The held tax rate and VAT rate go into the charge's copy of the product; other lines take
      // the product as it stands.
      line.product = charge ? found->copyForCashbackCharge(taxRateId, vatRate) : *found;
      line.quantity = quantity.value_or(1);
      line.quantityMilli = quantityMilli;
      line.labelPricePence = labelPrice;
      line.scannedCode = scannedCode;
      line.packs = packs.value_or(1);
      // The held price wins over today's: held at 250 with the product now at 300, the line stays
      // at 250. The product's price is used only when none was held, and 0 when the product has
      // none either.
      line.unitPricePence = unitPrice.value_or(found->pricePence.value_or(0));
      line.listPricePence = listPrice;
      line.discountPercent = discountPercent.value_or(0);
      line.discountFlatPence = discountFlat.value_or(0);
      line.discountPricePence = discountPrice;
      line.discountLinePricePence = discountLinePrice;
      line.discountReasonId = optionalText(json, "discountReasonId");
      line.discountReason = optionalText(json, "discountReason");
      line.discountApprovedBy = optionalText(json, "discountApprovedBy");
      line.wasteReasonId = optionalText(json, "wasteReasonId");
      line.wasteReason = optionalText(json, "wasteReason");
      line.reductionId = optionalText(json, "reductionId");
      line.voided = isTrue(json, "voided");
      line.priceNeeded = isTrue(json, "priceNeeded");
      // The basket has to point at the id just made, since the one from before parking was not
      // held.
      if (charge) basket->cashbackChargeLineId = line.id;
      // Each live line overwrites the selection, so the last line that is not voided ends up
      // selected.
      if (!line.voided) basket->selectedLineId = line.id;
      // Must come last: the move empties line, and its id is still read just above. The stored
      // line is const, so later changes need a new line in its place.
      basket->lines.push_back(std::make_shared<const BasketLine>(std::move(line)));
    }
  }
  held.basket = basket;
  return held;
}

// Counts straight from the document, without products and without rebuilding the basket. Where
// fromHeldJson would throw over a line that is not an object, this counts it as 1. Lines with
// quantity 2, no quantity and quantity 3 give 2 + 1 + 3 = 6.
std::int64_t heldItemCount(const OrderedJson& basket) {
  const OrderedJson* lines = basket.is_object() ? fieldOf(basket, "lines") : nullptr;
  if (!lines || !lines->is_array()) return 0;
  std::int64_t count = 0;
  for (const OrderedJson& line : *lines) {
    const OrderedJson* quantity = line.is_object() ? fieldOf(line, "quantity") : nullptr;
    // Only a JSON integer is used as it stands; 1.5 or the text "2" counts as 1.
    count += quantity && quantity->is_number_integer() ? quantity->get<std::int64_t>() : 1;
  }
  return count;
}
