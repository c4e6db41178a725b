// The device log: entries in memory, their day files, status de-duplication
// and the logging of errors and device operations.
#include "core/hardware/device_log.h"

#include <QSet>

#include <algorithm>

#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

using namespace std::chrono;

namespace {

constexpr int kStackLines = 6;

// Text with `count` lines or fewer comes back unchanged.
QString firstLines(const QString& text, int count) {
  QStringList lines = text.split(QLatin1Char('\n'));
  if (lines.size() > count) lines = lines.mid(0, count);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

DeviceLog::DeviceLog(std::unique_ptr<DeviceLogStore> store, QObject* parent)
    : QObject(parent), _store(std::move(store)) {}

DeviceLog::~DeviceLog() = default;

QCoro::Task<std::unique_ptr<DeviceLog>> DeviceLog::open() {
  auto store = co_await openDeviceLogStore();
  co_return co_await open(std::move(store));
}

QCoro::Task<std::unique_ptr<DeviceLog>> DeviceLog::open(std::unique_ptr<DeviceLogStore> store) {
  auto log = std::make_unique<DeviceLog>(std::move(store));
  co_await log->load();
  co_return log;
}

// Cut to whole milliseconds.
Instant DeviceLog::now() { return floor<milliseconds>(tillNow()); }

DeviceLogEntry DeviceLog::newEntry(LogSource source, QString op, bool ok) {
  DeviceLogEntry entry;
  entry.id = newId();
  entry.at = now();
  entry.source = source;
  entry.op = std::move(op);
  entry.ok = ok;
  return entry;
}

// Fills the memory from the store; without a store the log lives in memory only. A failed read
// becomes an entry of its own instead of reaching the caller.
QCoro::Task<> DeviceLog::load() {
  if (!_store) co_return;
  try {
    std::vector<DeviceLogEntry> loaded = co_await _store->loadNewest(kLimit);
    // Entries added while loading are newer than anything on file.
    _entries.insert(_entries.begin(), std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
    trim();
  } catch (...) {
    DeviceLogEntry entry = newEntry(LogSource::app, QStringLiteral("read device log"), false);
    entry.detail = errorText(std::current_exception());
    // Pushed directly rather than through add(), so this entry is not written to the store that
    // just failed to read.
    _entries.push_back(std::move(entry));
    trim();
  }
}

void DeviceLog::trim() {
  while (_entries.size() > std::size_t(kLimit)) _entries.pop_front();
}

void DeviceLog::add(DeviceLogEntry entry) noexcept {
  try {
    // Must come before the next line, which moves the entry away.
    if (_store) _store->append(entry);
    _entries.push_back(std::move(entry));
    trim();
    // After dispose() entries are still stored and kept, but nobody is signalled.
    if (!_disposed) emit changed();
  } catch (...) {
    // The log never fails its caller.
  }
}

// Drops a repeat of the source's last logged problem when device, code and message match and it is
// younger than kStatusRepeat. A dropped repeat does not renew the remembered time, so a lasting
// problem is logged again once that span has passed since its last entry.
void DeviceLog::addStatus(DeviceLogEntry entry) noexcept {
  try {
    const auto last = _lastStatus.find(entry.source);
    if (last != _lastStatus.end()) {
      const DeviceLogEntry& before = last->second;
      if (before.device == entry.device && before.code == entry.code && before.message == entry.message &&
          entry.at - before.at < kStatusRepeat) {
        return;
      }
    }
    _lastStatus[entry.source] = entry;
    add(std::move(entry));
  } catch (...) {
  }
}

void DeviceLog::noteStatus(LogSource source, const QString& device, const DeviceStatus& status) noexcept {
  if (!status.isProblem()) {
    statusOk(source);
    return;
  }
  DeviceLogEntry entry = newEntry(source, QStringLiteral("status"), false);
  entry.device = device;
  entry.code = name(status.state);
  entry.message = status.message;
  addStatus(std::move(entry));
}

// Forgets the last problem, so the same one is logged at once if it returns after a good status.
void DeviceLog::statusOk(LogSource source) noexcept { _lastStatus.erase(source); }

void DeviceLog::appError(const QString& op, const std::exception_ptr& error, const ErrorStack& stack) noexcept {
  try {
    DeviceLogEntry entry = newEntry(LogSource::app, op.isEmpty() ? QStringLiteral("error") : op, false);
    const std::optional<QString> staffMessage = userFacingMessage(error);
    // An error that has a message for staff counts as expected; one without is unexpected.
    entry.code = staffMessage ? QStringLiteral("expected") : QStringLiteral("unexpected");
    entry.message = staffMessage;
    QString detail = errorText(error);
    if (stack && !stack->isEmpty()) detail += QLatin1Char('\n') + firstLines(*stack, kStackLines);
    // Redacted after the stack is added, so both parts are covered.
    entry.detail = redact(detail);
    add(std::move(entry));
  } catch (...) {
  }
}

// Records one finished operation; a null `failure` means it succeeded. The entry carries the start
// time `at`, not the time of logging.
void DeviceLog::logRun(LogSource source, const QString& op, const std::optional<QString>& device, Instant at,
                       steady_clock::time_point started, const std::exception_ptr& failure) noexcept {
  try {
    DeviceLogEntry entry = newEntry(source, op, !failure);
    entry.at = at;
    // Measured on the steady clock, so setting the PC's clock during an operation cannot distort
    // the duration.
    entry.ms = duration_cast<milliseconds>(clockSeam().steadyNow() - started).count();
    entry.device = device;
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const DeviceOperationCancelled&) {
        // A cancelled operation is no fault: marked ok, it is passed over by lastProblem().
        entry.ok = true;
        entry.code = QStringLiteral("cancelled");
      } catch (const DeviceFailure& e) {
        entry.code = e.code();
        entry.message = e.message();
        if (auto detail = e.detail()) entry.detail = redact(*detail);
      } catch (...) {
        entry.code = QStringLiteral("unexpected");
        entry.detail = redact(errorText(failure));
      }
    }
    add(std::move(entry));
  } catch (...) {
  }
}

// Walks from the newest entry back, in memory only, so problems already trimmed are not found.
std::optional<DeviceLogEntry> DeviceLog::lastProblem(LogSource source) const {
  for (auto it = _entries.crbegin(); it != _entries.crend(); ++it) {
    if (it->source == source && !it->ok) return *it;
  }
  return std::nullopt;
}

// Joins the entries on file with those in memory, each id once, oldest first. With nothing on
// file, memory is returned as it stands.
QCoro::Task<std::vector<DeviceLogEntry>> DeviceLog::stored() {
  std::vector<DeviceLogEntry> onFile;
  if (_store) onFile = co_await _store->readAll();
  if (onFile.empty()) co_return std::vector<DeviceLogEntry>(_entries.begin(), _entries.end());

  std::vector<DeviceLogEntry> all;
  QSet<QString> seen;
  // The first entry with an id wins, and files are gone through first, so the file's copy is the
  // one kept. Entries without an id cannot be compared and are all kept.
  const auto keep = [&](DeviceLogEntry& entry) {
    if (!entry.id.isEmpty()) {
      if (seen.contains(entry.id)) return;
      seen.insert(entry.id);
    }
    all.push_back(std::move(entry));
  };
  for (DeviceLogEntry& entry : onFile) keep(entry);
  for (const DeviceLogEntry& entry : _entries) {
    // Without an id there is no telling whether the file already holds this entry, so it is left
    // out.
    if (entry.id.isEmpty()) continue;
    // keep() moves from what it is given; the copy leaves the log's own entry intact.
    DeviceLogEntry copy = entry;
    keep(copy);
  }
  // Stable, so entries of the same millisecond keep their order, those on file first.
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  co_return all;
}

QCoro::Task<QMap<QString, QByteArray>> DeviceLog::files() {
  if (!_store) co_return {};
  try {
    co_return co_await _store->files();
  } catch (...) {
    // A failed read is reported and gives an empty map, so the caller gets no exception from it.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("read device log files"));
    co_return {};
  }
}

QCoro::Task<> DeviceLog::settle() {
  if (_store) co_await _store->settle();
}

void DeviceLog::dispose() { _disposed = true; }
