// The sale screen's Menu tiles "Training mode" and "Exit training": the start
// of a training from the till's own screen, and the question before leaving
// from a screen of the training.
#pragma once

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"

class ScreenTrainingSteps final : public TrainingSteps {
 public:
  explicit ScreenTrainingSteps(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<void> startTraining() override;
  QCoro::Task<void> exitTraining() override;

 private:
  const ScreenPlace& _place;
};
