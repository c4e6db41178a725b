// Whether the cash the drawer should hold has reached the shop's safe-drop
// warning level or gone over its limit. `checkSafeDrop` works it out once;
// a `SafeDropWatch` works it out again whenever it is told something it
// depends on changed (the sale started or ended, the tick, the open shift,
// the settings). The `SafeDropTick` is bumped after cash moves, so the check
// runs again even when the sale did not change.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/data/shift_repository.h"
#include "features/shift/domain/safe_drop_level.h"
#include "features/shift/domain/shift.h"
#include "keelson/cash/till_settings.h"
#include "keelson/platform/value_notifier.h"

// The level for the open shift (none: no shift) under the settings. The
// shift's figures are read only when there is a shift and a limit. Never
// fails: an error is reported as "safe drop limit" and gives none.
QCoro::Task<SafeDropLevel> checkSafeDrop(std::shared_ptr<ShiftRepository> shifts, TillSettings settings,
                                         std::optional<Shift> shift);

// A counter that makes the level be worked out again.
class SafeDropTick : public ValueNotifier {
  Q_OBJECT

 public:
  using ValueNotifier::ValueNotifier;

  [[nodiscard]] int value() const { return _count; }
  void bump() {
    ++_count;
    emit changed();
  }

 private:
  int _count = 0;
};

// The level as the sale screen listens to it: none until the first answer
// (and while the settings have not arrived), then the newest answer; while
// it is worked out again the last answer stays.
class SafeDropWatch : public ValueNotifier {
  Q_OBJECT

 public:
  struct Inputs {
    std::shared_ptr<ShiftRepository> shifts;
    std::function<std::optional<Shift>()> shift;
    // None while the shop's settings have not arrived.
    std::function<std::optional<TillSettings>()> settings;
  };

  explicit SafeDropWatch(Inputs inputs, QObject* parent = nullptr);

  [[nodiscard]] const std::optional<SafeDropLevel>& value() const { return _value; }

 public slots:
  // Something the level depends on changed.
  void again();

 private:
  Inputs _in;
  std::uint64_t _asked = 0;
  std::optional<SafeDropLevel> _value;
};
