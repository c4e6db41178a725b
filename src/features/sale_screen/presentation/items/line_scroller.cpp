/*
 * Turns a selection change into a row to scroll to, answering -1 when the tracker gives no move.
 */
#include "features/sale_screen/presentation/items/line_scroller.h"

int LineScroller::show(const QString& id, const QStringList& ids, double rowHeight, double viewHeight) {
  const auto move = _steps.moveTo(id, ids);
  if (!move) return -1;
  return lineScrollTarget(move->index, move->step, static_cast<int>(ids.size()), rowHeight, viewHeight);
}
