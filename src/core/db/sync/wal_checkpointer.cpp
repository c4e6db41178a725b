// The checkpoint thread: one keyed connection, passive checkpoints on request.
#include "core/db/sync/wal_checkpointer.h"

#include <sqlite3.h>

#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_core.h"

namespace {

int onCommit(void* context, sqlite3*, const char*, int frames) {
  auto* checkpointer = static_cast<WalCheckpointer*>(context);
  checkpointer->request();
  (void)frames;
  return SQLITE_OK;
}

}  // namespace

WalCheckpointer::WalCheckpointer(QString path, std::optional<QString> rawKey)
    : _path(std::move(path)), _rawKey(std::move(rawKey)), _thread([this] { loop(); }) {}

WalCheckpointer::~WalCheckpointer() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_one();
  _thread.join();
}

void WalCheckpointer::watch(sqlite3* writer, int frames, int heldFrames) {
  _frames = frames;
  _heldFrames = heldFrames;
  sqlite3_wal_hook(
      writer,
      [](void* context, sqlite3* db, const char* name, int logFrames) {
        auto* self = static_cast<WalCheckpointer*>(context);
        const int limit = self->_held ? self->_heldFrames : self->_frames;
        return logFrames >= limit ? onCommit(context, db, name, logFrames) : SQLITE_OK;
      },
      this);
}

void WalCheckpointer::request() {
  {
    std::lock_guard lock(_mutex);
    _requested = true;
    ++_asked;
  }
  _wake.notify_one();
}

int WalCheckpointer::asked() const {
  std::lock_guard lock(_mutex);
  return _asked;
}

void WalCheckpointer::hold(bool held) {
  if (_held.exchange(held) && !held) request();
}

int WalCheckpointer::done() const {
  std::lock_guard lock(_mutex);
  return _done;
}

void WalCheckpointer::loop() {
  std::optional<SqlConnection> connection;
  for (;;) {
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || _requested; });
      if (_stopping) return;
      _requested = false;
    }
    try {
      if (!connection) {
        connection.emplace(_path, false);
        loadSyncCore(*connection);
        applyCipher(*connection, _rawKey);
        // A connection learns that the file is in write-ahead mode only from
        // its first read; until then a checkpoint asked of it copies nothing
        // and still answers success, and the log grows all day.
        connection->queryOptional(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
      }
      // Passive: copies what it can without waiting for the writer or readers.
      sqlite3_wal_checkpoint_v2(connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } catch (...) {
      // The next commit asks again.
      connection.reset();
    }
    std::lock_guard lock(_mutex);
    ++_done;
  }
}
