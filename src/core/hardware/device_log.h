// The till's log of device and service operations: every print, drawer kick,
// card-machine call, status change, sync and heartbeat event and unexpected
// error becomes one entry. The newest 2,000 stay in memory for diagnostics;
// every entry also goes to its day file, so support can ask for the log and
// the uploader can send it. Writing to the log never fails its caller.
#pragma once

#include <QMap>
#include <QObject>

#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log_entry.h"
#include "core/hardware/device_log_store.h"
#include "core/hardware/device_status.h"
#include "keelson/errors.h"

// What the log reads from a failure of a device operation; the devices'
// failure type implements it.
class DeviceFailure {
 public:
  virtual ~DeviceFailure() = default;
  [[nodiscard]] virtual QString code() const = 0;
  [[nodiscard]] virtual QString message() const = 0;
  [[nodiscard]] virtual std::optional<QString> detail() const = 0;
};

// An operation that staff called off before it did anything (a print window
// closed without printing). The log keeps it as an ordinary entry with the
// code "cancelled", never as a failure, and passes it on to the caller, who
// learns that nothing was done.
class DeviceOperationCancelled : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DeviceLog : public QObject {
  Q_OBJECT
 public:
  static constexpr int kLimit = 2000;
  // A device's repeated status problem is logged again only after this long.
  static constexpr std::chrono::seconds kStatusRepeat{3600};

  // Without a store the log lives in memory only.
  explicit DeviceLog(std::unique_ptr<DeviceLogStore> store = nullptr, QObject* parent = nullptr);
  ~DeviceLog() override;

  // Opens the day files under the application-support folder and loads the
  // newest 2,000 entries.
  static QCoro::Task<std::unique_ptr<DeviceLog>> open();
  // The same over a store already opened (or none).
  static QCoro::Task<std::unique_ptr<DeviceLog>> open(std::unique_ptr<DeviceLogStore> store);

  // A time for a new entry: the till time, to the millisecond.
  [[nodiscard]] static Instant now();
  // An entry with a new id, made now; the caller fills in the rest.
  [[nodiscard]] static DeviceLogEntry newEntry(LogSource source, QString op, bool ok);

  // Keeps the entry in memory (the newest 2,000), appends it to its day file
  // and signals `changed`.
  void add(DeviceLogEntry entry) noexcept;
  // A device's status report: dropped when the source's last one had the same
  // device, code and message less than an hour earlier.
  void addStatus(DeviceLogEntry entry) noexcept;
  // The source is fine again: its next problem is logged at once.
  void statusOk(LogSource source) noexcept;
  // A reading of a device's status: a problem goes in as a status report,
  // anything else tells the log the source is fine again.
  void noteStatus(LogSource source, const QString& device, const DeviceStatus& status) noexcept;
  // An error the reporter was told of: "expected" when it was meant for staff,
  // else "unexpected"; card numbers taken out of its text and stack.
  void appError(const QString& op, const std::exception_ptr& error, const ErrorStack& stack) noexcept;

  // Runs one device operation and logs how it went, then gives its result or
  // throws its failure unchanged. `action` is called with no arguments and
  // gives a QCoro::Task. Name the action before awaiting the run: GCC 12
  // destroys a lambda written inside a co_await expression twice.
  template <typename Action>
  auto run(LogSource source, QString op, Action action, std::optional<QString> device = std::nullopt)
      -> std::invoke_result_t<Action>;

  // The entries in memory, oldest first (valid until the next add).
  [[nodiscard]] const std::deque<DeviceLogEntry>& entries() const { return _entries; }
  // The newest failed entry in memory of that source.
  [[nodiscard]] std::optional<DeviceLogEntry> lastProblem(LogSource source) const;
  // Every entry of the day files and of memory, each id once (entries without
  // an id all kept), oldest first.
  QCoro::Task<std::vector<DeviceLogEntry>> stored();
  // Each day file's name and bytes; empty without a store or when reading fails.
  QCoro::Task<QMap<QString, QByteArray>> files();
  // Waits until the day files hold every entry added so far.
  QCoro::Task<> settle();

  // No more `changed` signals.
  void dispose();

 signals:
  // One per added entry.
  void changed();

 private:
  void logRun(LogSource source, const QString& op, const std::optional<QString>& device, Instant at,
              std::chrono::steady_clock::time_point started, const std::exception_ptr& failure) noexcept;
  QCoro::Task<> load();
  void trim();

  std::unique_ptr<DeviceLogStore> _store;
  std::deque<DeviceLogEntry> _entries;
  std::map<LogSource, DeviceLogEntry> _lastStatus;
  bool _disposed = false;
};

template <typename Action>
auto DeviceLog::run(LogSource source, QString op, Action action, std::optional<QString> device)
    -> std::invoke_result_t<Action> {
  using Result = typename std::invoke_result_t<Action>::value_type;
  const Instant at = now();
  const auto started = clockSeam().steadyNow();
  std::exception_ptr failure;
  if constexpr (std::is_void_v<Result>) {
    try {
      co_await action();
    } catch (...) {
      failure = std::current_exception();
    }
    logRun(source, op, device, at, started, failure);
    if (failure) std::rethrow_exception(failure);
  } else {
    std::optional<Result> result;
    try {
      result.emplace(co_await action());
    } catch (...) {
      failure = std::current_exception();
    }
    logRun(source, op, device, at, started, failure);
    if (failure) std::rethrow_exception(failure);
    co_return std::move(*result);
  }
}
