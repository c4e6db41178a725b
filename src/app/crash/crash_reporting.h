// The till's side of crash reporting, process-wide: starting the client when
// the build has a crash-report address, passing every reported error on with
// the phrase of what the till was doing, keeping the shop and till tags, the
// breadcrumbs of scans and taps, and the reports about the scan pipeline.
#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/crash/crash_reporter.h"
#include "keelson/errors.h"

// The crash-report address fixed at build time; empty when the build has none.
QString builtInCrashReportDsn();

class CrashReporting {
 public:
  static constexpr std::chrono::seconds kKeysLostQuiet{60};

  static CrashReporting& instance();

  // Starts the client for `dsn` and adds the error listener; an empty or
  // unusable address leaves crash reporting off. A failure is reported as
  // "sentry" and the till goes on without crash reporting.
  void start(const QString& dsn);
  // Puts `reporter` in place of the current one (tests, and `start`).
  void use(std::unique_ptr<CrashReporter> reporter);
  [[nodiscard]] bool isOn() const { return _on; }

  // The error listener: the error with its stack and the "context" tag.
  void sendError(const QString& phrase, const std::exception_ptr& error, const ErrorStack& stack);

  // The three till tags, each trimmed and left out when empty.
  [[nodiscard]] static std::map<QString, QString> tillTags(const std::optional<QString>& shopCode,
                                                           const std::optional<QString>& tillName,
                                                           const std::optional<int>& tillNumber);
  // Sets "shop", "till" and "till_number", removing those without a value.
  void tellTill(const std::optional<QString>& shopCode, const std::optional<QString>& tillName,
                const std::optional<int>& tillNumber);

  void scanBreadcrumb(int length, qint64 ms, const std::optional<QString>& problem, const QString& via);
  void scanStepBreadcrumb(const QString& step);
  void scanKeysBreadcrumb(const QString& message, int length);
  void tapBreadcrumb(const QString& summary, const nlohmann::ordered_json& data, bool suspicious);

  void reportScanStuck(const QString& focus, int queued, int secondsBusy, const QString& step, const QString& via);
  void reportScanQueueFull(int queued, const QString& step);
  // At most one a minute.
  void reportScanKeysLost(const QString& focus);

 private:
  CrashReporting();

  std::unique_ptr<CrashReporter> _reporter;
  bool _on = false;
  bool _listening = false;
  Instant _lastKeysLost{};
};
