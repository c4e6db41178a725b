// What a support ticket carries about the till: the facts the caller gathers
// ("about"), the hardware settings, the device problems and app errors of
// late, and the uploads the cloud refused. Every text goes through the
// scrubber of what leaves the till (card numbers, credentials, tokens,
// passwords and PINs), and a refused upload is told only by its table,
// operation, row and code: its record may hold a customer's details.
#pragma once

#include <QStringList>

#include <deque>
#include <vector>

#include "core/hardware/device_log_entry.h"
#include "core/hardware/hardware_config.h"
#include "keelson/json_fields.h"

inline constexpr int kDiagnosticsEach = 50;

// `log` oldest first (as the device log keeps it); `appErrors` oldest first;
// `uploadErrors` newest first, as the upload-errors reader gives them.
[[nodiscard]] OrderedJson buildDiagnostics(OrderedJson about, const HardwareConfig& hardware,
                                           const std::deque<DeviceLogEntry>& log, const QStringList& appErrors,
                                           const std::vector<OrderedJson>& uploadErrors, const LogTimeZone& zone);
