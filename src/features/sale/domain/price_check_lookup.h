// What the backend's product look-up says about a barcode: the shop's cloud
// catalogue holds it, or another catalogue knows of it; and how a product of
// the shop's cloud catalogue is read from the backend's answers.
#pragma once

#include <cstdint>
#include <variant>

#include "features/sale/domain/online_price.h"
#include "keelson/catalogue/product.h"
#include "keelson/json_fields.h"

// The shop's cloud catalogue holds the product; one scan of the checked code
// stands for `packQty` units of it.
struct OursInTheCloud {
  Product product{};
  std::int64_t packQty = 1;

  bool operator==(const OursInTheCloud&) const = default;
};

using PriceCheckLookup = std::variant<FoundOnline, OursInTheCloud>;

// A product and pack quantity read from an answer.
struct CloudProduct {
  Product product{};
  std::int64_t packQty = 1;

  bool operator==(const CloudProduct&) const = default;

  // Reads the answer's "product" object as a plain product of this shop (on
  // sale, ranged, in the shop) and its top-level "packQty" (1 when missing,
  // and never below 1). A missing product, id, name or department, or a value
  // of the wrong kind, fails with JsonTypeError.
  static CloudProduct fromAnswer(const OrderedJson& answer);
};

// What adding a found product to the shop's cloud catalogue gave.
struct AddedProduct {
  bool added = false;  // false when the cloud already held it
  std::int64_t packQty = 1;
  Product product{};

  bool operator==(const AddedProduct&) const = default;
};
