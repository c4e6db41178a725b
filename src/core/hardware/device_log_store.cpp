// Day files of the device log, written and read on one worker thread.
#include "core/hardware/device_log_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/app_folders.h"

using Json = nlohmann::ordered_json;

namespace {

// Keeps log entries as JSON lines in one file per day and reads them back. openDeviceLogStore
// makes the folder, removes old files and only then builds the store. From there append, settle
// and the readers queue jobs on the store's single worker thread, and that queue order is what
// lets a reader see earlier appends without a lock. Jobs get copies of the folder, path and zone
// instead of reaching into the store. The readers pass on a worker's failure through finished,
// while append drops its own.
const QString kPrefix = QStringLiteral("devices-");

// The day files of the folder, sorted by name (which sorts them by day).
QStringList dayFilesIn(const QString& folder) {
  QStringList names = QDir(folder).entryList({kPrefix + QLatin1Char('*')}, QDir::Files, QDir::Name);
  QStringList paths;
  for (const QString& name : names) paths << QDir(folder).filePath(name);
  return paths;
}

std::vector<DeviceLogEntry> entriesOf(const QByteArray& bytes, const LogTimeZone& zone) {
  std::vector<DeviceLogEntry> entries;
  // The split lines are views into this text, so it has to stay alive for the whole loop.
  const QString text = QString::fromUtf8(bytes);
  for (QStringView line : QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Parsing without exceptions gives a discarded value for a broken line, such as one cut short
    // while being written, and the lines after it are still read.
    const Json json = Json::parse(line.toUtf8().toStdString(), nullptr, false);
    if (json.is_discarded()) continue;
    if (auto entry = DeviceLogEntry::tryParse(json, zone)) entries.push_back(std::move(*entry));
  }
  return entries;
}

// Waits for a worker job, giving its failure as it was thrown there.
template <typename T>
QCoro::Task<T> finished(QFuture<T> job) {
  // QtConcurrent wraps an exception that is not a QException in QUnhandledException. Unwrapping it
  // lets callers catch the runtime_error that readFile threw; a wrapper with nothing inside goes
  // on as it is.
  try {
    if constexpr (std::is_void_v<T>) {
      co_await job;
    } else {
      co_return co_await job;
    }
  } catch (const QUnhandledException& e) {
    if (e.exception()) std::rethrow_exception(e.exception());
    throw;
  }
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  // One day file that cannot be opened fails the whole read, not just its own part.
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

}  // namespace

DeviceLogStore::DeviceLogStore(QString folder) : _folder(std::move(folder)), _worker(std::make_unique<QThreadPool>()) {
  // Must stay at one: with a second thread, appends could overtake each other and settle could
  // finish too early.
  _worker->setMaxThreadCount(1);
}

// Blocks the destroying thread until the queue is empty, so entries logged just before shutdown
// still reach their files.
DeviceLogStore::~DeviceLogStore() { _worker->waitForDone(); }

QString DeviceLogStore::dayFileName(QDate day) {
  return kPrefix + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".jsonl");
}

void DeviceLogStore::append(const DeviceLogEntry& entry) {
  try {
    // The zone is read here on the calling thread, not in the job, because LogTimeZone::current
    // belongs to the UI thread.
    const LogTimeZone zone = LogTimeZone::current();
    // The file follows the entry's own time: an operation started at 23:59:59 and logged after
    // midnight goes to the earlier day.
    const QString path = QDir(_folder).filePath(dayFileName(zone.dateOf(entry.at)));
    // dump escapes line breaks inside texts, so an entry stays on one line, as entriesOf needs.
    QByteArray line = QByteArray::fromStdString(entry.toJson(zone).dump());
    line += '\n';
    const bool ok = entry.ok;
    _worker->start([path, line, ok] {
      // A busy day keeps its failures even once it is past the cap.
      if (ok) {
        // The size is checked in the job, when the appends queued before it are already written.
        // The line that crosses the cap is still kept whole; later successes are dropped.
        const QFileInfo info(path);
        if (info.exists() && info.size() > kDayFileCap) return;
      }
      QFile file(path);
      if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line);
    });
  } catch (...) {
    // The log never fails its caller.
  }
}

QCoro::Task<> DeviceLogStore::settle() {
  // An empty job: on a single thread it can finish only after everything queued before it.
  auto done = QtConcurrent::run(_worker.get(), [] {});
  co_await done;
}

QCoro::Task<std::vector<DeviceLogEntry>> DeviceLogStore::loadNewest(int limit) {
  const LogTimeZone zone = LogTimeZone::current();
  auto job = QtConcurrent::run(_worker.get(), [folder = _folder, zone, limit] {
    std::vector<DeviceLogEntry> newestFirst;
    QStringList paths = dayFilesIn(folder);
    // Goes backwards through files and lines and stops at the limit, so older files are not even
    // opened. With limit 3, a, b, c yesterday and d, e today, it collects e, d, c, and the reverse
    // gives c, d, e.
    for (auto path = paths.crbegin(); path != paths.crend() && int(newestFirst.size()) < limit; ++path) {
      std::vector<DeviceLogEntry> entries = entriesOf(readFile(*path), zone);
      for (auto entry = entries.rbegin(); entry != entries.rend() && int(newestFirst.size()) < limit; ++entry) {
        newestFirst.push_back(std::move(*entry));
      }
    }
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
  });
  co_return co_await finished(std::move(job));
}

QCoro::Task<std::vector<DeviceLogEntry>> DeviceLogStore::readAll() {
  const LogTimeZone zone = LogTimeZone::current();
  auto job = QtConcurrent::run(_worker.get(), [folder = _folder, zone] {
    std::vector<DeviceLogEntry> all;
    for (const QString& path : dayFilesIn(folder)) {
      std::vector<DeviceLogEntry> entries = entriesOf(readFile(path), zone);
      all.insert(all.end(), std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
    }
    return all;
  });
  co_return co_await finished(std::move(job));
}

QCoro::Task<QMap<QString, QByteArray>> DeviceLogStore::files() {
  auto job = QtConcurrent::run(_worker.get(), [folder = _folder] {
    QMap<QString, QByteArray> files;
    for (const QString& path : dayFilesIn(folder)) files.insert(QFileInfo(path).fileName(), readFile(path));
    return files;
  });
  co_return co_await finished(std::move(job));
}

QCoro::Task<std::unique_ptr<DeviceLogStore>> openDeviceLogStore() {
  co_return co_await openDeviceLogStore(QDir(appSupportDir()).filePath(QStringLiteral("logs")));
}

QCoro::Task<std::unique_ptr<DeviceLogStore>> openDeviceLogStore(QString folder) {
  try {
    // Today's file and those of the seven days before it stay.
    const LogTimeZone zone = LogTimeZone::current();
    const QString oldestKept =
        DeviceLogStore::dayFileName(zone.dateOf(tillNow() - std::chrono::days(DeviceLogStore::kKeepDays)));
    // Runs on the global pool, as the store and its worker do not exist yet.
    auto job = QtConcurrent::run([folder, oldestKept] {
      if (!QDir().mkpath(folder)) throw std::runtime_error("cannot make the folder " + folder.toStdString());
      for (const QString& path : dayFilesIn(folder)) {
        // Names compare like their dates. On 8 March oldestKept is devices-2025-03-01.jsonl, so
        // the file of 28 February goes and that of 1 March stays.
        if (QFileInfo(path).fileName() < oldestKept) QFile::remove(path);
      }
    });
    co_await finished(std::move(job));
    co_return std::make_unique<DeviceLogStore>(folder);
  } catch (...) {
    // Failures end here as a null store, not as an exception, so the caller has to test the
    // pointer.
    co_return std::unique_ptr<DeviceLogStore>();
  }
}
