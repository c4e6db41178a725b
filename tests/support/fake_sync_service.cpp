/*
 * Serves a scripted sync stream over loopback HTTP, as JSON lines in a chunked reply. Tests change
 * the buckets' operation logs in memory, and a stream learns of a change only with its next
 * checkpoint: when it starts, or through publish or catchUp. Requests are recorded, checked for
 * their token and then routed to a stream or to a new write checkpoint. Each stream remembers
 * which checksums it was told and how far each bucket was sent, so a later checkpoint carries only
 * what is new. A stream that ends stays in the list with a null socket, which the senders skip.
 */
#include "support/fake_sync_service.h"

#include "keelson/platform/clock.h"

#include <QTcpSocket>

#include <algorithm>
#include <utility>

using Json = nlohmann::json;

namespace {

// Bytes are taken as unsigned, so those above 0x7F are not sign-extended, and the product wraps at
// 32 bits.
std::uint32_t fnv1a(const std::string& text, std::uint32_t hash = 2166136261u) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

QByteArray lineOf(const Json& json) { return QByteArray::fromStdString(json.dump()); }

// Builds the JSON that goes out for one operation. The result is kept in the operation's text and
// sent as it stands, so it has to be rebuilt after any change to the operation. The checksum
// travels as a signed 32-bit number: 0xFFFFFFFF is written as -1.
template <typename Op>
std::string textOf(const Op& op) {
  Json entry = {
      {"op_id", std::to_string(op.opId)}, {"op", op.op}, {"checksum", static_cast<std::int32_t>(op.checksum)}};
  if (op.op != "MOVE" && op.op != "CLEAR") {
    entry["object_type"] = op.table;
    entry["object_id"] = op.id;
  }
  if (op.data) entry["data"] = *op.data;
  return entry.dump();
}

}  // namespace

FakeSyncService::FakeSyncService(QObject* parent) : LoopbackHttpServer("fake sync service", parent) {}

FakeSyncService::~FakeSyncService() {
  // Both kinds of timer call back into this object, so none may outlive it. An id of 0 means no
  // keep-alive is waiting.
  if (_keepAliveTimer) clockSeam().cancel(_keepAliveTimer);
  for (const std::uint64_t timer : _writeCheckpointTimers) clockSeam().cancel(timer);
}

// The clock's timer fires once, so each firing sends a line and schedules the next. The first line
// comes after one interval, and a second call replaces the running rhythm instead of adding to it.
void FakeSyncService::sendKeepAlivesEvery(std::chrono::milliseconds interval, int expiresIn) {
  if (_keepAliveTimer) clockSeam().cancel(_keepAliveTimer);
  _keepAliveTimer = clockSeam().schedule(interval, [this, interval, expiresIn] {
    // Cleared first, so that scheduling again does not cancel the timer that is just now running.
    _keepAliveTimer = 0;
    sendLine(Json{{"token_expires_in", expiresIn}});
    sendKeepAlivesEvery(interval, expiresIn);
  });
}

QUrl FakeSyncService::endpoint() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

// Operation ids rise across all buckets together, so a single last id describes the whole state.
// The id is part of the hashed text and must be set first; writing the same row twice therefore
// gives two different checksums. A CLEAR keeps the checksum its caller worked out.
std::int64_t FakeSyncService::addOp(const QString& bucket, Op op) {
  op.opId = ++_lastOpId;
  if (op.op != "CLEAR") {
    op.checksum =
        fnv1a(op.op + '|' + op.table + '|' + op.id + '|' + op.data.value_or("") + '|' + std::to_string(op.opId));
  }
  Bucket& target = _buckets[bucket];
  // The row's earlier operations stay as they were until the bucket is
  // compacted: the service replays a bucket's history as stored.
  const auto key = std::make_pair(op.table, op.id);
  op.text = textOf(op);
  // The size before the push is the index the new operation will have.
  target.latest[key] = target.ops.size();
  target.ops.push_back(std::move(op));
  return _lastOpId;
}

std::int64_t FakeSyncService::put(const QString& bucket, const QString& table, const QString& id, const Json& row) {
  return addOp(bucket, Op{0, "PUT", table.toStdString(), id.toStdString(), row.dump(), 0, {}});
}

std::int64_t FakeSyncService::remove(const QString& bucket, const QString& table, const QString& id) {
  return addOp(bucket, Op{0, "REMOVE", table.toStdString(), id.toStdString(), std::nullopt, 0, {}});
}

// Streams that were told of the bucket see it under removed_buckets in their next diff.
void FakeSyncService::dropBucket(const QString& bucket) { _buckets.erase(bucket); }

// Turns operations that a later one on the same row has replaced into MOVEs without data. Nothing
// is taken out of the list, so the indexes in latest stay valid, and ids and checksums are kept,
// so the bucket's sum does not change. After two puts of one row, the first becomes a MOVE and the
// second stays.
void FakeSyncService::compact(const QString& bucket) {
  const auto found = _buckets.find(bucket);
  if (found == _buckets.end()) return;
  Bucket& target = found->second;
  for (std::size_t index = 0; index < target.ops.size(); ++index) {
    Op& op = target.ops[index];
    if (op.op == "MOVE" || op.op == "CLEAR") continue;
    const auto latest = target.latest.find(std::make_pair(op.table, op.id));
    if (latest != target.latest.end() && latest->second == index) continue;
    // Superseded: only its checksum still counts.
    op.op = "MOVE";
    op.table.clear();
    op.id.clear();
    op.data.reset();
    op.text = textOf(op);
  }
}

// A plain name such as "staff" becomes "1#staff[]"; a name that already has a '#' is used as it
// is.
QString FakeSyncService::wireName(const QString& bucket) {
  if (bucket.contains(QLatin1Char('#'))) return bucket;
  return QStringLiteral("1#") + bucket + QStringLiteral("[]");
}

// Works by comparing the wire names of the present buckets. An unknown name comes back unchanged,
// and sendCheckpoint later drops the position stored under it.
QString FakeSyncService::bucketOfWireName(const QString& name) const {
  for (const auto& [bucket, ops] : _buckets) {
    if (wireName(bucket) == name) return bucket;
  }
  return name;
}

// Without an id, the state shown is the one just before the newest operation. The setting is used
// up by the next stream that starts.
void FakeSyncService::showOlderStateToNextStream(std::optional<std::int64_t> atOpId) {
  _olderStateAt = std::optional<std::int64_t>(atOpId.value_or(_lastOpId - 1));
}

// The old sum is taken before the bucket is emptied and given to the CLEAR, so the total stays the
// same: operations with checksums 5 and 7 are replaced by one CLEAR with 12. A bucket that did not
// exist is created with a CLEAR of 0.
std::int64_t FakeSyncService::clear(const QString& bucket) {
  const std::uint32_t replaced = checksumOf(bucket);
  _buckets[bucket] = Bucket{};
  return addOp(bucket, Op{0, "CLEAR", {}, {}, std::nullopt, replaced, {}});
}

// The sum wraps at 32 bits, and upTo itself is included.
std::uint32_t FakeSyncService::checksumOf(const QString& bucket, std::optional<std::int64_t> upTo) const {
  std::uint32_t sum = 0;
  const auto found = _buckets.find(bucket);
  if (found == _buckets.end()) return 0;
  for (const Op& op : found->second.ops) {
    if (!upTo || op.opId <= *upTo) sum += op.checksum;
  }
  return sum;
}

int FakeSyncService::priorityOf(const QString& bucket) const {
  const auto found = _priorities.find(bucket);
  return found == _priorities.end() ? 3 : found->second;
}

void FakeSyncService::sendRawLine(const QByteArray& line) {
  for (Stream& stream : _streams) {
    if (stream.socket) write(stream, line);
  }
}

// Unlike sendRawLine, this adds no newline, does not count as a line and does not bring a planned
// cut nearer. The chunk size is written in hex, 26 bytes as "1a". The bytes must not be empty,
// since a chunk of size 0 ends a chunked body.
void FakeSyncService::sendRawBytes(const QByteArray& bytes) {
  for (Stream& stream : _streams) {
    if (!stream.socket) continue;
    stream.socket->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
    stream.socket->flush();
  }
}

// Sends the closing chunk, so the client sees a complete reply; dropStreams leaves it out, so the
// reply looks broken off.
void FakeSyncService::endStreams() {
  for (Stream& stream : _streams) {
    if (!stream.socket) continue;
    stream.socket->write("0\r\n\r\n");
    stream.socket->disconnectFromHost();
    stream.socket = nullptr;
  }
}

// Ends any hold and tells the open streams that the newest write checkpoint is covered. Nothing is
// sent if none was handed out or it is covered already. The covered value is set before publish,
// because sendCheckpoint reads it.
void FakeSyncService::catchUp() {
  _holding = false;
  if (_writeCheckpoint == 0 || _covered == _writeCheckpoint) return;
  _covered = _writeCheckpoint;
  publish();
}

void FakeSyncService::publish() {
  for (Stream& stream : _streams) {
    if (stream.socket) sendCheckpoint(stream, true);
  }
}

void FakeSyncService::sendLine(const Json& line) {
  for (Stream& stream : _streams) {
    if (stream.socket) write(stream, lineOf(line));
  }
}

// The JSON is cut short but write still adds the newline, so the reader gets a whole line that
// does not parse.
void FakeSyncService::sendMalformedLine() {
  for (Stream& stream : _streams) {
    if (stream.socket) write(stream, "{\"checkpoint\": {\"last_op_id\": ");
  }
}

// Later requests with this token get a 401. Streams already opened with it are told that no time
// is left, but are not closed from this side.
void FakeSyncService::expireToken(const QString& token) {
  _expired.insert(token);
  for (Stream& stream : _streams) {
    if (stream.socket && stream.token == token) write(stream, lineOf(Json{{"token_expires_in", 0}}));
  }
}

void FakeSyncService::dropStreams() {
  for (Stream& stream : _streams) {
    if (stream.socket) stream.socket->disconnectFromHost();
    stream.socket = nullptr;
  }
}

// Refused requests are among these too, since handle records a request before it checks anything.
QList<FakeSyncRequest> FakeSyncService::streamRequests() const {
  QList<FakeSyncRequest> streams;
  for (const FakeSyncRequest& request : _requests) {
    if (request.path == QLatin1String("/sync/stream")) streams << request;
  }
  return streams;
}

int FakeSyncService::openStreams() const {
  return static_cast<int>(std::count_if(_streams.begin(), _streams.end(), [](const Stream& stream) {
    return stream.socket && stream.socket->state() == QAbstractSocket::ConnectedState;
  }));
}

void FakeSyncService::handle(Connection& connection, const RawHttpRequest& raw) {
  FakeSyncRequest request;
  request.method = raw.method;
  request.authorization = raw.header("authorization");
  // Parsing does not throw: an empty or broken body gives a discarded value, which is why
  // startStream checks the type before use.
  request.body = Json::parse(raw.body.constBegin(), raw.body.constEnd(), nullptr, false);
  const QByteArray target = raw.target;
  const qsizetype mark = target.indexOf('?');
  request.path = QString::fromLatin1(mark < 0 ? target : target.left(mark));
  if (mark >= 0) request.query = QUrlQuery(QString::fromLatin1(target.mid(mark + 1)));
  _requests.append(request);

  const QString token =
      request.authorization.startsWith("Token ") ? QString::fromUtf8(request.authorization.mid(6)) : QString();
  if (token.isEmpty() || _expired.contains(token)) {
    // The service's own words for a token it does not accept.
    answer(connection.socket, 401,
           R"({"error": {"code": "PSYNC_S2101", "status": 401, "description": "signature verification failed", )"
           R"("name": "AuthorizationError"}})");
    return;
  }
  // Planned refusals are spent only on stream requests whose token was accepted; a 401 does not
  // use one up.
  if (request.method == "POST" && request.path == QLatin1String("/sync/stream") && _refuseCount > 0) {
    --_refuseCount;
    answer(connection.socket, _refuseStatus,
           QByteArray::fromStdString(
               Json{{"error", {{"status", _refuseStatus}, {"description", httpReasonOf(_refuseStatus).toStdString()}}}}
                   .dump()));
    return;
  }
  if (request.method == "POST" && request.path == QLatin1String("/sync/stream")) {
    connection.held = true;
    startStream(connection.socket, request);
    return;
  }
  // Every request gets the next number, counted apart from the operation ids. The reply is written
  // before any stream hears that the number is covered.
  if (request.method == "GET" && request.path == QLatin1String("/write-checkpoint2.json")) {
    const Json reply = {{"data", {{"write_checkpoint", std::to_string(++_writeCheckpoint)}}}};
    answer(connection.socket, 200, lineOf(reply));
    if (_writeCheckpointDelay.count() <= 0) {
      if (!_holding) catchUp();
      return;
    }
    // The service takes a moment to see its own write checkpoint.
    auto timer = std::make_shared<std::uint64_t>(0);
    *timer = clockSeam().schedule(_writeCheckpointDelay, [this, timer] {
      // The id is known only after schedule returns, so the callback reads it through the shared
      // cell. Removing it leaves the destructor only timers that have yet to run.
      std::erase(_writeCheckpointTimers, *timer);
      // The hold is looked at when the timer fires, not when it was set. The newest number is
      // covered then, so later timers may find nothing left to do.
      if (!_holding) catchUp();
    });
    _writeCheckpointTimers.push_back(*timer);
    return;
  }
  answer(connection.socket, 404, R"({"error": "no such route"})");
}

void FakeSyncService::answer(QTcpSocket* socket, int status, const QByteArray& body) {
  writeReply(socket, status, {{"Content-Type", "application/json"}}, body);
}

void FakeSyncService::startStream(QTcpSocket* socket, const FakeSyncRequest& request) {
  writeHead(
      socket, 200,
      {{"Content-Type", "application/x-ndjson"}, {"Transfer-Encoding", "chunked"}, {"Cache-Control", "no-cache"}});
  Stream stream;
  stream.socket = socket;
  stream.token = QString::fromUtf8(request.authorization.mid(6));
  // The planned cut is taken by this stream and reset, so streams after it run whole.
  stream.cutAfter = std::exchange(_cutAfter, -1);
  stream.cutMidLine = std::exchange(_cutMidLine, false);
  // The client names the buckets it already holds and the last operation id it has of each, as
  // text. Entries without both fields are skipped, and such a bucket is sent from its beginning.
  if (request.body.is_object() && request.body.contains("buckets") && request.body["buckets"].is_array()) {
    for (const Json& bucket : request.body["buckets"]) {
      if (!bucket.is_object() || !bucket.contains("name") || !bucket.contains("after")) continue;
      stream.sent[bucketOfWireName(QString::fromStdString(bucket["name"].get<std::string>()))] =
          std::stoll(bucket["after"].get<std::string>());
    }
  }
  _streams.push_back(std::move(stream));
  if (_startExpiresIn) write(_streams.back(), lineOf(Json{{"token_expires_in", *_startExpiresIn}}));
  // The line just written may have been the one the stream is cut after.
  if (!_streams.back().socket) return;
  // With 9 as the last id and 8 as the older one, the stream first gets a full checkpoint at 8,
  // then a diff that brings operation 9.
  if (const auto older = std::exchange(_olderStateAt, std::nullopt)) {
    sendCheckpoint(_streams.back(), false, *older);
    if (_streams.back().socket) sendCheckpoint(_streams.back(), true);
    return;
  }
  sendCheckpoint(_streams.back(), false);
}

// Announces the buckets, then sends the operations this stream has not had, then the closing line.
// A diff lists only buckets whose checksum changed and those that went away. With upTo, later
// operations are treated as if they did not exist yet.
void FakeSyncService::sendCheckpoint(Stream& stream, bool diff, std::optional<std::int64_t> upTo) {
  const auto included = [&upTo](const Op& op) { return !upTo || op.opId <= *upTo; };
  const std::int64_t lastOpId = upTo.value_or(_lastOpId);
  Json buckets = Json::array();
  std::map<QString, std::uint32_t> announced;
  // The sync rules' definitions behind the buckets, as the checkpoint's streams.
  std::vector<std::string> definitions;
  for (const auto& [name, bucket] : _buckets) {
    const auto count = std::count_if(bucket.ops.begin(), bucket.ops.end(), included);
    // A bucket without operations in this state is not announced, so a diff reports it as removed
    // if the stream knew it.
    if (count == 0) continue;
    std::uint32_t checksum = checksumOf(name, upTo);
    announced[name] = checksum;
    const QString wire = wireName(name);
    const std::string definition = wire.section(QLatin1Char('#'), 1).section(QLatin1Char('['), 0, 0).toStdString();
    if (std::find(definitions.begin(), definitions.end(), definition) == definitions.end()) {
      definitions.push_back(definition);
    }
    // The wrong sum goes out once. The stream's record keeps the true one, so even an unchanged
    // bucket differs here and is listed in a diff.
    if (_misreport.remove(name)) checksum += 1;
    const auto before = stream.announced.find(name);
    if (diff && before != stream.announced.end() && before->second == checksum) continue;
    buckets.push_back({{"bucket", wire.toStdString()},
                       {"checksum", static_cast<std::int32_t>(checksum)},
                       {"count", static_cast<std::int64_t>(count)},
                       {"priority", priorityOf(name)},
                       {"subscriptions", Json::array({Json{{"default", 0}}})}});
  }
  Json body = {{"last_op_id", std::to_string(lastOpId)}};
  if (_covered) body["write_checkpoint"] = std::to_string(*_covered);
  if (diff) {
    Json removed = Json::array();
    for (const auto& [name, checksum] : stream.announced) {
      if (!announced.contains(name)) removed.push_back(wireName(name).toStdString());
    }
    body["updated_buckets"] = buckets;
    body["removed_buckets"] = removed;
    write(stream, lineOf(Json{{"checkpoint_diff", body}}));
  } else {
    body["buckets"] = buckets;
    Json streams = Json::array();
    for (const std::string& definition : definitions) {
      streams.push_back({{"name", definition}, {"is_default", true}, {"errors", Json::array()}});
    }
    body["streams"] = streams;
    write(stream, lineOf(Json{{"checkpoint", body}}));
  }
  stream.announced = announced;
  // Positions of buckets no longer announced are forgotten, so one that returns is sent from its
  // start.
  for (auto it = stream.sent.begin(); it != stream.sent.end();) {
    it = announced.contains(it->first) ? std::next(it) : stream.sent.erase(it);
  }

  // Buckets go out by priority, highest (lowest number) first.
  std::vector<QString> order;
  for (const auto& [name, checksum] : announced) order.push_back(name);
  std::stable_sort(order.begin(), order.end(),
                   [this](const QString& a, const QString& b) { return priorityOf(a) < priorityOf(b); });
  for (std::size_t index = 0; index < order.size(); ++index) {
    const QString& name = order[index];
    const Bucket& bucket = _buckets.at(name);
    // A bucket new to this stream starts at 0, below every operation id.
    std::int64_t after = stream.sent[name];
    std::vector<const Op*> pending;
    for (const Op& op : bucket.ops) {
      if (op.opId > after && included(op)) pending.push_back(&op);
    }
    // Five pending operations at two a line give lines of 2, 2 and 1, with has_more true, true and
    // false. The step must be above 0 or the loop would not move on.
    for (std::size_t start = 0; start < pending.size(); start += static_cast<std::size_t>(_opsPerLine)) {
      const std::size_t end = std::min(pending.size(), start + static_cast<std::size_t>(_opsPerLine));
      std::string ops;
      for (std::size_t i = start; i < end; ++i) {
        if (i > start) ops += ',';
        ops += pending[i]->text;
      }
      const std::int64_t nextAfter = pending[end - 1]->opId;
      const std::string line = R"({"data": {"bucket": )" + Json(wireName(name).toStdString()).dump() +
                               R"(, "data": [)" + ops + R"(], "has_more": )" +
                               (end < pending.size() ? "true" : "false") + R"(, "after": ")" + std::to_string(after) +
                               R"(", "next_after": ")" + std::to_string(nextAfter) + R"("}})";
      write(stream, QByteArray::fromStdString(line));
      after = nextAfter;
    }
    stream.sent[name] = after;
    const int priority = priorityOf(name);
    // Sent after the last bucket of each priority but the final one, which checkpoint_complete
    // covers. With priorities 1, 1 and 3 it follows the second bucket.
    if (index + 1 < order.size() && priorityOf(order[index + 1]) != priority) {
      write(stream, lineOf(Json{{"partial_checkpoint_complete",
                                 {{"last_op_id", std::to_string(lastOpId)}, {"priority", priority}}}}));
    }
  }
  // The positions have moved on already, so this stream does not get the same operations again.
  if (_withholdEnds) return;
  write(stream, lineOf(Json{{"checkpoint_complete", {{"last_op_id", std::to_string(lastOpId)}}}}));
}

// Sends one line as one HTTP chunk and carries out the planned cut. With cutAfter at 3, two lines
// go out whole and the third is the last, halved and without its newline if cutMidLine is set. The
// starting value of -1 never cuts.
void FakeSyncService::write(Stream& stream, const QByteArray& line) {
  if (!stream.socket) return;
  const bool cutHere = stream.cutAfter == 1 && stream.cutMidLine;
  const QByteArray payload = cutHere ? line.left(line.size() / 2) : line + '\n';
  stream.socket->write(QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n");
  // Out at once, as a service streams while it reads its data.
  stream.socket->flush();
  ++_linesSent;
  if (stream.cutAfter > 0 && --stream.cutAfter == 0) {
    // Closed without the stream's last chunk, as a dropped connection is.
    stream.socket->disconnectFromHost();
    stream.socket = nullptr;
  }
}
