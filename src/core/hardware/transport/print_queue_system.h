// The operating system's print queues, reached through plain calls: the
// Windows spooler on Windows (in win/), CUPS raw queues elsewhere. Standard
// C++ only, so the Windows side builds against the Win32 API alone. Queue and
// job state come back as the Windows status words, whatever the system, so one
// decoder reads them all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Attributes and Status words of a queue; `opened` is false when the queue
// could not be opened at all.
struct QueueWords {
  std::uint32_t attributes = 0;
  std::uint32_t status = 0;
  bool opened = false;
};

// The outcome of handing one job to a queue.
struct QueueSubmitResult {
  enum class Outcome { submitted, failed, shortWrite };
  Outcome outcome = Outcome::failed;
  std::uint32_t jobId = 0;
  // For `failed`: the call that failed, its error number, and whether the
  // queue name no longer names a queue.
  std::string call;
  std::int64_t error = 0;
  bool noSuchQueue = false;
  // For `shortWrite`: how many bytes the queue took.
  std::uint64_t written = 0;
};

// One reading of a job: gone from the queue, not readable, or its status word.
struct JobReading {
  enum class Kind { gone, unreadable, listed };
  Kind kind = Kind::unreadable;
  std::uint32_t status = 0;
};

// One print queue as the system lists it.
struct QueueEntry {
  std::uint32_t attributes = 0;
  std::string driver;
  std::string name;
  std::string port;
  std::uint32_t status = 0;
};

// Names are UTF-8. Every call opens and closes its own handles.
[[nodiscard]] QueueSubmitResult submitQueueJob(const std::string& queue, const std::string& bytes,
                                               const std::string& jobName);
[[nodiscard]] JobReading readQueueJob(const std::string& queue, std::uint32_t jobId);
[[nodiscard]] QueueWords readQueueWords(const std::string& queue);
// Every print queue of this PC and its connections; empty when they cannot be listed.
[[nodiscard]] std::vector<QueueEntry> listPrintQueues();
// The start of the stable code of a failed queue call: "win32-" or "cups-".
[[nodiscard]] const char* queueErrorPrefix();
