// A stand-in for the shop's sync service: a loopback HTTP server that serves
// the download stream from buckets a test scripts (priorities with partial
// checkpoints, CLEAR operations, signed checksums), keeps write checkpoints
// as a counter of its own and sends a checkpoint carrying each new one, and
// can misbehave on cue (cut a stream in the middle of a checkpoint, report a
// wrong checksum, send a line that is not JSON, expire a token).
//
// By default it speaks as the real service does: bucket names carry their
// definition and parameters ("shop" goes out as "1#shop[]"), checkpoints
// carry each bucket's subscriptions and the checkpoint's streams, a bucket's
// history is replayed as stored (a row's PUT, REMOVE and PUT all go out), a
// write checkpoint reaches the streams 200 ms after it was asked for (on the
// clock seam), and a refused token gets the service's 401 body.
//
//   FakeSyncService service;
//   service.put("shop", "products", "p1", {{"name", "Milk"}, {"price_pence", 125}});
//   ... connect a client with service.endpoint() ...
//   service.put("shop", "products", "p2", {...});
//   service.publish();   // a checkpoint diff to every open stream
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/loopback_http_server.h"

struct FakeSyncRequest {
  QByteArray method;
  QString path;
  QUrlQuery query;
  QByteArray authorization;
  nlohmann::json body;  // discarded JSON when the body was not JSON
};

class FakeSyncService : public LoopbackHttpServer {
  Q_OBJECT
 public:
  explicit FakeSyncService(QObject* parent = nullptr);
  ~FakeSyncService() override;

  // "http://127.0.0.1:<port>".
  [[nodiscard]] QUrl endpoint() const;

  // The bucket's row becomes `row` (a PUT; earlier operations of the row stay
  // in the bucket's history until `compact`). Gives the op id.
  std::int64_t put(const QString& bucket, const QString& table, const QString& id, const nlohmann::json& row);
  // The row leaves the bucket (a REMOVE).
  std::int64_t remove(const QString& bucket, const QString& table, const QString& id);
  // The bucket is no longer the client's.
  void dropBucket(const QString& bucket);
  // Every earlier operation of the bucket is replaced by one CLEAR, whose
  // checksum stands for all of them.
  std::int64_t clear(const QString& bucket);
  // The bucket's priority (default 3; a lower number is sent first). After
  // the buckets of each priority but the last, a checkpoint is announced as
  // partially complete up to that priority.
  void setPriority(const QString& bucket, int priority) { _priorities[bucket] = priority; }
  // Sends every open stream a checkpoint diff with what changed since its
  // last checkpoint, the operations and the checkpoint's end.
  void publish();

  // Checksums go out as the service sends them: signed 32-bit numbers.
  // Operations per data line (default 100).
  void setOpsPerLine(int count) { _opsPerLine = count; }
  // Checkpoints are sent without their end line (until called with false).
  void withholdCheckpointEnds(bool withhold = true) { _withholdEnds = withhold; }
  // The next stream is closed after this many lines; with `midLine`, the
  // last of them goes out only up to its middle.
  void cutNextStreamAfter(int lines, bool midLine = false) {
    _cutAfter = lines;
    _cutMidLine = midLine;
  }
  // The next checkpoint sent reports a wrong checksum for the bucket.
  void misreportChecksumOnce(const QString& bucket) { _misreport.insert(bucket); }
  // Sends a line that is not JSON to every open stream.
  void sendMalformedLine();
  void sendLine(const nlohmann::json& line);
  // Sends these bytes and a newline to every open stream, as they are.
  void sendRawLine(const QByteArray& line);
  // Sends these bytes to every open stream with no newline after them.
  void sendRawBytes(const QByteArray& bytes);
  // Ends every open stream as a whole answer (its last chunk), then closes it.
  void endStreams();
  // Sends every open stream a keep-alive (`token_expires_in`) at this steady
  // interval of the clock seam, as the service does.
  void sendKeepAlivesEvery(std::chrono::milliseconds interval, int expiresIn = 3600);
  // Every new stream begins with a keep-alive giving the token this long.
  void startStreamsWithTokenExpiresIn(int seconds) { _startExpiresIn = seconds; }
  // Tells the streams that use the token that it has run out, and refuses it from now on.
  void expireToken(const QString& token);
  // Closes every open stream.
  void dropStreams();

  // Write checkpoints are a counter of the service's own: each request for
  // one takes the next value, and once the service has caught up with it a
  // new checkpoint carrying it goes to every open stream. While held, the
  // service answers requests but has not caught up (`catchUp` ends that).
  void holdWriteCheckpoints() { _holding = true; }
  void catchUp();
  [[nodiscard]] std::int64_t lastWriteCheckpoint() const { return _writeCheckpoint; }

  // Every superseded operation of the bucket becomes a MOVE with its
  // checksum, as the service's compaction leaves them.
  void compact(const QString& bucket);
  // The name a bucket goes out under: a plain name gets the definition's
  // form "1#name[]"; a name with a '#' is taken as it is.
  [[nodiscard]] static QString wireName(const QString& bucket);
  // The next stream opened first gets the checkpoint as it stood at this op
  // id (by default the one before the last), then what followed as a
  // checkpoint diff, as a stream opened right after a commit does.
  void showOlderStateToNextStream(std::optional<std::int64_t> atOpId = std::nullopt);
  // A new write checkpoint reaches the streams this long after it was asked
  // for (default 200 ms, on the clock seam).
  void setWriteCheckpointDelay(std::chrono::milliseconds delay) { _writeCheckpointDelay = delay; }
  // The next `count` streams are refused with this status (for example 503).
  void refuseNextStreams(int status, int count = 1) {
    _refuseStatus = status;
    _refuseCount = count;
  }

  [[nodiscard]] std::int64_t lastOpId() const { return _lastOpId; }
  [[nodiscard]] const QList<FakeSyncRequest>& requests() const { return _requests; }
  [[nodiscard]] QList<FakeSyncRequest> streamRequests() const;
  [[nodiscard]] int openStreams() const;
  // Lines written to streams so far.
  [[nodiscard]] int linesSent() const { return _linesSent; }

 protected:
  void handle(Connection& connection, const RawHttpRequest& raw) override;

 private:
  struct Op {
    std::int64_t opId = 0;
    std::string op;
    std::string table;
    std::string id;
    std::optional<std::string> data;
    std::uint32_t checksum = 0;
    // The operation as the stream sends it, made once.
    std::string text;
  };
  struct Bucket {
    std::vector<Op> ops;
    // Where each row's latest operation is in `ops`.
    std::map<std::pair<std::string, std::string>, std::size_t> latest;
  };
  struct Stream {
    QPointer<QTcpSocket> socket;
    QString token;
    // Per bucket, the last op id sent and the checksum announced.
    std::map<QString, std::int64_t> sent;
    std::map<QString, std::uint32_t> announced;
    int cutAfter = -1;
    bool cutMidLine = false;
  };
  void answer(QTcpSocket* socket, int status, const QByteArray& body);
  void startStream(QTcpSocket* socket, const FakeSyncRequest& request);
  // `upTo` limits the checkpoint to the state as of that op id.
  void sendCheckpoint(Stream& stream, bool diff, std::optional<std::int64_t> upTo = std::nullopt);
  void write(Stream& stream, const QByteArray& line);
  std::uint32_t checksumOf(const QString& bucket, std::optional<std::int64_t> upTo = std::nullopt) const;
  [[nodiscard]] QString bucketOfWireName(const QString& name) const;
  int priorityOf(const QString& bucket) const;
  std::int64_t addOp(const QString& bucket, Op op);

  std::vector<Stream> _streams;
  std::map<QString, Bucket> _buckets;
  QSet<QString> _expired;
  QSet<QString> _misreport;
  QList<FakeSyncRequest> _requests;
  std::int64_t _lastOpId = 0;
  std::int64_t _writeCheckpoint = 0;
  std::optional<std::int64_t> _covered;
  bool _holding = false;
  std::optional<int> _startExpiresIn;
  std::map<QString, int> _priorities;
  bool _withholdEnds = false;
  std::uint64_t _keepAliveTimer = 0;
  int _opsPerLine = 100;
  int _cutAfter = -1;
  bool _cutMidLine = false;
  int _linesSent = 0;
  std::optional<std::optional<std::int64_t>> _olderStateAt;
  std::chrono::milliseconds _writeCheckpointDelay{200};
  std::vector<std::uint64_t> _writeCheckpointTimers;
  int _refuseStatus = 0;
  int _refuseCount = 0;
};
