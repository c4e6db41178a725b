// The weight keypad for goods sold by weight that come without a scale label.
// On the sale it is titled with the product and its price per unit, so staff
// can check the price while they key; in a refund without a receipt it shows
// the unit alone, as the refund takes today's price whatever was paid.
#pragma once

#include <cstdint>
#include <optional>

#include "features/sale_ops/presentation/payment/amount_entry.h"
#include "keelson/catalogue/product.h"

// Keying the weight of a product added to the sale; `unitPricePence` is the
// price keyed or read for it, else its own price is shown. In wastage mode no
// price is shown, as none is charged.
[[nodiscard]] AmountEntry::Options saleWeightKeypad(const Product& product, std::optional<std::int64_t> unitPricePence,
                                                    bool wastage);
// Keying the weight of a product coming back without its receipt.
[[nodiscard]] AmountEntry::Options refundWeightKeypad(const Product& product);
