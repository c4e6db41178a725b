// The one failure of every device operation. Staff see its sentence unchanged;
// the device log records its stable code ("timeout", "no-connection",
// "not-confirmed", "offline", a state's name …) and its detail.
#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

#include "core/hardware/device_log.h"
#include "core/hardware/device_status.h"
#include "keelson/errors.h"

class HardwareException : public std::runtime_error, public UserFacingException, public DeviceFailure {
 public:
  HardwareException(QString message, QString code, std::optional<QString> detail = std::nullopt,
                    std::optional<DeviceState> state = std::nullopt);

  [[nodiscard]] QString message() const override { return _message; }
  // The device log reads the code, message and detail of every failed device
  // operation through DeviceFailure.
  [[nodiscard]] QString code() const override { return _code; }
  [[nodiscard]] std::optional<QString> detail() const override { return _detail; }
  [[nodiscard]] std::optional<DeviceState> state() const { return _state; }
  // "timeout: The card machine took too long. …" and " (detail)" when there is one.
  [[nodiscard]] QString toString() const;

 private:
  QString _message;
  QString _code;
  std::optional<QString> _detail;
  std::optional<DeviceState> _state;
};

struct DeviceProblemOptions {
  std::optional<QString> detail;
  std::optional<DeviceState> state;
};

// Builds (does not throw) the failure of one device in the problem's wording.
[[nodiscard]] HardwareException deviceProblem(DeviceKind kind, DeviceProblem problem, const QString& code,
                                              const DeviceProblemOptions& options = {});
