// The sync service's download stream as our sync client reads it: the stream
// cut into lines, each line turned into a checkpoint, a checkpoint diff, a
// bucket's operations, a checkpoint's end or a token notice, and the sums of
// operation checksums that tell whether a bucket arrived whole.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A line of the stream that is not what the protocol allows.
class SyncProtocolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class OpType { put, remove, move, clear };

// "PUT", "REMOVE", "MOVE", "CLEAR".
QString toString(OpType op);
// Fails with SyncProtocolError for any other text.
OpType opTypeFromString(std::string_view text);

struct BucketChecksum {
  QString bucket;
  std::uint32_t checksum = 0;
  std::optional<std::int64_t> count;
  std::optional<int> priority;
  bool operator==(const BucketChecksum&) const = default;
};

struct Checkpoint {
  std::int64_t lastOpId = 0;
  std::optional<std::int64_t> writeCheckpoint;
  std::vector<BucketChecksum> buckets;
  bool operator==(const Checkpoint&) const = default;
};

struct CheckpointDiff {
  std::int64_t lastOpId = 0;
  std::optional<std::int64_t> writeCheckpoint;
  std::vector<BucketChecksum> updatedBuckets;
  QStringList removedBuckets;
  bool operator==(const CheckpointDiff&) const = default;
};

struct OplogEntry {
  std::int64_t opId = 0;
  OpType op = OpType::put;
  std::string objectType;
  std::string objectId;
  std::string subkey;
  // The row's columns as JSON text (UTF-8), for PUT.
  std::optional<std::string> data;
  std::uint32_t checksum = 0;
  bool operator==(const OplogEntry&) const = default;
};

struct BucketData {
  QString bucket;
  std::vector<OplogEntry> ops;
  bool hasMore = false;
  std::optional<std::int64_t> after;
  std::optional<std::int64_t> nextAfter;
  bool operator==(const BucketData&) const = default;
};

struct CheckpointComplete {
  std::int64_t lastOpId = 0;
  bool operator==(const CheckpointComplete&) const = default;
};

struct TokenExpiresIn {
  std::int64_t seconds = 0;
  bool operator==(const TokenExpiresIn&) const = default;
};

// A JSON object of a kind this client does not know: skipped, so that a newer
// service can add kinds of lines.
struct OtherLine {
  bool operator==(const OtherLine&) const = default;
};

using SyncLine = std::variant<Checkpoint, CheckpointDiff, BucketData, CheckpointComplete, TokenExpiresIn, OtherLine>;

// Reads one line (without its newline). Fails with SyncProtocolError for text
// that is not a JSON object or a known line whose fields are missing or of the
// wrong type.
SyncLine parseSyncLine(std::string_view line);

// A line as read ahead of its turn: what it says, or the error reading it
// raised, to be thrown only when the line's turn comes.
struct ReadLine {
  std::optional<SyncLine> line;
  std::exception_ptr error;
};

// `parseSyncLine` that keeps its error for later. Never throws.
ReadLine readSyncLine(const QByteArray& text);

// The sum of two checksums modulo 2^32.
constexpr std::uint32_t addChecksum(std::uint32_t sum, std::uint32_t checksum) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(sum) + checksum) & 0xffffffffu);
}

// Cuts a byte stream into lines. Blank lines are dropped; a line longer than
// the limit fails, so a stream without newlines cannot fill the memory.
class LineSplitter {
 public:
  static constexpr qsizetype kMaxLine = 64 * 1024 * 1024;

  void append(const QByteArray& bytes);
  // The next whole line, without its "\n" (and "\r"), or none until more arrives.
  std::optional<QByteArray> next();
  void clear();

 private:
  QByteArray _buffer;
  qsizetype _start = 0;
};
