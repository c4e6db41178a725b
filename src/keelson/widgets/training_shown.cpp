/*
 * Keeps the current bar and signals when it is replaced or destroyed.
 */
#include "keelson/widgets/training_shown.h"

void TrainingShown::setBar(QObject* bar) {
  if (_bar == bar) return;
  _bar = bar;
  if (bar) connect(bar, &QObject::destroyed, this, &TrainingShown::barChanged);
  emit barChanged();
}
