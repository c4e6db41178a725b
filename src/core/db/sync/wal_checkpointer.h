// Copies the write-ahead log back into the database file on a thread and
// connection of its own, so that no sale waits while a thousand pages are
// decrypted, re-encrypted and written: the writer only asks for a checkpoint
// when its log has grown, and goes on writing while the copy runs.
#pragma once

#include <QString>

#include <atomic>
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

  // 256 MiB of 4 KiB pages: the most disk a held log takes before its copy.
  static constexpr int kHeldFrames = 65'536;

  // Hooks the writer so that a log of `frames` pages or more asks for a
  // checkpoint, or of `heldFrames` while checkpoints are held.
  void watch(sqlite3* writer, int frames, int heldFrames = kHeldFrames);
  // Asks for a checkpoint; returns at once. Safe from any thread.
  void request();
  // While held, a checkpoint is asked for only once the log holds
  // its held number of pages, so a long run of writes is copied back once
  // rather than a version of every page on the way; released, one is asked
  // for. Safe from any thread.
  void hold(bool held);
  // How many checkpoints were asked for and how many have run (for tests).
  [[nodiscard]] int asked() const;
  [[nodiscard]] int done() const;

 private:
  void loop();

  QString _path;
  std::optional<QString> _rawKey;
  int _frames = 1000;
  int _heldFrames = kHeldFrames;
  mutable std::mutex _mutex;
  std::condition_variable _wake;
  bool _requested = false;
  std::atomic<bool> _held{false};
  bool _stopping = false;
  int _asked = 0;
  int _done = 0;
  std::thread _thread;
};
