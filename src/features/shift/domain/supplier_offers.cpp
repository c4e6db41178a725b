/*
 * Sorts a copy of the suppliers and narrows it by the typed text, lower-casing both sides of each
 * comparison.
 */
#include "features/shift/domain/supplier_offers.h"

#include <algorithm>

QList<TillSupplier> supplierOffers(const QList<TillSupplier>& suppliers, const QString& text) {
  QList<TillSupplier> sorted = suppliers;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TillSupplier& a, const TillSupplier& b) { return a.name.toLower() < b.name.toLower(); });
  const QString wanted = text.trimmed().toLower();
  // With Ash and Birch, "bi" offers only Birch, while "birch" is a whole name and offers both.
  const bool whole = std::any_of(sorted.cbegin(), sorted.cend(),
                                 [&wanted](const TillSupplier& s) { return s.name.toLower() == wanted; });
  if (wanted.isEmpty() || whole) return sorted;
  QList<TillSupplier> offered;
  for (const TillSupplier& supplier : sorted) {
    if (supplier.name.toLower().contains(wanted)) offered.append(supplier);
  }
  return offered;
}
