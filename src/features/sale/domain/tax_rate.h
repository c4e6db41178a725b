// VAT rates as the back office defines them, and which rate a product's VAT
// corresponds to.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/catalogue/product.h"

struct TaxRate {
  QString id{};
  QString code{};  // "std", "reduced", "zero", "exempt" and any the back office adds
  QString name{};
  int rateBp = 0;  // basis points: 2000 is 20 %

  bool operator==(const TaxRate&) const = default;
};

// The rate named by the product's taxRateId, else the first non-exempt rate
// at the product's VAT percent, else none.
std::optional<TaxRate> taxRateFor(const Product& product, const QList<TaxRate>& rates);
