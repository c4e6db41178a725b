/*
 * Builds a Product and its pack quantity from a backend answer. The local helpers keep two cases
 * apart: a missing field takes the caller's fallback, while a value of the wrong kind or size
 * throws JsonTypeError, so a bad answer yields no half-filled product.
 */
#include "features/sale/domain/price_check_lookup.h"

#include <algorithm>
#include <limits>

namespace {

int intOf(const OrderedJson& object, const char* key, int fallback) {
  // Read at 64 bits and checked before the cast, so 2147483648 throws instead of turning into some
  // other int.
  const std::optional<std::int64_t> value = optionalWhole(object, key);
  if (!value) return fallback;
  if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
    throw JsonTypeError(std::string("\"") + key + "\" is out of range");
  }
  return static_cast<int>(*value);
}

std::optional<int> optionalInt(const OrderedJson& object, const char* key) {
  // Absence is tested first, so a missing number stays distinct from a sent 0.
  if (!fieldOf(object, key)) return std::nullopt;
  return intOf(object, key, 0);
}

// A flag sent as a bool, or as 1 or 0.
bool flagOf(const OrderedJson& object, const char* key, bool fallback) {
  const OrderedJson* value = fieldOf(object, key);
  if (!value) return fallback;
  if (value->is_boolean()) return value->get<bool>();
  // Whole numbers other than 1 do not throw; a 2 reads as false.
  if (isWhole(*value)) return value->get<std::int64_t>() == 1;
  throw JsonTypeError(std::string("\"") + key + "\" should be a bool");
}

}  // namespace

CloudProduct CloudProduct::fromAnswer(const OrderedJson& answer) {
  const OrderedJson* fields = fieldOf(answer, "product");
  if (!fields || !fields->is_object()) throw JsonTypeError("the answer has no product");
  const OrderedJson& json = *fields;
  Product product;
  product.id = requiredText(json, "id");
  product.name = requiredText(json, "name");
  product.customName = optionalText(json, "displayName");
  product.departmentId = requiredText(json, "departmentId");
  product.brandId = optionalText(json, "brandId");
  product.barcode = optionalText(json, "barcode");
  product.pluCode = optionalText(json, "pluCode");
  // Must be set before the price, because sellingPrice takes the sale unit as well as the two
  // prices.
  product.saleUnit = saleUnitOf(optionalText(json, "saleUnit"));
  product.pricePence =
      sellingPrice(optionalWhole(json, "pricePence"), product.saleUnit, optionalWhole(json, "suggestedPricePence"));
  product.organisationPricePence = optionalWhole(json, "organisationPricePence");
  // The 20 stands in only for a missing rate; a sent 0 stays 0.
  product.vatRate = intOf(json, "vatRate", 20);
  product.taxRateId = optionalText(json, "taxRateId");
  product.ageRestricted = flagOf(json, "ageRestricted", false);
  product.minAge = optionalInt(json, "minAge");
  product.bornBan = flagOf(json, "bornBan", false);
  product.unitsPerCase = intOf(json, "unitsPerCase", 1);
  product.trackStock = flagOf(json, "trackStock", true);
  product.size = optionalText(json, "size");
  // These three are set here, not read from the answer. ProductQuery::matches refuses an inactive
  // product, and finds one outside the shop only by its barcode or PLU.
  product.active = true;
  product.ranged = true;
  product.inShop = true;
  // A pack of none would sell nothing per scan.
  const std::int64_t packQty = std::max<std::int64_t>(1, optionalWhole(answer, "packQty").value_or(1));
  return CloudProduct{std::move(product), packQty};
}
