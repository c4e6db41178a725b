// Reading the lines of the sync service's download stream.
#include "core/db/sync/sync_protocol.h"

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

// Turns the bytes of the download stream into typed values in two steps. LineSplitter cuts them
// into lines, keeping an unfinished one until more arrives, and parseSyncLine reads a line as JSON
// and picks a reader by the first known key it finds. The readers check the fields a line must
// have and report a bad one through fail, which throws SyncProtocolError; readSyncLine stores that
// error instead of letting it out. Only the splitter keeps state between calls.
[[noreturn]] void fail(const std::string& what) { throw SyncProtocolError(what); }

const Json& member(const Json& object, const char* key, const char* line) {
  const auto found = object.find(key);
  if (found == object.end()) fail(std::string(line) + " without \"" + key + "\"");
  return *found;
}

// The whole text must be one number in the 64-bit range: "12" gives 12, while "", "12a", " 12" and
// an overflowing number all fail. The check of `end` is what catches trailing characters.
std::int64_t decimal(std::string_view text, const char* what) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    fail(std::string(what) + " is not a whole number");
  }
  return value;
}

// Op ids come as decimal text; a plain number is taken too.
std::int64_t opId(const Json& value, const char* what) {
  if (value.is_string()) return decimal(value.get_ref<const std::string&>(), what);
  if (value.is_number_integer()) return value.get<std::int64_t>();
  // A number written with a fraction, such as 12.0, ends here too, because the parser stores it as
  // floating point.
  fail(std::string(what) + " is not an op id");
}

// A missing key and a null both mean none, but any other value must be a valid op id or the line
// fails.
std::optional<std::int64_t> optionalOpId(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return opId(*found, key);
}

// Checksums are 32-bit sums; the service may send them signed.
std::uint32_t checksumOf(const Json& value) {
  if (value.is_number_unsigned()) return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  // The parser stores numbers without a minus sign as unsigned, so parsed negatives come here: -1
  // becomes 4294967295, the same 32 bits.
  if (value.is_number_integer()) return static_cast<std::uint32_t>(value.get<std::int64_t>());
  fail("a checksum is not a whole number");
}

QString textOf(const Json& value, const char* what) {
  if (!value.is_string()) fail(std::string(what) + " is not text");
  return QString::fromStdString(value.get_ref<const std::string&>());
}

std::string stdTextOf(const Json& value, const char* what) {
  if (!value.is_string()) fail(std::string(what) + " is not text");
  return value.get<std::string>();
}

std::vector<BucketChecksum> bucketList(const Json& value, const char* what) {
  if (!value.is_array()) fail(std::string(what) + " is not a list");
  std::vector<BucketChecksum> buckets;
  buckets.reserve(value.size());
  for (const Json& entry : value) {
    if (!entry.is_object()) fail(std::string(what) + " holds a bucket that is not an object");
    BucketChecksum bucket;
    bucket.bucket = textOf(member(entry, "bucket", "a bucket"), "bucket");
    bucket.checksum = checksumOf(member(entry, "checksum", "a bucket"));
    // Count and priority are optional: one that is missing or not an integer stays unset, whereas
    // a bad name or checksum fails the line.
    if (const auto count = entry.find("count"); count != entry.end() && count->is_number_integer()) {
      bucket.count = count->get<std::int64_t>();
    }
    if (const auto priority = entry.find("priority"); priority != entry.end() && priority->is_number_integer()) {
      bucket.priority = priority->get<int>();
    }
    buckets.push_back(std::move(bucket));
  }
  return buckets;
}

Checkpoint checkpointOf(const Json& body) {
  if (!body.is_object()) fail("checkpoint is not an object");
  Checkpoint checkpoint;
  checkpoint.lastOpId = opId(member(body, "last_op_id", "checkpoint"), "last_op_id");
  checkpoint.writeCheckpoint = optionalOpId(body, "write_checkpoint");
  checkpoint.buckets = bucketList(member(body, "buckets", "checkpoint"), "buckets");
  return checkpoint;
}

CheckpointDiff diffOf(const Json& body) {
  if (!body.is_object()) fail("checkpoint_diff is not an object");
  CheckpointDiff diff;
  diff.lastOpId = opId(member(body, "last_op_id", "checkpoint_diff"), "last_op_id");
  diff.writeCheckpoint = optionalOpId(body, "write_checkpoint");
  diff.updatedBuckets = bucketList(member(body, "updated_buckets", "checkpoint_diff"), "updated_buckets");
  // Required even when nothing was removed; the list is then empty.
  const Json& removed = member(body, "removed_buckets", "checkpoint_diff");
  if (!removed.is_array()) fail("removed_buckets is not a list");
  for (const Json& name : removed) diff.removedBuckets << textOf(name, "a removed bucket");
  return diff;
}

// Takes the row's text out of the parsed line rather than copying it: a first
// download passes the whole catalogue through here.
OplogEntry entryOf(Json& value) {
  if (!value.is_object()) fail("an operation is not an object");
  OplogEntry entry;
  entry.opId = opId(member(value, "op_id", "an operation"), "op_id");
  // Read before the row's fields, since the operation decides which of them must be present.
  entry.op = opTypeFromString(stdTextOf(member(value, "op", "an operation"), "op"));
  entry.checksum = checksumOf(member(value, "checksum", "an operation"));
  // For MOVE and CLEAR these fields stay empty, even if the line carries them.
  if (entry.op == OpType::put || entry.op == OpType::remove) {
    entry.objectType = stdTextOf(member(value, "object_type", "an operation"), "object_type");
    entry.objectId = stdTextOf(member(value, "object_id", "an operation"), "object_id");
    if (const auto subkey = value.find("subkey"); subkey != value.end() && !subkey->is_null()) {
      // A subkey that is not text is kept as its JSON text, so the number 5 becomes "5".
      entry.subkey = subkey->is_string() ? subkey->get<std::string>() : subkey->dump();
    }
  }
  if (entry.op == OpType::put) {
    // On a non-const object, [] inserts null for a missing key, so one check covers both a missing
    // and a null "data".
    Json& data = value["data"];
    if (data.is_null()) fail("a PUT without \"data\"");
    if (data.is_string()) {
      // Leaves the parsed line's own string moved from, so it must not be read again afterwards.
      entry.data = std::move(data.get_ref<std::string&>());
    } else if (data.is_object()) {
      // Written out anew, so spacing and key order can differ from what was sent.
      entry.data = data.dump();
    } else {
      fail("the data of a PUT is neither JSON text nor an object");
    }
  }
  return entry;
}

BucketData dataOf(Json& body) {
  if (!body.is_object()) fail("data is not an object");
  BucketData data;
  data.bucket = textOf(member(body, "bucket", "data"), "bucket");
  // A missing list becomes null here and fails the array check below.
  Json& ops = body["data"];
  if (!ops.is_array()) fail("the operations of a bucket are not a list");
  data.ops.reserve(ops.size());
  for (Json& op : ops) data.ops.push_back(entryOf(op));
  if (const auto more = body.find("has_more"); more != body.end() && more->is_boolean())
    data.hasMore = more->get<bool>();
  data.after = optionalOpId(body, "after");
  data.nextAfter = optionalOpId(body, "next_after");
  return data;
}

}  // namespace

QString toString(OpType op) {
  switch (op) {
    case OpType::put:
      return QStringLiteral("PUT");
    case OpType::remove:
      return QStringLiteral("REMOVE");
    case OpType::move:
      return QStringLiteral("MOVE");
    case OpType::clear:
      return QStringLiteral("CLEAR");
  }
  // Reached only by a value outside the enum; without a default case the compiler can warn when a
  // new operation is not handled.
  return QString();
}

OpType opTypeFromString(std::string_view text) {
  if (text == "PUT") return OpType::put;
  if (text == "REMOVE") return OpType::remove;
  if (text == "MOVE") return OpType::move;
  if (text == "CLEAR") return OpType::clear;
  // Quotes at most 20 bytes, which keeps a garbled line from flooding the message.
  fail("unknown operation \"" + std::string(text.substr(0, 20)) + "\"");
}

SyncLine parseSyncLine(std::string_view line) {
  // With exceptions turned off, bad JSON yields a discarded value, which is then reported as a
  // SyncProtocolError like other faults.
  Json json = Json::parse(line.begin(), line.end(), nullptr, false);
  if (json.is_discarded()) fail("a line is not JSON");
  if (!json.is_object()) fail("a line is not a JSON object");
  // The order of these tests matters: a line with both "checkpoint" and "data" at its top level is
  // read as a checkpoint.
  if (const auto found = json.find("checkpoint"); found != json.end()) return checkpointOf(*found);
  if (const auto found = json.find("checkpoint_diff"); found != json.end()) return diffOf(*found);
  if (const auto found = json.find("data"); found != json.end()) return dataOf(*found);
  if (const auto found = json.find("checkpoint_complete"); found != json.end()) {
    if (!found->is_object()) fail("checkpoint_complete is not an object");
    return CheckpointComplete{opId(member(*found, "last_op_id", "checkpoint_complete"), "last_op_id")};
  }
  if (const auto found = json.find("token_expires_in"); found != json.end()) {
    if (!found->is_number()) fail("token_expires_in is not a number");
    // Fractions are cut off, so 59.9 gives 59 seconds.
    return TokenExpiresIn{static_cast<std::int64_t>(found->get<double>())};
  }
  return OtherLine{};
}

ReadLine readSyncLine(const QByteArray& text) {
  ReadLine read;
  try {
    read.line = parseSyncLine(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
  } catch (...) {
    // Catches everything, not just protocol errors, so either `line` or `error` is set on return.
    read.error = std::current_exception();
  }
  return read;
}

void LineSplitter::append(const QByteArray& bytes) {
  // Once every byte is handed out, the buffer restarts at 0 instead of growing behind used lines.
  if (_start > 0 && _start == _buffer.size()) {
    _buffer.clear();
    _start = 0;
  }
  _buffer.append(bytes);
}

std::optional<QByteArray> LineSplitter::next() {
  while (true) {
    const qsizetype end = _buffer.indexOf('\n', _start);
    if (end < 0) {
      // Measures only the unfinished tail: exactly 64 MiB still waits for its newline, one byte
      // more throws. Clearing first drops the oversized tail before the error leaves.
      if (_buffer.size() - _start > kMaxLine) {
        clear();
        throw SyncProtocolError("a line of the stream is too long");
      }
      // Keep the buffer from growing with lines already handed out.
      if (_start > 0) {
        _buffer.remove(0, _start);
        _start = 0;
      }
      return std::nullopt;
    }
    qsizetype stop = end;
    // For "ab\r\n" the newline is at 3, so `stop` becomes 2 and the next search starts at 4.
    if (stop > _start && _buffer.at(stop - 1) == '\r') --stop;
    const qsizetype start = _start;
    // Moved on before the blank test, so that the loop passes a skipped line instead of finding it
    // again.
    _start = end + 1;
    // Blank lines (keep-alives) are skipped without copying them.
    const bool blank = std::all_of(_buffer.constBegin() + start, _buffer.constBegin() + stop,
                                   [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    if (!blank) return _buffer.mid(start, stop - start);
  }
}

// Drops any unfinished line as well; `_start` must go back to 0 with the buffer, or the next
// search would begin past its end.
void LineSplitter::clear() {
  _buffer.clear();
  _start = 0;
}
