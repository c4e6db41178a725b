// How every device at the counter reports its health: the device kinds and
// states, one status value, and the fifteen problems whose sentences read the
// same on every device (the receipt printer out of paper, the card machine
// taking too long).
#pragma once

#include <QString>

#include <optional>

#include "keelson/json_fields.h"

enum class DeviceKind { printer, drawer, scanner, terminal, display };

// "Receipt printer", "Cash drawer", "Scanner", "Card machine", "Customer display".
[[nodiscard]] QString label(DeviceKind kind);

enum class DeviceState { ready, notSetUp, offline, paperOut, coverOpen, busy, unknown };

// The state's name as written to JSON and the device log ("paperOut").
[[nodiscard]] QString name(DeviceState state);

// The order is fixed: the serial transport passes a problem between its
// worker and the UI thread by its position.
enum class DeviceProblem {
  notConnected,
  notAnswering,
  usedByAnotherProgram,
  outOfPaper,
  lidOpen,
  partPrinted,
  paused,
  needsAttention,
  notConfirmed,
  notSetUp,
  noPrinterForDrawer,
  notOnThisPc,
  tookTooLong,
  drawerDidntOpen,
  cardService,
};

// The problem's sentence with "{The device}" and "{the device}" still in it.
[[nodiscard]] QString deviceMessageTemplate(DeviceProblem problem);
// The problem's sentence for one kind of device.
[[nodiscard]] QString deviceMessage(DeviceProblem problem, DeviceKind kind);

struct DeviceStatus {
  DeviceState state = DeviceState::unknown;
  QString message;
  // The printer's drawer sensor pin (true is high), when the printer told it.
  std::optional<bool> drawerPin;
  // False for a problem the Windows print queue can hold jobs through.
  bool blocksSend = true;
  // For the device log only, never shown as the sentence.
  std::optional<QString> detail;

  [[nodiscard]] bool isProblem() const {
    return state == DeviceState::offline || state == DeviceState::paperOut || state == DeviceState::coverOpen;
  }
  // {"state", "message"} and "drawerPin" only when it was read.
  [[nodiscard]] OrderedJson toJson() const;
  // "paperOut: The receipt printer is out of paper. …"
  [[nodiscard]] QString toString() const;

  friend bool operator==(const DeviceStatus&, const DeviceStatus&) = default;
};

[[nodiscard]] size_t qHash(const DeviceStatus& status, size_t seed = 0) noexcept;

// A status reading of the receipt printer in the problem's printer wording,
// with no drawer reading.
struct DeviceProblemStatusOptions {
  bool blocksSend = true;
  std::optional<QString> detail;
};
[[nodiscard]] DeviceStatus deviceProblemStatus(DeviceProblem problem, DeviceState state,
                                               const DeviceProblemStatusOptions& options = {});
