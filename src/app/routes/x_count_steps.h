// The counts that end a shift or the day, over the sale screen: the X count
// with its hand-over and report, and the X read of a shift that stays open.
// The Z close runs the X inside it (z_close_steps).
#pragma once

#include <memory>

#include "app/routes/screen_place.h"
#include "features/sale_screen/session/till_collaborators.h"
#include "features/shift/presentation/x_count_controller.h"

class ProviderContainer;
class ShiftReadSources;

// What the X and Z report read of the session.
[[nodiscard]] std::shared_ptr<ShiftReadSources> sessionShiftReads(ProviderContainer& container);

class ScreenShiftCounts : public ShiftCounts {
 public:
  explicit ScreenShiftCounts(const ScreenPlace& place) : _place(place) {}

  QCoro::Task<bool> xCount(bool resumed) override;
  QCoro::Task<void> xCountShiftOpen() override;
  QCoro::Task<bool> zCount(bool resumed) override;
  // The X count and hand-over that the Z asks for, leaving the shift open.
  QCoro::Task<bool> xCountInZ();

 private:
  QCoro::Task<bool> runX(XCountWay way);

  const ScreenPlace& _place;
};
