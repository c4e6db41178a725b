/*
 * Gathers the device settings, failed device log entries, app errors and upload errors into one
 * JSON document for support. Each list runs newest first and stops at the shared limit, and the
 * finished document is redacted as a whole before it is returned.
 */
#include "core/hardware/diagnostics_report.h"

#include <algorithm>

#include "core/hardware/device_log.h"
#include "core/hardware/hardware_config.h"
#include "core/net/outgoing_redaction.h"
#include "keelson/errors.h"

OrderedJson buildDiagnostics(const DiagnosticsInputs& inputs, const HardwareConfig& hardware, const DeviceLog& log) {
  const LogTimeZone zone = inputs.zone.value_or(LogTimeZone::current());
  OrderedJson document = OrderedJson::object();
  document["about"] = inputs.about;
  document["hardware"] = hardware.toJson();

  OrderedJson problems = OrderedJson::array();
  const auto& entries = log.entries();
  // The limit counts failures kept, not entries looked at: with 300 entries of which 60 failed,
  // the last 50 failures go in.
  for (auto it = entries.crbegin(); it != entries.crend() && problems.size() < kDiagnosticsListLimit; ++it) {
    if (!it->ok) problems.push_back(it->toJson(zone));
  }
  document["deviceProblems"] = std::move(problems);

  // A list that is present but empty is used as it stands; only an absent one falls back to
  // recentErrors().
  const QStringList lines = inputs.appErrors.value_or(recentErrors());
  OrderedJson errors = OrderedJson::array();
  // The lines come oldest first, so walking backwards makes the limit drop the oldest.
  for (auto it = lines.crbegin(); it != lines.crend() && errors.size() < kDiagnosticsListLimit; ++it) {
    errors.push_back(it->toStdString());
  }
  document["appErrors"] = std::move(errors);

  // These rows already come newest first, so they are taken from the front.
  const auto count = std::min<std::size_t>(inputs.uploadErrors.size(), kDiagnosticsListLimit);
  OrderedJson rows = OrderedJson::array();
  for (std::size_t i = 0; i < count; ++i) rows.push_back(inputs.uploadErrors[i]);
  document["uploadErrors"] = std::move(rows);
  // The log takes card numbers out of what it is told; everything is checked
  // again here, secrets too, as this document leaves the shop.
  return redactForOutside(document);
}
