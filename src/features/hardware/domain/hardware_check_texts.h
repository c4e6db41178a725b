// What the System diagnostics dialog shows about a device, worked out from its
// readings: the status chip, the line under a finished test, when its last
// problem happened, and the count of version taps that unlocks the Data tab.
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

#include "core/hardware/device_log_entry.h"
#include "core/hardware/device_status.h"
#include "keelson/platform/clock.h"

// A chip: its words, tone ("neutral", "amber", "green") and icon name.
struct StatusChip {
  QString text;
  QString tone;
  QString icon;
  bool operator==(const StatusChip&) const = default;
};

// The chip of a status, or none: none before any status and for busy or not
// set up; "Not known" for unknown when `unknownIsGrey`; "Active" for ready
// and unknown; an amber chip for the problems.
[[nodiscard]] std::optional<StatusChip> statusPill(const std::optional<DeviceStatus>& status,
                                                   bool unknownIsGrey = false);
[[nodiscard]] StatusChip activeChip();
[[nodiscard]] StatusChip fallbackChip(const QString& text);

// The outcome of a device's last finished test.
struct TestResult {
  std::optional<Millis> took{};
  std::optional<QString> failure{};
  std::optional<QString> note{};
  [[nodiscard]] bool failed() const { return failure.has_value(); }
};

// "It works", "It works · 1.2 s", "It works · 1.2 s · note", or the failure sentence.
[[nodiscard]] QString resultText(const TestResult& result);

// A log entry's time as a card shows it: "HH:mm" on the shop's today, else "d MMM HH:mm".
[[nodiscard]] QString whenText(Instant at, Instant now, const LogTimeZone& zone);

// "Last problem 14:05: The printer is out of paper." (the operation when there is no message).
[[nodiscard]] QString lastProblemText(const DeviceLogEntry& entry, Instant now, const LogTimeZone& zone);

// "Version 1.7.0" for the version text "1.7.0+211".
[[nodiscard]] QString versionLabel(const QString& versionText);

// Three taps within two seconds (a tap exactly two seconds before still counts).
class VersionTaps {
 public:
  static constexpr int kTaps = 3;
  static constexpr std::chrono::seconds kWindow{2};
  // Records the tap; true when it completes a series, which then starts afresh.
  bool tap(Instant at);

 private:
  QList<Instant> _taps;
};
