// The faults staff pick in the diagnostics dialog to make the practice printer,
// drawer and card machine misbehave on purpose, so they can rehearse what to do
// when a real device lets them down.
#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include "core/hardware/device_status.h"
#include "core/hardware/hardware_exception.h"
#include "keelson/platform/clock.h"

enum class PracticeFault { none, offline, paperOut, coverOpen, declined, signature, lostTouch, timeout };

// "Works", "Not answering", "Out of paper", "Lid open", "Card declined",
// "Asks for a signature", "Loses touch mid-payment", "Takes too long".
[[nodiscard]] QString label(PracticeFault fault);

// The failure a fault stands for on a device of that kind, or none for the
// faults the practice card machine plays itself (declined, signature, lost touch).
[[nodiscard]] std::optional<HardwareException> faultError(PracticeFault fault, DeviceKind kind);

// One per set of devices, shared by the practice devices and the dialog that
// sets the faults. A fault applies from the next operation on.
class PracticeFaults {
 public:
  [[nodiscard]] PracticeFault of(DeviceKind kind) const { return _faults.value(kind, PracticeFault::none); }
  PracticeFault set(DeviceKind kind, PracticeFault fault) {
    _faults.insert(kind, fault);
    return fault;
  }

  // The practice drawer reads as open until this time.
  std::optional<Instant> drawerOpenUntil;

 private:
  QHash<DeviceKind, PracticeFault> _faults;
};
