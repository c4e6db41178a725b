/*
 * Judges whether product details are enough to add a product, and merges two sets with the
 * backend's taking priority.
 */
#include "features/sale/domain/fill_in.h"

bool isComplete(const FoundOnline& found) {
  const bool hasCategory = found.categoryId || found.categoryName;
  return hasCategory && found.vatRate && (found.soldByWeight || found.startPence());
}

FoundOnline fillGaps(const FoundOnline& backend, const FoundOnline& local) {
  // The local category is not carried over, so a merged result can still fail isComplete.
  FoundOnline filled = backend;
  if (filled.name.trimmed().isEmpty()) filled.name = local.name;
  if (!filled.brandName) filled.brandName = local.brandName;
  if (!filled.size) filled.size = local.size;
  if (!filled.vatRate) filled.vatRate = local.vatRate;
  if (!filled.minAge) filled.minAge = local.minAge;
  filled.soldByWeight = backend.soldByWeight || local.soldByWeight;
  return filled;
}
