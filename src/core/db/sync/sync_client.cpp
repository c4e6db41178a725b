// The host around the client core: the download stream, the core's
// instructions, uploads, write checkpoints and reconnects.
#include "core/db/sync/sync_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QUrlQuery>

#include <algorithm>
#include <deque>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <vector>

#include <qcoro/qcoronetworkreply.h>
#include <nlohmann/json.hpp>

#include "core/db/sync/sql_connection.h"
#include "core/db/sync/sync_stream_reader.h"
#include "keelson/api/api_exception.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr Millis kFirstUploadPause{2000};
constexpr Millis kLongestUploadPause{60'000};

// Lines handed to the core in one write transaction: enough to keep a first
// download quick, few enough that a sale never waits long behind one.
constexpr std::size_t kBatchLines = 200;
constexpr qsizetype kBatchBytes = 4 * 1024 * 1024;

// A line this long leaves its copies (the reader's, SQLite's, the core's)
// freed but held by the C library's allocator, which would keep the till that
// much larger for good; they are handed back once the line is stored.
constexpr qsizetype kLargeLine = 1 << 20;

void releaseFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// The write target the core keeps while queued writes wait for a write
// checkpoint of the service.
constexpr std::int64_t kPendingTarget = 9223372036854775807LL;

// `first`, twice that, four times, … after the failures in a row, at most `longest`.
Millis pauseAfter(int failures, Millis first, Millis longest) {
  Millis pause = first;
  for (int i = 1; i < failures && pause < longest; ++i) pause *= 2;
  return std::min(pause, longest);
}

bool isRefusedLine(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const SyncLineTooLong&) {
    return true;
  } catch (...) {
  }
  return false;
}

QUrl serviceUrl(const QUrl& endpoint, const QString& path) {
  QUrl url = endpoint;
  QString base = url.path();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  url.setPath(base + path);
  url.setQuery(QString());
  return url;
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

// Calls one of the core's functions inside a write transaction (the core
// works only inside one) and gives its text answer.
QCoro::Task<QString> callCore(SyncDatabase& db, QString sql, QVariantList params) {
  auto job = [&sql, &params](WriteContext& tx) -> QCoro::Task<QString> {
    const SqlRow row = co_await tx.get(sql, params);
    co_return row.text(u"r").value_or(QString());
  };
  auto running = db.writeTransaction(job);
  co_return co_await running;
}

// Whether the core's answer asks nothing of the host but notes and status,
// so it may take the next line at once.
bool onlyNotes(const std::string& answer) {
  const Json instructions = Json::parse(answer, nullptr, false);
  if (!instructions.is_array()) return false;
  return std::all_of(instructions.begin(), instructions.end(), [](const Json& instruction) {
    return instruction.is_object() && (instruction.contains("LogLine") || instruction.contains("UpdateSyncStatus"));
  });
}

std::optional<Instant> instantOfMicros(const Json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  return Instant(std::chrono::microseconds(value.get<std::int64_t>()));
}

// Ends the core's sync iteration; nothing waits for the answer. Write
// transactions run in the order asked for, so the next "start" comes after it.
void stopCoreIteration(std::shared_ptr<SyncDatabase> db) {
  if (db->isClosed()) return;
  [](std::shared_ptr<SyncDatabase> db) -> QCoro::Task<> {
    try {
      auto stopping = callCore(*db, QStringLiteral("SELECT powersync_control('stop', NULL) AS r"), {});
      co_await stopping;
    } catch (...) {
    }
  }(std::move(db));
}

}  // namespace

// One connection to the service, from `connectWith` to the disconnect.
struct SyncClient::Session {
  std::shared_ptr<SyncConnector> connector;
  std::shared_ptr<SyncDatabase> db;
  bool cancelled = false;
  // A sync iteration of the core is under way (from "start" to its close).
  bool iterating = false;
  bool starting = false;
  std::optional<SyncCredentials> credentials;
  bool prefetching = false;
  std::shared_ptr<Stream> stream;
  // Iterations in a row that ended before a steady stream.
  int failures = 0;
  // Iterations in a row that ended on a line refused for its size.
  int refusals = 0;
  // The one restart without a pause since the last steady stream (after a
  // renewed token) has been used.
  bool quickRestartUsed = false;
  // The core asked for new credentials because the token ran out.
  bool tokenExpired = false;
  // A large line was taken since the last checkpoint was applied.
  bool largeLineTaken = false;
  int uploadFailures = 0;
  bool uploadRunning = false;
  bool uploadAgain = false;
};

// One download stream of a session.
struct SyncClient::Stream {
  QPointer<SyncStreamReader> reader;
  // Whole lines read but not yet taken by the core.
  std::deque<QByteArray> lines;
  bool ok = false;  // the service answered 200
  bool closed = false;
  bool feeding = false;
  bool feedAgain = false;
  Clock::TimerId silence = 0;
  std::chrono::steady_clock::time_point openedAt;
};

SyncClient::SyncClient(std::shared_ptr<SyncDatabase> db, QObject* parent)
    : SyncStatusStream(parent),
      _db(std::move(db)),
      _reconnectTimer(new SeamTimer(this)),
      _uploadTimer(new SeamTimer(this)) {
  _reconnectTimer->setSingleShot(true);
  _uploadTimer->setSingleShot(true);
  QObject::connect(_reconnectTimer, &SeamTimer::timeout, this, [this] {
    if (_session && !_session->cancelled) startIteration(_session);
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
  if (_status.downloading) _db->holdCheckpoints(false);
}

template <typename Change>
void SyncClient::updateStatus(Change change) {
  SyncClientStatus next = _status;
  change(next);
  if (next == _status) return;
  // The log of a download is copied back once it is applied.
  if (next.downloading != _status.downloading) _db->holdCheckpoints(next.downloading);
  _status = std::move(next);
  Q_EMIT statusChanged(_status);
}

QCoro::Task<> SyncClient::ready() { co_await loadSavedState(); }

QCoro::Task<> SyncClient::loadSavedState() {
  const std::shared_ptr<bool> alive = _alive;
  const std::shared_ptr<SyncDatabase> db = _db;
  QString saved;
  try {
    auto reading = callCore(*db, QStringLiteral("SELECT powersync_offline_sync_status() AS r"), {});
    saved = co_await reading;
  } catch (...) {
    co_return;
  }
  if (!*alive) co_return;
  applyCoreStatus(saved.toStdString());
}

void SyncClient::applyCoreStatus(const std::string& statusJson) {
  const Json status = Json::parse(statusJson, nullptr, false);
  if (!status.is_object()) return;
  // The state of a whole checkpoint is kept under the lowest priority there
  // is; a partial checkpoint of the high-priority buckets does not count as
  // synced.
  bool hasSynced = false;
  std::optional<Instant> lastSyncedAt;
  if (const auto found = status.find("priority_status"); found != status.end() && found->is_array()) {
    std::int64_t lowest = -1;
    for (const Json& entry : *found) {
      if (!entry.is_object() || !entry.value("priority", Json()).is_number_integer()) continue;
      const std::int64_t priority = entry["priority"].get<std::int64_t>();
      if (priority < lowest) continue;
      lowest = priority;
      hasSynced = entry.value("has_synced", Json()).is_boolean() && entry["has_synced"].get<bool>();
      lastSyncedAt = instantOfMicros(entry.value("last_synced_at", Json()));
    }
    if (lowest != 2147483647) {
      hasSynced = false;
      lastSyncedAt.reset();
    }
  }
  const bool live = _session && !_session->cancelled;
  updateStatus([&](SyncClientStatus& next) {
    if (live) {
      next.connected = status.value("connected", false);
      next.connecting = status.value("connecting", false);
      const auto downloading = status.find("downloading");
      next.downloading = downloading != status.end() && !downloading->is_null();
    }
    next.hasSynced = hasSynced;
    if (hasSynced) next.lastSyncedAt = lastSyncedAt;
  });
}

void SyncClient::connectWith(std::shared_ptr<SyncConnector> connector) {
  disconnectFromService();
  auto session = std::make_shared<Session>();
  session->connector = std::move(connector);
  session->db = _db;
  _session = session;
  startIteration(session);
  runUploads(session);
}

void SyncClient::disconnectFromService() {
  _reconnectTimer->stop();
  _uploadTimer->stop();
  if (const std::shared_ptr<Session> session = std::exchange(_session, nullptr)) {
    session->cancelled = true;
    closeStream(session);
    if (session->iterating) stopCoreIteration(session->db);
    session->iterating = false;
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
  const std::shared_ptr<bool> alive = _alive;
  const std::shared_ptr<SyncDatabase> db = _db;
  // The core forgets its iteration first: it refuses to clear under one.
  auto stopping = callCore(*db, QStringLiteral("SELECT powersync_control('stop', NULL) AS r"), {});
  co_await stopping;
  auto clearing = callCore(*db, QStringLiteral("SELECT powersync_clear(0) AS r"), {});
  co_await clearing;
  if (!*alive) co_return;
  updateStatus([](SyncClientStatus& status) {
    status.hasSynced = false;
    status.lastSyncedAt.reset();
    status.downloadError = nullptr;
    status.uploadError = nullptr;
  });
}

// ---- one sync iteration of the core

QCoro::Task<> SyncClient::startIteration(std::shared_ptr<Session> session) {
  if (session->cancelled || session->iterating || session->starting) co_return;
  session->starting = true;
  updateStatus([](SyncClientStatus& status) {
    status.connecting = true;
    status.retryAfterRefusedLine.reset();
  });

  std::exception_ptr failure;
  if (!session->credentials || session->credentials->expiresAt <= clockSeam().pcNow()) {
    session->credentials.reset();
    std::optional<SyncCredentials> credentials;
    try {
      credentials = co_await session->connector->fetchCredentials();
    } catch (...) {
      failure = std::current_exception();
    }
    if (session->cancelled) co_return;
    if (!failure && credentials && !isAllowedSyncEndpoint(credentials->endpoint)) {
      failure = std::make_exception_ptr(std::invalid_argument("the sync service's address is not an https address"));
    }
    if (!failure) session->credentials = credentials;
  }
  if (failure || !session->credentials) {
    session->starting = false;
    ++session->failures;
    updateStatus([&failure](SyncClientStatus& status) {
      status.connecting = false;
      if (failure) status.downloadError = failure;
    });
    scheduleRestart(session, pauseAfter(session->failures, kShortestPause, kLongestPause));
    co_return;
  }
  session->tokenExpired = false;
  session->iterating = true;
  session->starting = false;

  // The core asks for the stream with the buckets it holds; there are no
  // client parameters for the sync rules.
  const Json options{{"parameters", Json::object()}, {"include_defaults", true}};
  try {
    auto starting = control(session, QStringLiteral("start"), QString::fromStdString(options.dump()));
    co_await starting;
  } catch (...) {
    failIteration(session, std::current_exception());
  }
}

QCoro::Task<> SyncClient::control(std::shared_ptr<Session> session, QString op, QVariant payload) {
  auto answering = callCore(*session->db, QStringLiteral("SELECT powersync_control(?, ?) AS r"),
                            {std::move(op), std::move(payload)});
  const QString answer = co_await answering;
  if (session->cancelled) co_return;
  auto handling = handleInstructions(session, answer.toStdString());
  co_await handling;
}

QCoro::Task<> SyncClient::handleInstructions(std::shared_ptr<Session> session, std::string instructions) {
  const Json all = Json::parse(instructions, nullptr, false);
  if (!all.is_array()) co_return;
  for (const Json& instruction : all) {
    if (session->cancelled || !instruction.is_object() || instruction.empty()) break;
    const std::string& kind = instruction.begin().key();
    const Json& body = instruction.begin().value();
    if (kind == "LogLine") {
      const QString line = QString::fromStdString(body.value("line", std::string()));
      const bool warning = body.value("severity", std::string()) == "WARNING";
      session->db->logNote(warning ? SyncLogRecord::kWarning : SyncLogRecord::kInfo, line);
      // A checkpoint whose checksums did not agree: the core drops those
      // buckets and closes the stream; they download again.
      if (warning && line.startsWith(QLatin1String("Could not apply"))) {
        const auto error = std::make_exception_ptr(std::runtime_error(line.toStdString()));
        updateStatus([&error](SyncClientStatus& status) { status.downloadError = error; });
      }
    } else if (kind == "UpdateSyncStatus") {
      if (body.contains("status")) applyCoreStatus(body["status"].dump());
    } else if (kind == "EstablishSyncStream") {
      openStream(session, body.value("request", Json::object()).dump());
    } else if (kind == "FetchCredentials") {
      auto fetching = fetchCredentials(session, body.value("did_expire", false));
      co_await fetching;
    } else if (kind == "CloseSyncStream") {
      endIteration(session, body.value("hide_disconnect", false));
    } else if (kind == "DidCompleteSync") {
      // Applying a large row copied it again.
      if (std::exchange(session->largeLineTaken, false)) releaseFreedMemory();
      updateStatus([](SyncClientStatus& status) { status.downloadError = nullptr; });
    }
  }
}

QCoro::Task<> SyncClient::fetchCredentials(std::shared_ptr<Session> session, bool expired) {
  if (expired) {
    // The stream closes next; the restart fetches a new token.
    session->credentials.reset();
    session->tokenExpired = true;
    co_return;
  }
  // Ahead of expiry: a new token while the stream goes on, then the core
  // restarts the stream with it.
  if (session->prefetching) co_return;
  session->prefetching = true;
  std::optional<SyncCredentials> credentials;
  try {
    credentials = co_await session->connector->fetchCredentials();
  } catch (...) {
  }
  session->prefetching = false;
  if (session->cancelled || !credentials || !isAllowedSyncEndpoint(credentials->endpoint)) co_return;
  session->credentials = credentials;
  if (!session->iterating) co_return;
  try {
    auto telling = control(session, QStringLiteral("refreshed_token"), QVariant());
    co_await telling;
  } catch (...) {
    failIteration(session, std::current_exception());
  }
}

void SyncClient::openStream(const std::shared_ptr<Session>& session, std::string request) {
  closeStream(session);
  if (!session->credentials) return;
  Json body = Json::parse(request, nullptr, false);
  if (!body.is_object()) body = Json::object();
  // The stream is read as newline-delimited JSON text (asked for by the
  // Accept header below), so not as BSON.
  body["binary_data"] = false;
  if (!body.contains("parameters") || body["parameters"].is_null()) body["parameters"] = Json::object();
  if (!body.contains("app_metadata") || body["app_metadata"].is_null()) body["app_metadata"] = Json::object();

  auto stream = std::make_shared<Stream>();
  stream->openedAt = clockSeam().steadyNow();
  const SyncCredentials& credentials = *session->credentials;
  stream->reader = new SyncStreamReader(this);
  session->stream = stream;
  watchStream(session, stream);
  stream->reader->post(serviceUrl(credentials.endpoint, QStringLiteral("/sync/stream")),
                       {{"Authorization", "Token " + credentials.token.toUtf8()},
                        {"Content-Type", "application/json"},
                        {"Accept", "application/x-ndjson"}},
                       QByteArray::fromStdString(body.dump()));
}

void SyncClient::armSilence(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream) {
  if (stream->closed) return;
  if (stream->silence) clockSeam().cancel(stream->silence);
  stream->silence = clockSeam().schedule(
      kSilenceLimit, [this, weakSession = std::weak_ptr<Session>(session), weakStream = std::weak_ptr<Stream>(stream)] {
        const auto session = weakSession.lock();
        const auto stream = weakStream.lock();
        if (!session || !stream || session->cancelled || stream->closed) return;
        stream->silence = 0;
        // While the core is busy the socket is not read and its bytes show
        // nothing: only time spent listening counts as silence.
        if (stream->feeding) {
          armSilence(session, stream);
          return;
        }
        failIteration(session, networkError());
      });
}

void SyncClient::watchStream(const std::shared_ptr<Session>& session, const std::shared_ptr<Stream>& stream) {
  SyncStreamReader* reader = stream->reader;
  const std::weak_ptr<Session> weakSession = session;
  const std::weak_ptr<Stream> weakStream = stream;
  armSilence(session, stream);
  QObject::connect(reader, &SyncStreamReader::headReceived, this, [this, weakSession, weakStream, reader] {
    const auto session = weakSession.lock();
    const auto stream = weakStream.lock();
    if (!session || !stream || session->cancelled || stream->closed || stream->ok) return;
    if (reader->status() != 200) return;
    stream->ok = true;
    [](SyncClient* self, std::shared_ptr<Session> session) -> QCoro::Task<> {
      try {
        auto telling = self->control(session, QStringLiteral("connection"), QStringLiteral("established"));
        co_await telling;
      } catch (...) {
      }
    }(this, session);
    // Now that the service answers, a write checkpoint can be asked for.
    runUploads(session);
  });
  QObject::connect(reader, &SyncStreamReader::readyRead, this, [this, weakSession, weakStream] {
    const auto session = weakSession.lock();
    const auto stream = weakStream.lock();
    if (!session || !stream || session->cancelled || stream->closed) return;
    armSilence(session, stream);
    feedLines(session, stream);
  });
  QObject::connect(reader, &SyncStreamReader::finished, this, [this, weakSession, weakStream] {
    const auto session = weakSession.lock();
    const auto stream = weakStream.lock();
    if (!session || !stream || session->cancelled || stream->closed) return;
    feedLines(session, stream);
  });
}

QCoro::Task<> SyncClient::feedLines(std::shared_ptr<Session> session, std::shared_ptr<Stream> stream) {
  if (stream->feeding) {
    stream->feedAgain = true;
    co_return;
  }
  stream->feeding = true;
  const auto live = [&] { return !session->cancelled && session->stream == stream && !stream->closed; };
  // The next whole line, read off the socket only as far as needed: while
  // the core is behind, the socket is not read and the service waits.
  const auto nextLine = [&]() -> std::optional<QByteArray> {
    if (!stream->lines.empty()) {
      QByteArray line = std::move(stream->lines.front());
      stream->lines.pop_front();
      return line;
    }
    if (!stream->reader) return std::nullopt;
    return stream->reader->nextLine();
  };
  std::exception_ptr failure;
  try {
    do {
      stream->feedAgain = false;
      while (live() && stream->ok) {
        auto batch = std::make_shared<std::vector<QByteArray>>();
        qsizetype bytes = 0;
        bool large = false;
        while (batch->size() < kBatchLines && bytes < kBatchBytes) {
          std::optional<QByteArray> line = nextLine();
          if (!line) break;
          if (line->trimmed().isEmpty()) continue;
          bytes += line->size();
          large = large || line->size() >= kLargeLine;
          batch->push_back(std::move(*line));
        }
        if (batch->empty()) break;
        auto answers = std::make_shared<std::vector<std::string>>();
        std::function<void(SqlConnection&)> work = [batch, answers](SqlConnection& connection) {
          for (const QByteArray& line : *batch) {
            // Bound as bytes and made text by SQLite: a long line is not
            // copied through UTF-16 on its way to the core.
            const auto row = connection.queryOptional(
                QStringLiteral("SELECT powersync_control('line_text', CAST(? AS TEXT)) AS r"), {line});
            answers->push_back(row ? row->text(u"r").value_or(QString()).toStdString() : std::string("[]"));
            // The host acts before the core takes another line.
            if (!onlyNotes(answers->back())) break;
          }
        };
        auto job = [&work](WriteContext& tx) -> QCoro::Task<> {
          auto running = tx.runOnConnection(work);
          co_await running;
        };
        auto feeding = session->db->writeTransaction(job);
        co_await feeding;
        // The core took lines: the stream is alive even while the socket is
        // held back and reads nothing.
        if (live()) armSilence(session, stream);
        // Lines the core did not take yet go back in front.
        for (std::size_t i = batch->size(); i > answers->size(); --i) stream->lines.push_front((*batch)[i - 1]);
        if (large) {
          session->largeLineTaken = true;
          batch->clear();
          releaseFreedMemory();
        }
        for (const std::string& answer : *answers) {
          if (!live()) break;
          auto handling = handleInstructions(session, answer);
          co_await handling;
        }
      }
    } while (live() && stream->feedAgain);
  } catch (const SyncLineTooLong& tooLong) {
    // Refused again on every reconnect until the row changes: said where
    // support reads it, while the rest of the till goes on.
    session->db->logNote(SyncLogRecord::kWarning, QString::fromUtf8(tooLong.what()));
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  stream->feeding = false;
  if (!live()) co_return;
  if (failure) {
    failIteration(session, failure);
    co_return;
  }
  SyncStreamReader* reader = stream->reader;
  const bool unread = stream->ok && (!stream->lines.empty() || (reader && reader->hasUnread()));
  if ((reader && !reader->isFinished()) || unread) co_return;

  const std::optional<int> status = reader ? reader->status() : std::nullopt;
  if (status && *status != 200) {
    // A refused token is fetched anew.
    if (*status == 401) session->credentials.reset();
    failIteration(session, serviceError(*status));
  } else if (!reader || !reader->isComplete() || _status.downloading) {
    // A stream that stops in the middle of a checkpoint, or in the middle of
    // its own framing, was cut off.
    failIteration(session, networkError());
  } else {
    endIteration(session, false);
  }
}

void SyncClient::closeStream(const std::shared_ptr<Session>& session) {
  const std::shared_ptr<Stream> stream = std::exchange(session->stream, nullptr);
  if (!stream) return;
  stream->closed = true;
  if (stream->silence) clockSeam().cancel(stream->silence);
  stream->silence = 0;
  if (stream->reader) {
    stream->reader->disconnect(this);
    stream->reader->abort();
    stream->reader->deleteLater();
  }
}

void SyncClient::forgiveAfterSteadyStream(const std::shared_ptr<Session>& session) {
  if (!session->stream || clockSeam().steadyNow() - session->stream->openedAt < kSteadyStream) return;
  session->failures = 0;
  session->quickRestartUsed = false;
}

void SyncClient::failIteration(const std::shared_ptr<Session>& session, std::exception_ptr error) {
  if (session->cancelled) return;
  forgiveAfterSteadyStream(session);
  closeStream(session);
  // A refused line has pauses of its own: it is no sign of a failing service.
  const bool refused = isRefusedLine(error);
  session->refusals = refused ? session->refusals + 1 : 0;
  if (!refused) ++session->failures;
  const Millis pause = refused ? pauseAfter(session->refusals, kRefusedLinePause, kLongestRefusedLinePause)
                               : pauseAfter(session->failures, kShortestPause, kLongestPause);
  const std::optional<Instant> retryAt =
      refused ? std::optional<Instant>(clockSeam().pcNow() + pause) : std::nullopt;
  updateStatus([&error, &retryAt](SyncClientStatus& status) {
    status.connected = false;
    status.connecting = false;
    status.downloading = false;
    if (error) status.downloadError = error;
    status.retryAfterRefusedLine = retryAt;
  });
  if (std::exchange(session->iterating, false)) stopCoreIteration(session->db);
  scheduleRestart(session, pause);
}

void SyncClient::endIteration(const std::shared_ptr<Session>& session, bool hidden) {
  if (session->cancelled) return;
  forgiveAfterSteadyStream(session);
  closeStream(session);
  session->refusals = 0;
  // One restart at once after a renewed token; any further restarts without
  // a steady stream in between wait longer each time, so a service that
  // keeps closing the stream never has the till reconnecting in a loop.
  Millis pause{0};
  if ((hidden || session->tokenExpired) && !session->quickRestartUsed) {
    session->quickRestartUsed = true;
  } else {
    ++session->failures;
    pause = pauseAfter(session->failures, kShortestPause, kLongestPause);
  }
  if (!hidden) {
    updateStatus([](SyncClientStatus& status) {
      status.connected = false;
      status.connecting = false;
      status.downloading = false;
    });
  }
  if (std::exchange(session->iterating, false)) stopCoreIteration(session->db);
  scheduleRestart(session, pause);
}

void SyncClient::scheduleRestart(const std::shared_ptr<Session>& session, Millis pause) {
  if (session->cancelled || session != _session) return;
  if (pause.count() > 0) {
    _reconnectTimer->start(pause);
    return;
  }
  _reconnectTimer->stop();
  QMetaObject::invokeMethod(
      this,
      [this, weak = std::weak_ptr<Session>(session)] {
        const auto session = weak.lock();
        if (session && session == _session && !session->cancelled) startIteration(session);
      },
      Qt::QueuedConnection);
}

// ---- uploads

void SyncClient::onTablesChanged(const QSet<QString>& tables) {
  if (!tables.contains(QStringLiteral("ps_crud")) || !_session || _session->cancelled) return;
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
        updateStatus([](SyncClientStatus& status) { status.uploading = true; });
        auto uploading = session->connector->uploadData(*session->db);
        co_await uploading;
        if (session->cancelled) break;
        const std::optional<CrudTransaction> after = co_await session->db->nextCrudTransaction();
        if (session->cancelled) break;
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
    try {
      auto settling = settleWriteCheckpoint(session);
      co_await settling;
    } catch (...) {
      failure = std::current_exception();
    }
    if (session->cancelled) break;
    if (failure) {
      ++session->uploadFailures;
      scheduleUploadRetry(session);
      break;
    }
  } while (session->uploadAgain && !session->cancelled);
  session->uploadRunning = false;
}

// After the queue is empty: the core holds every checkpoint back until one
// carries a write checkpoint of the service at or above the one asked for
// now, so the till's own writes are never shown overwritten by older state.
QCoro::Task<> SyncClient::settleWriteCheckpoint(std::shared_ptr<Session> session) {
  if (!session->credentials || !session->stream || !session->stream->ok) co_return;
  auto probing = callCore(*session->db,
                          QStringLiteral("SELECT CAST(powersync_control('target_checkpoint_request_id', NULL) AS TEXT) "
                                         "AS r"),
                          {});
  const QString target = co_await probing;
  if (session->cancelled || target != QString::number(kPendingTarget)) co_return;
  const SqlRow before = co_await session->db->get(
      QStringLiteral("SELECT ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'), 0) AS seq"));
  if (session->cancelled) co_return;
  auto asking = fetchWriteCheckpoint(session);
  const std::int64_t writeCheckpoint = co_await asking;
  if (session->cancelled) co_return;
  const qint64 seqBefore = before.integer(u"seq").value_or(0);
  auto storing = [&seqBefore, &writeCheckpoint](WriteContext& tx) -> QCoro::Task<bool> {
    // Writes queued meanwhile wait for a later write checkpoint.
    const QString queued = QStringLiteral("SELECT 1 FROM ps_crud LIMIT 1");
    const std::optional<SqlRow> waiting = co_await tx.getOptional(queued);
    if (waiting) co_return false;
    const QString sequence =
        QStringLiteral("SELECT ifnull((SELECT seq FROM sqlite_sequence WHERE name = 'ps_crud'), 0) AS seq");
    const SqlRow seq = co_await tx.get(sequence);
    if (seq.integer(u"seq").value_or(0) != seqBefore) co_return false;
    const QString setting = QStringLiteral("SELECT powersync_control('target_checkpoint_request_id', ?) AS r");
    QVariantList values;
    values << QVariant::fromValue<qint64>(writeCheckpoint);
    co_await tx.get(setting, values);
    co_return true;
  };
  auto writing = session->db->writeTransaction(storing);
  const bool stored = co_await writing;
  if (!stored || session->cancelled || !session->iterating) co_return;
  auto telling = control(session, QStringLiteral("completed_upload"), QVariant());
  co_await telling;
}

void SyncClient::scheduleUploadRetry(const std::shared_ptr<Session>& session) {
  if (session->cancelled || session != _session) return;
  _uploadTimer->start(pauseAfter(session->uploadFailures, kFirstUploadPause, kLongestUploadPause));
}

QCoro::Task<std::int64_t> SyncClient::fetchWriteCheckpoint(std::shared_ptr<Session> session) {
  const SyncCredentials credentials = *session->credentials;
  const SqlRow clientRow =
      co_await session->db->get(QStringLiteral("SELECT value AS id FROM ps_kv WHERE key = 'client_id'"));
  // The client may have gone meanwhile (a disconnect cancels the session).
  if (session->cancelled) throw std::runtime_error("disconnected");
  QUrl url = serviceUrl(credentials.endpoint, QStringLiteral("/write-checkpoint2.json"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("client_id"), clientRow.text(u"id").value_or(QString()));
  url.setQuery(query);
  QNetworkReply* reply = _network.get(serviceRequest(url, credentials));
  const QPointer<QNetworkReply> guard(reply);
  // The reply goes with the client's network manager when the client goes first.
  const auto release = qScopeGuard([&guard] {
    if (guard) guard->deleteLater();
  });
  const Clock::TimerId limit = clockSeam().schedule(kRequestTimeout, [guard] {
    if (guard) guard->abort();
  });
  co_await reply;
  clockSeam().cancel(limit);
  if (!guard || session->cancelled) throw std::runtime_error("disconnected");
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
  throw std::runtime_error("the write checkpoint answer was not understood");
}
