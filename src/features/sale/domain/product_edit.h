// The catalogue changes a till may make: corrections to an existing product,
// a product keyed on the till or taken from the shared catalogue, and what an
// edit screen starts from.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/product.h"
#include "keelson/catalogue/sale_unit.h"

// The changes staged for one existing product; none leaves a property as it is.
struct ProductEdit {
  QString productId{};
  std::optional<QString> name{};  // written trimmed
  std::optional<SaleUnit> saleUnit{};
  std::optional<QString> departmentId{};
  std::optional<VatChoice> vat{};
  std::optional<AgeRule> age{};
  std::optional<std::int64_t> pricePence{};
  std::optional<QString> pluCode{};  // already checked by the caller

  bool operator==(const ProductEdit&) const = default;

  [[nodiscard]] bool isEmpty() const {
    return !name && !saleUnit && !departmentId && !vat && !age && !pricePence && !pluCode;
  }
};

// A product that may be edited, with whether its VAT and age follow its category.
struct EditableProduct {
  Product product{};
  bool vatFollowsCategory = true;
  bool ageFollowsCategory = true;

  bool operator==(const EditableProduct&) const = default;
};

// A product to save: a new one keyed on the till, or the shop's own version
// of one found in the shared catalogue.
struct ProductDraft {
  QString id{};
  std::optional<QString> staffId{};  // the signed-in member of staff, when another person acts for them
  QString name{};
  std::optional<QString> displayName{};
  std::optional<QString> size{};
  QString departmentId{};
  std::optional<QString> barcode{};
  std::optional<QString> pluCode{};
  std::int64_t pricePence = 0;
  int vatRate = 20;
  std::optional<QString> taxRateId{};
  bool vatFollowsCategory = true;
  bool ageRestricted = false;
  std::optional<int> minAge{};
  std::optional<bool> bornBan{};
  bool ageFollowsCategory = true;
  SaleUnit saleUnit = SaleUnit::each;
  int unitsPerCase = 1;

  bool operator==(const ProductDraft&) const = default;
};
