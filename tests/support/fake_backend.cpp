/*
 * Answers HTTP requests from a table of routes keyed by method and path. A test sets routes up
 * through on() and the chained FakeRoute setters; handle() then turns each raw request into a
 * FakeRequest, records it, finds its route and answers, delays, holds or closes as the route says.
 * Delayed answers go through the clock seam, so under a fake clock they are sent only when the
 * test advances time.
 */
#include "support/fake_backend.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

namespace {

const QString kBasePath = QStringLiteral("/api/v1");

}  // namespace

nlohmann::ordered_json envelopeOk(nlohmann::ordered_json data) {
  nlohmann::ordered_json body;
  body["success"] = true;
  body["data"] = std::move(data);
  return body;
}

// Details and meta are left out altogether when not given, rather than sent as null.
nlohmann::ordered_json envelopeError(const QString& code, const QString& message,
                                     std::optional<nlohmann::ordered_json> details, std::optional<QString> requestId) {
  nlohmann::ordered_json error;
  error["code"] = code.toStdString();
  error["message"] = message.toStdString();
  if (details) error["details"] = *details;
  nlohmann::ordered_json body;
  body["success"] = false;
  body["error"] = std::move(error);
  if (requestId) body["meta"] = {{"requestId", requestId->toStdString()}};
  return body;
}

std::optional<QByteArray> FakeRequest::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

nlohmann::ordered_json FakeRequest::json() const {
  // The last argument turns exceptions off, so a malformed body gives a discarded value instead of
  // throwing.
  return nlohmann::ordered_json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

FakeRoute& FakeRoute::reply(int status, const nlohmann::ordered_json& body, FakeHeaders headers) {
  headers.prepend({"Content-Type", "application/json"});
  return replyRaw(status, QByteArray::fromStdString(body.dump()), std::move(headers));
}

FakeRoute& FakeRoute::replyRaw(int status, QByteArray body, FakeHeaders headers) {
  // Setting an answer also undoes an earlier hang() or closeConnection(), while a delay already
  // set stays.
  _mode = Mode::answer;
  _handler = [reply = FakeReply{status, std::move(headers), std::move(body)}](const FakeRequest&) { return reply; };
  return *this;
}

FakeRoute& FakeRoute::handle(std::function<FakeReply(const FakeRequest&)> handler) {
  _mode = Mode::answer;
  _handler = std::move(handler);
  return *this;
}

FakeRoute& FakeRoute::delay(Millis delay) {
  _delay = delay;
  return *this;
}

FakeRoute& FakeRoute::hang() {
  _mode = Mode::hang;
  return *this;
}

FakeRoute& FakeRoute::closeConnection() {
  _mode = Mode::close;
  return *this;
}

FakeBackend::FakeBackend(QObject* parent) : LoopbackHttpServer("fake backend", parent) {}

FakeRoute& FakeBackend::on(const QByteArray& method, const QString& path) {
  // Asking again for the same method and path returns the same route, so a test can change its
  // answer midway. The method is upper-cased here and in handle(), so the keys match.
  auto& route = _routes[{method.toUpper(), path}];
  if (!route) route = std::make_unique<FakeRoute>();
  return *route;
}

QList<FakeRequest> FakeBackend::requestsTo(const QString& path) const {
  QList<FakeRequest> found;
  for (const FakeRequest& request : _requests) {
    if (request.path == path) found << request;
  }
  return found;
}

QString FakeBackend::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(kBasePath); }

void FakeBackend::handle(Connection& connection, const RawHttpRequest& raw) {
  FakeRequest request;
  request.method = raw.method;
  request.headers = raw.headers;
  request.body = raw.body;
  const QByteArray target = raw.target;
  request.target = target;
  const qsizetype mark = target.indexOf('?');
  // The query is cut off before decoding, so an encoded %3F in the path stays part of the path.
  QString path = QUrl::fromPercentEncoding(mark < 0 ? target : target.left(mark));
  // The slash must follow the base: "/api/v1/sync/pull" becomes "/sync/pull", but "/api/v10/x" is
  // left whole.
  if (path.startsWith(kBasePath + QLatin1Char('/'))) path = path.mid(kBasePath.size());
  request.path = path;
  if (mark >= 0) request.query = QUrlQuery(QString::fromLatin1(target.mid(mark + 1)));
  // Recorded before the lookup, so requests that are unrouted, held or dropped are counted too.
  _requests.append(request);

  const auto found = _routes.find({request.method.toUpper(), request.path});
  if (found == _routes.end()) {
    FakeRoute missing;
    missing.reply(404, envelopeError(QStringLiteral("not_found"), QStringLiteral("No such route")));
    const FakeReply reply = missing._handler(request);
    writeReply(connection.socket, reply.status, reply.headers, reply.body);
    return;
  }
  const FakeRoute& route = *found->second;
  if (route._mode == FakeRoute::Mode::hang) {
    connection.held = true;
    return;
  }
  if (route._mode == FakeRoute::Mode::close) {
    connection.held = true;
    connection.socket->disconnectFromHost();
    return;
  }
  // A route with no handler, such as one given only a delay, answers 200 with an empty body.
  const FakeReply reply = route._handler ? route._handler(request) : FakeReply{};
  // The handler can choose these per request; they take effect at once, whatever the route's
  // delay.
  if (reply.status == FakeReply::kDropped || reply.status == FakeReply::kHeld) {
    connection.held = true;
    if (reply.status == FakeReply::kDropped) connection.socket->disconnectFromHost();
    return;
  }
  if (route._delay.count() <= 0) {
    writeReply(connection.socket, reply.status, reply.headers, reply.body);
    return;
  }
  connection.held = true;
  // The reply is already built, so later changes to the route don't alter it. The backend or
  // socket may be gone when the timer fires, so both are checked, and the connection is looked up
  // afresh after the write.
  clockSeam().schedule(route._delay, [self = QPointer<FakeBackend>(this), socket = connection.socket, reply] {
    if (!self || !socket) return;
    writeReply(socket, reply.status, reply.headers, reply.body);
    Connection* open = self->connectionOf(socket);
    if (!open) return;
    // The hold is lifted before serve() takes the connection up again.
    open->held = false;
    self->serve(*open);
  });
}
