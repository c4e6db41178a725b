// Document files of the device-local store: queued per name, written through
// "<name>.json.tmp" and a rename with retries, and read with retries, each file
// step on a short-lived worker so the UI thread never waits on the disk.
// (Work goes to the worker as a function and its arguments, never as a
// capturing lambda: GCC 12 destroys a lambda temporary handed to a coroutine
// inside co_await twice.)
#include "keelson/storage/device_local_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QtConcurrent/QtConcurrent>

#include <array>
#include <filesystem>

#include <qcoro/qcorofuture.h>

#include "keelson/platform/app_folders.h"
#include "keelson/platform/clock.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace std::chrono_literals;

namespace {

// Waits between the four tries of a rename or a read that the file system refused.
constexpr std::array<Millis, 3> retryWaits{50ms, 150ms, 400ms};

// The result of one file step on the worker: what went wrong, in words, or
// nothing; a read also says whether the file was missing.
struct FileStep {
  QString failure;
  bool missing = false;
  QByteArray bytes;
  [[nodiscard]] bool ok() const { return failure.isEmpty() && !missing; }
};

FileStep failure(QString why) {
  FileStep step;
  step.failure = std::move(why);
  return step;
}

FileStep missingFile() {
  FileStep step;
  step.missing = true;
  return step;
}

QString failed(const char* step, const QString& path, const QString& why) {
  return QLatin1String(step) + u' ' + path + QStringLiteral(": ") + why;
}

FileStep writeFlushed(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return failure(failed("open", path, file.errorString()));
  if (file.write(bytes) != bytes.size() || !file.flush()) return failure(failed("write", path, file.errorString()));
    // The rename that follows must never publish a file whose bytes are still
    // only in the page cache.
#ifdef Q_OS_WIN
  const bool synced = ::_commit(file.handle()) == 0;
#else
  const bool synced = ::fsync(file.handle()) == 0;
#endif
  if (!synced) return failure(failed("flush", path, QStringLiteral("the disk refused")));
  return {};
}

FileStep replace(const QString& from, const QString& to) {
  std::error_code error;
  std::filesystem::rename(std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()),
                          error);
  if (error) return failure(failed("rename", from, QString::fromStdString(error.message())));
  return {};
}

FileStep removeFile(const QString& path) {
  std::error_code error;
  std::filesystem::remove(std::filesystem::path(path.toStdU16String()), error);
  if (error) return failure(failed("delete", path, QString::fromStdString(error.message())));
  return {};
}

FileStep readWhole(const QString& path) {
  QFile file(path);
  if (!file.exists()) return missingFile();
  if (!file.open(QIODevice::ReadOnly)) {
    if (!file.exists()) return missingFile();
    return failure(failed("read", path, file.errorString()));
  }
  FileStep step;
  step.bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return failure(failed("read", path, file.errorString()));
  return step;
}

QByteArray textOf(const LocalDocument& document) { return QByteArray::fromStdString(document.dump()); }

// Marks a queued operation done when its coroutine ends, however it ends.
class TurnDone {
 public:
  explicit TurnDone(QPromise<void>& promise) : _promise(promise) {}
  TurnDone(const TurnDone&) = delete;
  TurnDone& operator=(const TurnDone&) = delete;
  ~TurnDone() { _promise.finish(); }

 private:
  QPromise<void>& _promise;
};

}  // namespace

DeviceLocalStore::DeviceLocalStore(QString folder, std::unique_ptr<SecretStore> secrets)
    : _folder(std::move(folder)), _secrets(std::move(secrets)) {}

QCoro::Task<std::unique_ptr<DeviceLocalStore>> DeviceLocalStore::open(std::unique_ptr<SecretStore> secrets) {
  const QString folder = appSupportDir();
  if (!QDir().mkpath(folder)) throw LocalStoreError("create the till's folder " + folder.toStdString());
  co_return std::unique_ptr<DeviceLocalStore>(new DeviceLocalStore(folder, std::move(secrets)));
}

QString DeviceLocalStore::documentPath(const QString& name) const {
  return QDir(_folder).filePath(name + QStringLiteral(".json"));
}

QCoro::Task<std::optional<LocalDocument>> DeviceLocalStore::readJson(QString name) {
  checkStoreName(name);
  // A read is not queued, but it never overtakes a write or delete issued
  // before it.
  if (const auto last = _turns.constFind(name); last != _turns.cend()) {
    const QFuture<void> previous = *last;
    co_await previous;
  }

  const QString path = documentPath(name);
  FileStep step;
  for (std::size_t attempt = 0;; ++attempt) {
    step = co_await QtConcurrent::run(readWhole, path);
    if (step.missing) co_return std::nullopt;
    if (step.ok()) break;
    if (attempt == retryWaits.size()) throw LocalStoreError(step.failure.toStdString());
    co_await sleepFor(retryWaits[attempt]);
  }

  // A document cut short by a crash or a full disk, or garbage, counts as no document.
  LocalDocument document = LocalDocument::parse(step.bytes.cbegin(), step.bytes.cend(), nullptr, false);
  if (document.is_discarded()) co_return std::nullopt;
  if (!document.is_object()) throw LocalStoreError("device document " + name.toStdString() + " is not a JSON object");
  co_return document;
}

QCoro::Task<> DeviceLocalStore::writeJson(QString name, LocalDocument document) {
  checkStoreName(name);
  if (!document.is_object()) throw std::invalid_argument("a device document must be a JSON object");
  QPromise<void> mine;
  mine.start();
  const QFuture<void> previous = std::exchange(_turns[name], mine.future());
  const TurnDone done(mine);
  ++_asked[name];
  co_await previous;
  co_await write(name, std::move(document));
}

QCoro::Task<> DeviceLocalStore::writeMadeJson(QString name, DocumentMaker make) {
  checkStoreName(name);
  QPromise<void> mine;
  mine.start();
  const QFuture<void> previous = std::exchange(_turns[name], mine.future());
  const TurnDone done(mine);
  const quint64 asked = ++_asked[name];
  co_await previous;
  // A later write or delete replaces this document whole.
  if (_asked.value(name) != asked) co_return;
  LocalDocument document = co_await QtConcurrent::run(std::move(make));
  if (!document.is_object()) throw std::invalid_argument("a device document must be a JSON object");
  co_await write(name, std::move(document));
}

QCoro::Task<> DeviceLocalStore::deleteJson(QString name) {
  checkStoreName(name);
  QPromise<void> mine;
  mine.start();
  const QFuture<void> previous = std::exchange(_turns[name], mine.future());
  const TurnDone done(mine);
  ++_asked[name];
  co_await previous;
  co_await remove(name);
}

QCoro::Task<> DeviceLocalStore::write(QString name, LocalDocument document) {
  // A large document (the open sale is written on every change) is turned
  // into text on the worker too.
  const QByteArray text = co_await QtConcurrent::run(textOf, std::move(document));
  const QString path = documentPath(name);
  const QString temporary = path + QStringLiteral(".tmp");

  FileStep step = co_await QtConcurrent::run(writeFlushed, temporary, text);
  if (!step.ok()) {
    co_await QtConcurrent::run(removeFile, temporary);
    throw LocalStoreError(step.failure.toStdString());
  }

  for (std::size_t attempt = 0;; ++attempt) {
    step = co_await QtConcurrent::run(replace, temporary, path);
    if (step.ok()) co_return;
    if (attempt == retryWaits.size()) break;
    co_await sleepFor(retryWaits[attempt]);
  }

  // The rename kept failing (on Windows, usually a scanner or indexer holding
  // the document open): write in place rather than lose the new document.
  step = co_await QtConcurrent::run(writeFlushed, path, text);
  co_await QtConcurrent::run(removeFile, temporary);
  if (!step.ok()) throw LocalStoreError(step.failure.toStdString());
}

QCoro::Task<> DeviceLocalStore::remove(QString name) {
  const QString path = documentPath(name);
  const FileStep step = co_await QtConcurrent::run(removeFile, path);
  if (!step.ok()) throw LocalStoreError(step.failure.toStdString());
}

QCoro::Task<std::optional<QString>> DeviceLocalStore::readSecret(QString name) {
  checkStoreName(name);
  co_return co_await _secrets->read(name);
}

QCoro::Task<> DeviceLocalStore::writeSecret(QString name, QString secret) {
  checkStoreName(name);
  co_await _secrets->write(name, secret);
}

QCoro::Task<> DeviceLocalStore::deleteSecret(QString name) {
  checkStoreName(name);
  co_await _secrets->remove(name);
}
