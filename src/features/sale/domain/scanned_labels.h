// Codes the catalogue reads apart from plain barcodes and PLUs: a barcode
// followed by a 2- or 5-digit add-on, the shop's in-store scale labels (an
// item code with a price or a weight) and reduced-price labels (the shop's
// prefix and the reduction's number), with what each label sells.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

#include "keelson/catalogue/product.h"

// The code without a 2- or 5-digit add-on after 13 digits; any other code
// comes back unchanged.
QString withoutAddOn(const QString& code);

// What a scale label sells: a price for a product sold each, else a quantity
// in thousandths of the product's sale unit.
struct ScaleSale {
  std::optional<std::int64_t> pricePence{};
  std::optional<std::int64_t> milli{};

  bool operator==(const ScaleSale&) const = default;
};

// An in-store label: "2", any digit, a 5-digit item code, a 5-digit value and
// the EAN-13 check digit. The layout is fixed.
struct ScaleLabel {
  QString code{};      // the 13 digits as scanned
  QString itemCode{};  // 5 digits, looked up as a PLU
  int value = 0;       // 0 to 99,999

  bool operator==(const ScaleLabel&) const = default;

  // The price for a product sold each; otherwise the quantity (the value is
  // grams or millilitres for kilogram and litre products, whole units for
  // gram and millilitre ones); none when that is more than 10,000,000
  // thousandths.
  [[nodiscard]] std::optional<ScaleSale> saleOf(const Product& product) const;
  // The spellings of the item code to look for.
  [[nodiscard]] QList<QString> pluCodes() const;
};

// The label a code is, or none when it is not 13 digits beginning with 2
// with a right check digit.
std::optional<ScaleLabel> readScaleLabel(const QString& code);

// A scale label and the product its item code names.
struct ScaleScan {
  ScaleLabel label{};
  std::optional<Product> product{};         // for sale
  std::optional<QString> notForSaleName{};  // a switched-off product with that item code

  bool operator==(const ScaleScan&) const = default;
};

// A reduced-price label whose reduction runs: the product sells at the
// reduction's price while units are left under it.
struct ReducedLabel {
  QString id{};  // the reduction's row id
  Product product{};
  std::int64_t pricePence = 0;
  std::int64_t leftMilli = 0;  // may be 0 or less

  bool operator==(const ReducedLabel&) const = default;
};

// A reduced-price label whose reduction is unknown or gone, or whose product
// is not for sale.
struct ReducedLabelEnded {
  bool operator==(const ReducedLabelEnded&) const = default;
};

using ReducedScan = std::variant<ReducedLabel, ReducedLabelEnded>;

// The reduction's number of a reduced-price label: the code, trimmed and in
// either case, must be the prefix (as plain text) followed by 6 to 9 digits.
std::optional<std::int64_t> reducedLabelNumber(const QString& code, const QString& prefix);
