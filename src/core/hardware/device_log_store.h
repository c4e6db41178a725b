// The device log's day files: one JSON line per entry in "logs/devices-
// YYYY-MM-DD.jsonl" under the application-support folder, a file per local
// day, kept for seven days. File work runs on one worker thread, strictly in
// the order asked for, so lines never interleave and reads see every append
// asked for before them.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log_entry.h"

class DeviceLogStore {
 public:
  // A day file past this size takes only failed entries.
  static constexpr qint64 kDayFileCap = 5 * 1024 * 1024;
  static constexpr int kKeepDays = 7;

  explicit DeviceLogStore(QString folder);
  ~DeviceLogStore();  // waits for the appends still queued
  DeviceLogStore(const DeviceLogStore&) = delete;
  DeviceLogStore& operator=(const DeviceLogStore&) = delete;

  [[nodiscard]] const QString& folder() const { return _folder; }
  // "devices-2025-03-07.jsonl" for an entry made on 7 March, local time.
  [[nodiscard]] static QString dayFileName(QDate day);

  // Queues the entry's line for its day file. Never fails; write errors are dropped.
  void append(const DeviceLogEntry& entry);
  // Waits until every append asked for so far is done.
  QCoro::Task<> settle();

  // Up to `limit` of the newest stored entries, oldest first (lines that do
  // not parse are skipped).
  QCoro::Task<std::vector<DeviceLogEntry>> loadNewest(int limit);
  // Every entry of every day file, files in name order and lines in file order.
  QCoro::Task<std::vector<DeviceLogEntry>> readAll();
  // Each day file's name and bytes.
  QCoro::Task<QMap<QString, QByteArray>> files();

 private:
  QString _folder;
  // One thread, so queued jobs run one after another in the order queued.
  std::unique_ptr<QThreadPool> _worker;
};

// Creates the "logs" folder under the application-support folder, deletes the
// day files older than seven days and gives the store; none when the folder
// cannot be made or read (the log then lives in memory only).
QCoro::Task<std::unique_ptr<DeviceLogStore>> openDeviceLogStore();
// The same in a given folder.
QCoro::Task<std::unique_ptr<DeviceLogStore>> openDeviceLogStore(QString folder);
