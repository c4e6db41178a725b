/*
 * Treats basket lines and cash lines as one run of numbered rows for moving a selection, and
 * compares unit prices by position.
 */
#include "features/sale_screen/domain/items/line_moves.h"

#include <algorithm>

std::optional<LineRow> movedRow(const QList<QString>& liveIds, const std::optional<QString>& selectedId, int cashLines,
                                std::optional<int> selectedCash, int step) {
  if (liveIds.isEmpty()) return std::nullopt;
  const int rows = static_cast<int>(liveIds.size()) + std::max(0, cashLines);
  std::optional<int> current;
  // A valid cash index wins over the basket selection; one out of range falls back to it.
  if (selectedCash && *selectedCash >= 0 && *selectedCash < cashLines) {
    current = static_cast<int>(liveIds.size()) + *selectedCash;
  } else if (selectedId && liveIds.contains(*selectedId)) {
    current = static_cast<int>(liveIds.indexOf(*selectedId));
  }
  // With 3 lines and 1 cash line, stepping down from row 2 gives row 3, cash index 0. Without a
  // selection, a positive step starts at the top.
  const int next = current ? std::clamp(*current + step, 0, rows - 1) : (step > 0 ? 0 : rows - 1);
  if (next < liveIds.size()) return LineRow{liveIds[next], std::nullopt};
  return LineRow{std::nullopt, next - static_cast<int>(liveIds.size())};
}

QList<std::int64_t> changedUnitPrices(const QList<std::int64_t>& answered, const QList<std::int64_t>& present,
                                      std::int64_t normalPence) {
  QList<std::int64_t> changed;
  const qsizetype n = std::min(answered.size(), present.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (answered[i] != present[i] && answered[i] != normalPence) changed << answered[i];
  }
  return changed;
}
