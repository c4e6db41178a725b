/*
 * Passes the place's item and container on to the free training functions, and does nothing when
 * there is no item.
 */
#include "app/training/screens/screen_training_steps.h"

#include <QQuickItem>

#include "app/training/screens/training_steps.h"

QCoro::Task<void> ScreenTrainingSteps::startTraining() {
  QQuickItem* over = _place.over();
  if (!over) co_return;
  // The leading colons are needed because this method hides the free function of the same name.
  co_await ::startTraining(over, _place.container());
}

QCoro::Task<void> ScreenTrainingSteps::exitTraining() {
  QQuickItem* over = _place.over();
  if (!over) co_return;
  co_await askToExitTraining(over, _place.container());
}
