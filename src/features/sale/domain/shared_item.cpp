/*
 * Turns a shared catalogue item into a product proposal, copying its texts as they stand and
 * translating its VAT letter, where a missing or unknown letter gives no rate instead of 0.
 */
#include "features/sale/domain/shared_item.h"

namespace {

std::optional<int> vatRateOf(const std::optional<QString>& code) {
  if (code == QStringLiteral("S")) return 20;
  if (code == QStringLiteral("R")) return 5;
  if (code == QStringLiteral("Z")) return 0;
  return std::nullopt;
}

}  // namespace

FoundOnline foundFromShared(const SharedItem& item) {
  FoundOnline found;
  found.name = item.name;
  found.brandName = item.brandName;
  found.size = item.size;
  found.vatRate = vatRateOf(item.vatCode);
  found.vatFollowsCategory = true;
  if (item.ageRestricted) found.minAge = 18;
  found.soldByWeight = item.soldByWeight;
  found.catalogue = kSharedCatalogue;
  return found;
}
