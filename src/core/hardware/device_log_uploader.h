// Copies the device log to the backend while the till has an identity: every
// 60 s, 5 s after an unexpected error and at once when 200 entries wait, in
// batches of up to 500, remembering the last entry the backend accepted in
// the device document "device_log_upload". After failures it waits 30 s,
// doubling up to 900 s. Entries that fell out of memory while the till was
// offline are sent from the day files first.
#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_events.h"
#include "core/hardware/device_log.h"
#include "keelson/platform/clock.h"
#include "keelson/storage/local_store.h"

class DeviceLogUploader : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kInterval{60000};
  static constexpr int kUploadAt = 200;
  static constexpr int kBatchSize = 500;
  static constexpr Millis kAfterUnexpectedError{5000};

  DeviceLogUploader(DeviceLog& log, DeviceEventSender sender, LocalStore& store, QObject* parent = nullptr);
  ~DeviceLogUploader() override;

  // Starts the timer and the watch on the log and flushes at once; nothing
  // when already started.
  void start();
  void stop();
  // Sends whatever waits, batch by batch. Never throws.
  QCoro::Task<> flush();

  // How long to hold back after `failures` failures in a row.
  [[nodiscard]] static Millis backOff(int failures);

 private:
  struct Mark {
    std::optional<QString> id;
    std::optional<Instant> at;
  };

  void onLogChanged();
  [[nodiscard]] std::vector<DeviceLogEntry> waiting() const;
  QCoro::Task<std::vector<DeviceLogEntry>> nextBatch(std::optional<std::vector<DeviceLogEntry>>& stored);
  QCoro::Task<> readMark();
  QCoro::Task<> writeMark();

  DeviceLog& _log;
  DeviceEventSender _send;
  LocalStore& _store;
  std::unique_ptr<SeamTimer> _timer;
  std::unique_ptr<SeamTimer> _soon;
  QMetaObject::Connection _watch;
  Mark _mark;
  bool _markRead = false;
  bool _running = false;
  int _failures = 0;
  std::optional<std::chrono::steady_clock::time_point> _nextAttempt;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};
