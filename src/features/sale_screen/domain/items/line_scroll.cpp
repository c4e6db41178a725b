/*
 * Turns a selection's new position into a step, then into a row to scroll to.
 */
#include "features/sale_screen/domain/items/line_scroll.h"

#include <algorithm>
#include <cmath>

std::optional<LineStepTracker::Move> LineStepTracker::moveTo(const QString& id, const QList<QString>& ids) {
  const auto index = ids.indexOf(id);
  if (index < 0) return std::nullopt;
  const int i = static_cast<int>(index);
  int step = i - _last.value_or(0);
  _last = i;
  if (step != 1 && step != -1) step = 0;
  return Move{i, step};
}

int lineScrollTarget(int index, int step, int count, double rowHeight, double viewHeight) {
  if (step == 0 || count <= 0) return index;
  const int fit = rowHeight > 0 ? static_cast<int>(std::floor(viewHeight / rowHeight)) : 0;
  // Two fitting rows are held back: a view of 6 rows looks 4 ahead, and taller views stop at 5.
  const int lookAhead = std::clamp(fit - 2, 0, 5);
  return std::clamp(index + step * lookAhead, 0, count - 1);
}
