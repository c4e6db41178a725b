// Copies the write-ahead log back into the database file on a thread and
// connection of its own, so that no sale waits while a thousand pages are
// decrypted, re-encrypted and written: the writer only asks for a checkpoint
// when its log has grown, and goes on writing while the copy runs.
#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

class WalCheckpointer {
 public:
  WalCheckpointer(QString path, std::optional<QString> rawKey);
  ~WalCheckpointer();
  WalCheckpointer(const WalCheckpointer&) = delete;
  WalCheckpointer& operator=(const WalCheckpointer&) = delete;

  // Hooks the writer so that a log of `frames` pages or more asks for a checkpoint.
  void watch(sqlite3* writer, int frames);
  // Asks for a checkpoint; returns at once. Safe from any thread.
  void request();
  // How many checkpoints have run (for tests).
  [[nodiscard]] int done() const;

 private:
  void loop();

  QString _path;
  std::optional<QString> _rawKey;
  int _frames = 1000;
  mutable std::mutex _mutex;
  std::condition_variable _wake;
  bool _requested = false;
  bool _stopping = false;
  int _done = 0;
  std::thread _thread;
};
