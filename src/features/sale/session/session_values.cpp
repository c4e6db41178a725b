/*
 * Keeps the cash lines and signals each edit; an out-of-range removal or clearing an empty list
 * signals only selectionCleared.
 */
#include "features/sale/session/session_values.h"

QList<CashLine> CashLines::add(const CashLine& line) {
  _lines.append(line);
  emit changed();
  return _lines;
}

void CashLines::removeAt(int index) {
  emit selectionCleared();
  if (index < 0 || index >= _lines.size()) return;
  _lines.removeAt(index);
  emit changed();
}

void CashLines::clear() {
  emit selectionCleared();
  if (_lines.isEmpty()) return;
  _lines.clear();
  emit changed();
}
