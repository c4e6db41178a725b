#include "features/sale/domain/tax_rate.h"

std::optional<TaxRate> taxRateFor(const Product& product, const QList<TaxRate>& rates) {
  if (product.taxRateId)
    for (const auto& rate : rates)
      if (rate.id == *product.taxRateId) return rate;
  // An exempt rate is at 0 % too, but exempt sales are not zero-rated sales.
  for (const auto& rate : rates)
    if (rate.rateBp == product.vatRate * 100 && rate.code != u"exempt") return rate;
  return std::nullopt;
}
