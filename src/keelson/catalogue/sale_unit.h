// How a product is sold (each, or by weight or measure) and the only
// conversions between thousandths of a unit, prices, whole units and text.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Stored by its code (the products' `sale_unit` column), not by name.
enum class SaleUnit { each, kg, g, litre, ml };

// The stored code: "ea", "kg", "g", "l", "ml".
QString toText(SaleUnit unit);
// The unit whose code equals `code`; each for none or an unknown code.
SaleUnit saleUnitOf(const std::optional<QString>& code);
// The word shown after a quantity: "each", "kg", "g", "l", "ml".
QString unitWord(SaleUnit unit);
// Decimals a quantity is entered and shown with: 3 for kg and litre, else 0.
int decimalsOf(SaleUnit unit);

// The price of `milli` thousandths at `unitPricePence` a whole unit.
std::int64_t priceOf(std::int64_t unitPricePence, std::int64_t milli);
// The quantity rounded to whole units, half away from zero.
std::int64_t wholeUnits(std::int64_t milli);
// The quantity with `decimals` decimals (0 to 3); extra digits are cut, not rounded.
QString formatMilli(std::int64_t milli, int decimals);
// A quantity keyed by the cashier ("1.25", ".5", "3"), or none; 0 is accepted.
std::optional<std::int64_t> keyedMilli(const QString& text);
// A typed amount within the unit's decimals, or none when it is not above 0.
std::optional<std::int64_t> parseQuantity(SaleUnit unit, const QString& text);
// The quantity with the unit's decimals and, except for each, a blank and its word.
QString formatQuantity(SaleUnit unit, std::int64_t milli);
