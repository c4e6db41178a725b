// The download stream, checkpoint handling, uploads and reconnects of our
// sync client.
#include "core/db/sync/sync_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <vector>

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <nlohmann/json.hpp>

#include "core/db/sync/bucket_storage.h"
#include "core/db/sync/sql_connection.h"
#include "keelson/api/api_exception.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"

using Json = nlohmann::ordered_json;

namespace {

// Lines staged in one write transaction: enough to keep a first download
// quick, few enough that a sale never waits long behind one.
constexpr std::size_t kBatchLines = 200;
constexpr qsizetype kBatchBytes = 8 * 1024 * 1024;

constexpr Millis kLongestPause{30'000};
constexpr Millis kLongestUploadPause{60'000};

// 1, 2, 4, … seconds after the failures in a row, at most `longest`.
Millis pauseAfter(int failures, Millis first, Millis longest) {
  Millis pause = first;
  for (int i = 1; i < failures && pause < longest; ++i) pause *= 2;
  return std::min(pause, longest);
}

QUrl serviceUrl(const QUrl& endpoint, const QString& path) {
  QUrl url = endpoint;
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  url.setQuery(QString());
  return url;
}

// Runs `work` on the writing connection inside one write transaction: how
// this client writes its bucket state, staged lines and checkpoints.
QCoro::Task<> writeOnConnection(SyncDatabase& db, std::function<void(SqlConnection&)> work) {
  auto job = [&work](WriteContext& tx) -> QCoro::Task<> {
    auto running = tx.runOnConnection(work);
    co_await running;
  };
  auto writing = db.writeTransaction(job);
  co_await writing;
}

// How a write ended: its failure, or none. (A task cannot answer an
// exception_ptr itself: it keeps its own failure in one.)
struct WriteEnd {
  std::exception_ptr failure;
};

// As above, with a failure handed back rather than thrown, for the steps
// that turn a failure into a status and a later try.
QCoro::Task<WriteEnd> failureOfWrite(SyncDatabase& db, std::function<void(SqlConnection&)> work) {
  WriteEnd end;
  try {
    auto writing = writeOnConnection(db, std::move(work));
    co_await writing;
  } catch (...) {
    end.failure = std::current_exception();
  }
  co_return end;
}

QNetworkRequest serviceRequest(const QUrl& url, const SyncCredentials& credentials) {
  QNetworkRequest request(url);
  request.setRawHeader("Authorization", "Token " + credentials.token.toUtf8());
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  return request;
}

std::exception_ptr networkError() {
  return std::make_exception_ptr(
      ApiException(QStringLiteral("network"), QStringLiteral("Can’t reach the server. Check the connection.")));
}

// The failure of a request to the sync service that got an answer.
std::exception_ptr serviceError(int status) {
  if (status == 401) {
    return std::make_exception_ptr(ApiException(QStringLiteral("unauthorized"),
                                                QStringLiteral("The sync service did not accept the token"), status));
  }
  return std::make_exception_ptr(ApiException(
      QStringLiteral("sync_service"), QStringLiteral("The sync service answered with status %1").arg(status), status));
}

std::optional<int> httpStatus(QNetworkReply* reply) {
  const QVariant value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!value.isValid()) return std::nullopt;
  return value.toInt();
}

Checkpoint withDiff(const Checkpoint& base, const CheckpointDiff& diff) {
  Checkpoint next = base;
  next.lastOpId = diff.lastOpId;
  next.writeCheckpoint = diff.writeCheckpoint;
  std::erase_if(next.buckets, [&diff](const BucketChecksum& bucket) {
    return diff.removedBuckets.contains(bucket.bucket) ||
           std::any_of(diff.updatedBuckets.begin(), diff.updatedBuckets.end(),
                       [&bucket](const BucketChecksum& updated) { return updated.bucket == bucket.bucket; });
  });
  next.buckets.insert(next.buckets.end(), diff.updatedBuckets.begin(), diff.updatedBuckets.end());
  return next;
}

}  // namespace

// One connection to the service, from `connectWith` to the disconnect.
struct SyncClient::Session {
  std::shared_ptr<SyncConnector> connector;
  std::shared_ptr<SyncDatabase> db;
  bool cancelled = false;
  bool opening = false;
  std::optional<SyncCredentials> credentials;
  QString clientId;
  std::shared_ptr<Stream> stream;
  int streamFailures = 0;
  int uploadFailures = 0;
  bool uploadRunning = false;
  bool uploadAgain = false;
  // Writes were queued or sent since the last write checkpoint was asked
  // for: checkpoints wait until the service says which one covers them.
  bool awaitingWriteCheckpoint = false;
  quint64 queueChanges = 0;
};

// One download stream of a session.
struct SyncClient::Stream {
  QPointer<QNetworkReply> reply;
  LineSplitter splitter;
  // Lines are read on the thread pool as they arrive, so that reading them
  // goes on while earlier ones are being kept; they are kept in order.
  struct Pending {
    QFuture<ReadLine> read;
    qsizetype bytes = 0;
  };
  std::vector<Pending> lines;
  std::size_t next = 0;
  bool ok = false;  // the service answered 200
  bool ended = false;
  std::exception_ptr endError;
  bool dead = false;
  bool processing = false;
  std::optional<Checkpoint> target;
  // A checkpoint that arrived whole but waits for the till's uploads.
  std::optional<Checkpoint> held;
  bool applyHeld = false;
  Clock::TimerId silence = 0;
};

SyncClient::SyncClient(std::shared_ptr<SyncDatabase> db, QObject* parent)
    : SyncStatusStream(parent),
      _db(std::move(db)),
      _reconnectTimer(new SeamTimer(this)),
      _uploadTimer(new SeamTimer(this)) {
  _reconnectTimer->setSingleShot(true);
  _uploadTimer->setSingleShot(true);
  QObject::connect(_reconnectTimer, &SeamTimer::timeout, this, [this] {
    if (_session && !_session->cancelled) openStream(_session);
  });
  QObject::connect(_uploadTimer, &SeamTimer::timeout, this, [this] {
    if (_session && !_session->cancelled) runUploads(_session);
  });
  QObject::connect(_db.get(), &SyncDatabase::tablesChanged, this, &SyncClient::onTablesChanged);
  loadSavedState();
}

SyncClient::~SyncClient() {
  *_alive = false;
  disconnectFromService();
}

template <typename Change>
void SyncClient::updateStatus(Change change) {
  SyncClientStatus next = _status;
  change(next);
  if (next == _status) return;
  _status = std::move(next);
  Q_EMIT statusChanged(_status);
}

QCoro::Task<> SyncClient::ready() { co_await loadSavedState(); }

QCoro::Task<> SyncClient::loadSavedState() {
  const std::shared_ptr<bool> alive = _alive;
  const std::shared_ptr<SyncDatabase> db = _db;
  std::optional<QString> saved;
  try {
    const std::optional<SqlRow> row =
        co_await db->getOptional(QStringLiteral("SELECT value FROM ps_kv WHERE key = 'last_synced_at'"));
    if (row) saved = row->text(u"value");
  } catch (...) {
    co_return;
  }
  if (!*alive || !saved) co_return;
  const std::optional<Instant> at = parseIso(*saved);
  updateStatus([&at](SyncClientStatus& status) {
    status.hasSynced = true;
    if (!status.lastSyncedAt || (at && *at > *status.lastSyncedAt)) status.lastSyncedAt = at;
  });
}

void SyncClient::connectWith(std::shared_ptr<SyncConnector> connector) {
  disconnectFromService();
  auto session = std::make_shared<Session>();
  session->connector = std::move(connector);
  session->db = _db;
  _session = session;
  openStream(session);
  runUploads(session);
}

void SyncClient::disconnectFromService() {
  _reconnectTimer->stop();
  _uploadTimer->stop();
  if (const std::shared_ptr<Session> session = std::exchange(_session, nullptr)) {
    session->cancelled = true;
    if (const std::shared_ptr<Stream> stream = std::exchange(session->stream, nullptr)) {
      stream->dead = true;
      if (stream->silence) clockSeam().cancel(stream->silence);
      if (stream->reply) {
        stream->reply->disconnect(this);
        stream->reply->abort();
        stream->reply->deleteLater();
      }
    }
  }
  if (!*_alive) return;
  updateStatus([](SyncClientStatus& status) {
    status.connected = false;
    status.connecting = false;
    status.downloading = false;
    status.uploading = false;
  });
}

QCoro::Task<> SyncClient::disconnectAndClear() {
  disconnectFromService();
  const std::shared_ptr<SyncDatabase> db = _db;
  std::function<void(SqlConnection&)> clear = [](SqlConnection& connection) {
    ensureBucketTables(connection);
    clearSyncedData(connection);
  };
  auto clearing = writeOnConnection(*db, clear);
  co_await clearing;
  updateStatus([](SyncClientStatus& status) {
    status.hasSynced = false;
    status.lastSyncedAt.reset();
    status.downloadError = nullptr;
    status.uploadError = nullptr;
  });
}

// ---- the download stream

QCoro::Task<> SyncClient::openStream(std::shared_ptr<Session> session) {
  if (session->cancelled || session->stream || session->opening) co_return;
  session->opening = true;
  auto opened = openStreamOnce(session);
  co_await opened;
  session->opening = false;
}

QCoro::Task<> SyncClient::openStreamOnce(std::shared_ptr<Session> session) {
  updateStatus([](SyncClientStatus& status) { status.connecting = true; });

  std::optional<SyncCredentials> credentials = session->credentials;
  std::exception_ptr failure;
  if (!credentials || credentials->expiresAt <= clockSeam().pcNow()) {
    try {
      credentials = co_await session->connector->fetchCredentials();
    } catch (...) {
      failure = std::current_exception();
    }
    if (session->cancelled) co_return;
  }
  if (!failure && credentials && !isAllowedSyncEndpoint(credentials->endpoint)) {
    failure = std::make_exception_ptr(std::invalid_argument("the sync service's address is not an https address"));
  }
  if (failure || !credentials) {
    session->credentials.reset();
    ++session->streamFailures;
    updateStatus([&failure](SyncClientStatus& status) {
      status.connecting = false;
      if (failure) status.downloadError = failure;
    });
    scheduleReconnect(session);
    co_return;
  }
  session->credentials = credentials;

  struct Start {
    QString clientId;
    std::map<QString, BucketState> buckets;
  };
  auto start = std::make_shared<Start>();
  const QString candidate = newId();
  std::function<void(SqlConnection&)> work = [start, candidate](SqlConnection& connection) {
    ensureBucketTables(connection);
    start->clientId = clientIdOf(connection, candidate);
    start->buckets = readBuckets(connection);
  };
  auto reading = failureOfWrite(*session->db, work);
  failure = (co_await reading).failure;
  if (session->cancelled) co_return;
  if (failure) {
    ++session->streamFailures;
    updateStatus([&failure](SyncClientStatus& status) {
      status.connecting = false;
      status.downloadError = failure;
    });
    scheduleReconnect(session);
    co_return;
  }
  session->clientId = start->clientId;

  Json body = Json::object();
  body["buckets"] = Json::array();
  for (const auto& [name, state] : start->buckets) {
    body["buckets"].push_back({{"name", name.toStdString()}, {"after", std::to_string(state.lastOpId)}});
  }
  body["include_checksum"] = true;
  body["raw_data"] = true;
  body["client_id"] = start->clientId.toStdString();

  auto stream = std::make_shared<Stream>();
  QNetworkRequest request =
      serviceRequest(serviceUrl(credentials->endpoint, QStringLiteral("/sync/stream")), *credentials);
  request.setRawHeader("Accept", "application/x-ndjson");
  stream->reply = _network.post(request, QByteArray::fromStdString(body.dump()));
  session->stream = stream;
  watchReply(session, stream);
}

void SyncClient::watchReply(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream) {
  QNetworkReply* reply = stream->reply;
  const std::weak_ptr<Session> weakSession = session;
  const std::weak_ptr<Stream> weakStream = stream;
  auto armSilence = [this, weakSession, weakStream] {
    const auto stream = weakStream.lock();
    if (!stream || stream->dead) return;
    if (stream->silence) clockSeam().cancel(stream->silence);
    stream->silence = clockSeam().schedule(kSilenceLimit, [this, weakSession, weakStream] {
      const auto session = weakSession.lock();
      const auto stream = weakStream.lock();
      if (!session || !stream || session->cancelled || stream->dead) return;
      stream->silence = 0;
      ++session->streamFailures;
      endStream(session, stream, networkError(), pauseAfter(session->streamFailures, Millis(1000), kLongestPause));
    });
  };
  armSilence();
  QObject::connect(reply, &QNetworkReply::metaDataChanged, this, [this, weakSession, weakStream, reply] {
    const auto session = weakSession.lock();
    const auto stream = weakStream.lock();
    if (!session || !stream || session->cancelled || stream->dead || stream->ok) return;
    if (httpStatus(reply) != 200) return;
    stream->ok = true;
    updateStatus([](SyncClientStatus& status) {
      status.connected = true;
      status.connecting = false;
    });
    // Now that the service answers, a write checkpoint can be asked for.
    runUploads(session);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, this, [this, weakSession, weakStream, armSilence] {
    const auto session = weakSession.lock();
    const auto stream = weakStream.lock();
    if (!session || !stream || session->cancelled || stream->dead) return;
    armSilence();
    readStream(session, stream);
  });
  QObject::connect(reply, &QNetworkReply::finished, this, [this, weakSession, weakStream, reply] {
    const auto session = weakSession.lock();
    const auto stream = weakStream.lock();
    if (!session || !stream || session->cancelled || stream->dead) return;
    readStream(session, stream);
    const std::optional<int> status = httpStatus(reply);
    stream->ended = true;
    if (status && *status != 200) {
      stream->endError = serviceError(*status);
      // A refused token is fetched anew.
      if (*status == 401) session->credentials.reset();
    } else if (reply->error() != QNetworkReply::NoError) {
      stream->endError = networkError();
    }
    processLines(session, stream);
  });
}

void SyncClient::readStream(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream) {
  if (!stream->reply) return;
  const QByteArray bytes = stream->reply->readAll();
  if (!stream->ok || bytes.isEmpty()) return;
  stream->splitter.append(bytes);
  try {
    while (std::optional<QByteArray> line = stream->splitter.next()) {
      const qsizetype size = line->size();
      stream->lines.push_back(Stream::Pending{QtConcurrent::run(&readSyncLine, std::move(*line)), size});
    }
  } catch (...) {
    ++session->streamFailures;
    endStream(session, stream, std::current_exception(),
              pauseAfter(session->streamFailures, Millis(1000), kLongestPause));
    return;
  }
  processLines(session, stream);
}

QCoro::Task<> SyncClient::processLines(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream) {
  if (stream->processing) co_return;
  stream->processing = true;
  std::exception_ptr failure;
  try {
    while (!session->cancelled && !stream->dead) {
      if (stream->applyHeld) {
        stream->applyHeld = false;
        if (stream->held) {
          auto applying = completeCheckpoint(session, stream, false);
          co_await applying;
        }
        continue;
      }
      if (stream->next < stream->lines.size()) {
        // The batch is read before its write transaction begins, so that the
        // write lock is never held while lines are read. It ends after the
        // first line that is not a bucket's operations, as staging does.
        auto batch = std::make_shared<std::vector<ReadLine>>();
        qsizetype bytes = 0;
        for (std::size_t i = stream->next;
             i < stream->lines.size() && batch->size() < kBatchLines && bytes < kBatchBytes; ++i) {
          // Awaited as a future without a result, which would be copied; more
          // lines may arrive meanwhile, so the line is looked up again after.
          const QFuture<void> done(stream->lines[i].read);
          co_await done;
          if (session->cancelled || stream->dead) break;
          batch->push_back(stream->lines[i].read.takeResult());
          bytes += stream->lines[i].bytes;
          const ReadLine& read = batch->back();
          if (read.error || !std::holds_alternative<BucketData>(*read.line)) break;
        }
        if (session->cancelled || stream->dead) break;
        auto staged = std::make_shared<StagedLines>();
        std::function<void(SqlConnection&)> work = [batch, staged](SqlConnection& connection) {
          *staged = stageLines(connection, *batch);
        };
        auto staging = writeOnConnection(*session->db, work);
        co_await staging;
        if (session->cancelled || stream->dead) break;
        stream->next += staged->consumed;
        if (stream->next == stream->lines.size()) {
          stream->lines.clear();
          stream->next = 0;
        }
        if (staged->stop) {
          auto handling = handleLine(session, stream, std::move(*staged->stop));
          co_await handling;
        }
        continue;
      }
      if (stream->ended) {
        // A stream that stops in the middle of a checkpoint was cut off.
        if (!stream->endError && _status.downloading) stream->endError = networkError();
        const bool failed = static_cast<bool>(stream->endError);
        if (failed) ++session->streamFailures;
        endStream(session, stream, stream->endError,
                  failed ? pauseAfter(session->streamFailures, Millis(1000), kLongestPause) : Millis(1000));
      }
      break;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  stream->processing = false;
  if (failure && !session->cancelled && !stream->dead) {
    ++session->streamFailures;
    endStream(session, stream, failure, pauseAfter(session->streamFailures, Millis(1000), kLongestPause));
  }
}

QCoro::Task<> SyncClient::handleLine(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream, SyncLine line) {
  if (auto* checkpoint = std::get_if<Checkpoint>(&line)) {
    stream->target = std::move(*checkpoint);
    stream->held.reset();
    updateStatus([](SyncClientStatus& status) { status.downloading = true; });
  } else if (auto* diff = std::get_if<CheckpointDiff>(&line)) {
    if (!stream->target) throw SyncProtocolError("a checkpoint diff came before any checkpoint");
    stream->target = withDiff(*stream->target, *diff);
    stream->held.reset();
    updateStatus([](SyncClientStatus& status) { status.downloading = true; });
  } else if (std::holds_alternative<CheckpointComplete>(line)) {
    if (!stream->target) throw SyncProtocolError("a checkpoint ended before any checkpoint began");
    auto completing = completeCheckpoint(session, stream, true);
    co_await completing;
  } else if (auto* expiry = std::get_if<TokenExpiresIn>(&line)) {
    if (expiry->seconds <= 0) {
      // The token has run out: a fresh one, and the stream opened again at once.
      session->credentials.reset();
      endStream(session, stream, nullptr, Millis(0));
    }
  }
}

QCoro::Task<> SyncClient::completeCheckpoint(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream,
                                             bool checkSums) {
  const Checkpoint checkpoint = checkSums ? *stream->target : *stream->held;
  const bool awaiting = session->awaitingWriteCheckpoint;
  const Instant now = tillNow();
  const QString syncedAt = isoNow(now);
  struct Outcome {
    QStringList mismatched;
    ApplyOutcome applied = ApplyOutcome::heldForUploads;
  };
  auto outcome = std::make_shared<Outcome>();
  const SyncSchema& schema = session->db->schema();
  std::function<void(SqlConnection&)> work = [outcome, checkpoint, awaiting, syncedAt, checkSums,
                                              &schema](SqlConnection& connection) {
    if (checkSums) {
      outcome->mismatched = mismatchedBuckets(readBuckets(connection), checkpoint);
      if (!outcome->mismatched.isEmpty()) {
        resetBuckets(connection, outcome->mismatched);
        return;
      }
    }
    outcome->applied = applyCheckpoint(connection, schema, checkpoint, awaiting, syncedAt);
  };
  auto applying = writeOnConnection(*session->db, work);
  co_await applying;
  if (session->cancelled || stream->dead) co_return;

  if (!outcome->mismatched.isEmpty()) {
    throw SyncProtocolError("the checksum of " + outcome->mismatched.join(QStringLiteral(", ")).toStdString() +
                            " did not match; it downloads again");
  }
  session->streamFailures = 0;
  if (outcome->applied == ApplyOutcome::heldForUploads) {
    stream->held = checkpoint;
    updateStatus([](SyncClientStatus& status) {
      status.downloading = false;
      status.downloadError = nullptr;
    });
    co_return;
  }
  stream->held.reset();
  updateStatus([now](SyncClientStatus& status) {
    status.downloading = false;
    status.downloadError = nullptr;
    status.hasSynced = true;
    status.lastSyncedAt = now;
  });
}

void SyncClient::endStream(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream,
                           std::exception_ptr error, Millis delay) {
  if (stream->dead) return;
  stream->dead = true;
  if (stream->silence) clockSeam().cancel(stream->silence);
  stream->silence = 0;
  if (stream->reply) {
    stream->reply->disconnect(this);
    stream->reply->abort();
    stream->reply->deleteLater();
  }
  if (session->stream == stream) session->stream.reset();
  updateStatus([&error](SyncClientStatus& status) {
    status.connected = false;
    status.connecting = false;
    status.downloading = false;
    if (error) status.downloadError = error;
  });
  scheduleReconnect(session, delay);
}

void SyncClient::scheduleReconnect(const std::shared_ptr<Session>& session, std::optional<Millis> delay) {
  if (session->cancelled || session != _session) return;
  const Millis pause = delay.value_or(pauseAfter(session->streamFailures, Millis(1000), kLongestPause));
  if (pause.count() > 0) {
    _reconnectTimer->start(pause);
    return;
  }
  _reconnectTimer->stop();
  QMetaObject::invokeMethod(
      this,
      [this, weak = std::weak_ptr<Session>(session)] {
        const auto session = weak.lock();
        if (session && session == _session && !session->cancelled) openStream(session);
      },
      Qt::QueuedConnection);
}

// ---- uploads

void SyncClient::onTablesChanged(const QSet<QString>& tables) {
  if (!tables.contains(QStringLiteral("ps_crud")) || !_session || _session->cancelled) return;
  // Something was queued or sent: whatever the service sends next may not
  // hold it yet.
  _session->awaitingWriteCheckpoint = true;
  ++_session->queueChanges;
  runUploads(_session);
}

QCoro::Task<> SyncClient::runUploads(std::shared_ptr<Session> session) {
  if (session->uploadRunning) {
    session->uploadAgain = true;
    co_return;
  }
  session->uploadRunning = true;
  do {
    session->uploadAgain = false;
    bool stalled = false;
    std::exception_ptr failure;
    try {
      while (!session->cancelled) {
        const std::optional<CrudTransaction> next = co_await session->db->nextCrudTransaction();
        if (session->cancelled || !next) break;
        session->awaitingWriteCheckpoint = true;
        updateStatus([](SyncClientStatus& status) { status.uploading = true; });
        auto uploading = session->connector->uploadData(*session->db);
        co_await uploading;
        if (session->cancelled) break;
        const std::optional<CrudTransaction> after = co_await session->db->nextCrudTransaction();
        if (after && after->transactionId == next->transactionId) {
          // Nothing went (no credential to send with): try again later.
          stalled = true;
          break;
        }
        session->uploadFailures = 0;
        updateStatus([](SyncClientStatus& status) { status.uploadError = nullptr; });
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (session->cancelled) break;
    updateStatus([&failure](SyncClientStatus& status) {
      status.uploading = false;
      if (failure) status.uploadError = failure;
    });
    if (failure || stalled) {
      ++session->uploadFailures;
      scheduleUploadRetry(session);
      break;
    }
    if (!session->awaitingWriteCheckpoint || !session->credentials || !session->stream) continue;
    const quint64 changes = session->queueChanges;
    std::optional<std::int64_t> writeCheckpoint;
    try {
      writeCheckpoint = co_await fetchWriteCheckpoint(session);
    } catch (...) {
      failure = std::current_exception();
    }
    if (session->cancelled) break;
    if (failure) {
      ++session->uploadFailures;
      scheduleUploadRetry(session);
      break;
    }
    std::function<void(SqlConnection&)> work = [value = *writeCheckpoint](SqlConnection& connection) {
      ensureBucketTables(connection);
      storeWriteCheckpoint(connection, value);
    };
    auto storing = failureOfWrite(*session->db, work);
    failure = (co_await storing).failure;
    if (session->cancelled) break;
    if (failure) {
      ++session->uploadFailures;
      scheduleUploadRetry(session);
      break;
    }
    // Writes queued meanwhile need a later write checkpoint.
    if (session->queueChanges == changes) session->awaitingWriteCheckpoint = false;
    if (const std::shared_ptr<Stream> stream = session->stream; stream && stream->held) {
      stream->applyHeld = true;
      processLines(session, stream);
    }
  } while (session->uploadAgain && !session->cancelled);
  session->uploadRunning = false;
}

void SyncClient::scheduleUploadRetry(const std::shared_ptr<Session>& session) {
  if (session->cancelled || session != _session) return;
  _uploadTimer->start(pauseAfter(session->uploadFailures, Millis(2000), kLongestUploadPause));
}

QCoro::Task<std::int64_t> SyncClient::fetchWriteCheckpoint(std::shared_ptr<Session> session) {
  const SyncCredentials credentials = *session->credentials;
  QUrl url = serviceUrl(credentials.endpoint, QStringLiteral("/write-checkpoint2.json"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("client_id"), session->clientId);
  url.setQuery(query);
  QNetworkReply* reply = _network.get(serviceRequest(url, credentials));
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply,
                                                                       [](QNetworkReply* r) { r->deleteLater(); });
  const Clock::TimerId limit = clockSeam().schedule(kRequestTimeout, [guard = QPointer<QNetworkReply>(reply)] {
    if (guard) guard->abort();
  });
  co_await reply;
  clockSeam().cancel(limit);
  const std::optional<int> status = httpStatus(reply);
  if (!status) std::rethrow_exception(networkError());
  if (*status != 200) std::rethrow_exception(serviceError(*status));
  const QByteArray body = reply->readAll();
  const Json answer = Json::parse(body.constBegin(), body.constEnd(), nullptr, false);
  const Json* holder = &answer;
  if (answer.is_object() && answer.contains("data") && answer["data"].is_object()) holder = &answer["data"];
  if (holder->is_object()) {
    const auto found = holder->find("write_checkpoint");
    if (found != holder->end()) {
      if (found->is_number_integer()) co_return found->get<std::int64_t>();
      if (found->is_string()) {
        bool ok = false;
        const qint64 value = QString::fromStdString(found->get<std::string>()).toLongLong(&ok);
        if (ok) co_return value;
      }
    }
  }
  throw SyncProtocolError("the write checkpoint answer was not understood");
}
