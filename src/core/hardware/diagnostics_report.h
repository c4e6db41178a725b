// The diagnostics document that goes with a support request: this PC's device
// settings and what has recently gone wrong, with card-number-like digit runs
// taken out of every free text.
#pragma once

#include <QStringList>

#include <optional>
#include <vector>

#include "core/hardware/device_log_entry.h"
#include "keelson/json_fields.h"

class DeviceLog;
struct HardwareConfig;

struct DiagnosticsInputs {
  // The caller's summary of the till, passed on unchanged.
  OrderedJson about = OrderedJson::object();
  // Upload error rows, newest first, each a map of column name to value.
  std::vector<OrderedJson> uploadErrors;
  // The till's recent error lines, oldest first; none reads the process's own.
  std::optional<QStringList> appErrors;
  // The zone the log entries' times are written in; none takes the shop's.
  std::optional<LogTimeZone> zone;
};

// At most this many of each list.
inline constexpr int kDiagnosticsListLimit = 50;

// {"about", "hardware", "deviceProblems", "appErrors", "uploadErrors"}, in that order.
[[nodiscard]] OrderedJson buildDiagnostics(const DiagnosticsInputs& inputs, const HardwareConfig& hardware,
                                           const DeviceLog& log);
