// Carries the till's calls to the backend over QNetworkAccessManager, with the
// connect and receive time-outs on the clock seam, and reads the answer envelope.
#include "keelson/api/api_client.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <qcoro/qcoronetworkreply.h>

#include "keelson/api/host_slots.h"

namespace {

using Json = nlohmann::ordered_json;

// The client keeps no state between calls: cookies a server sets are dropped.
class NoCookies final : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Whether to send the caller's Authorization value at all: a missing token
// leaves only the bearer word, which is not worth sending.
bool sendsAuthorization(const std::optional<QString>& value) {
  return value && !value->isEmpty() && *value != QLatin1String("Bearer ");
}

// Failures of the HTTP layer, as opposed to answers with an error status,
// which the reply also flags but which still carry the backend's envelope. A
// 407 is flagged among the proxy's failures, yet when it came with a status
// it is an answer like any other.
bool isTransportError(QNetworkReply::NetworkError error) {
  const int code = static_cast<int>(error);
  if (error == QNetworkReply::ProxyAuthenticationRequiredError) return false;
  return (code > 0 && code < 200) || error == QNetworkReply::ProtocolUnknownError ||
         error == QNetworkReply::ProtocolFailure;
}

QString failureKind(QNetworkReply::NetworkError error, bool requestSent) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
      return QStringLiteral("connectionError");
    case QNetworkReply::ProxyTimeoutError:
      return QStringLiteral("connectionTimeout");
    case QNetworkReply::TimeoutError:
      return requestSent ? QStringLiteral("receiveTimeout") : QStringLiteral("connectionTimeout");
    case QNetworkReply::RemoteHostClosedError:
      // Closed before the request went out: it never reached the backend.
      // Closed after: it may have been acted on, so it must not read as "never sent".
      return requestSent ? QStringLiteral("unknown") : QStringLiteral("connectionError");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("badCertificate");
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("cancel");
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
      return QStringLiteral("badResponse");
    default:
      return QStringLiteral("unknown");
  }
}

// Error texts of the HTTP layer can quote the address; a query may carry a
// code or token, so it never goes further than this.
QString withoutQueries(QString text) {
  static const QRegularExpression query(QStringLiteral(R"((\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#]*)[?#]\S*)"));
  return text.replace(query, QStringLiteral("\\1"));
}

std::optional<QString> textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> requestIdHeader(const ApiRawAnswer& answer) {
  const auto value = answer.header("x-request-id");
  if (!value || value->isEmpty()) return std::nullopt;
  return QString::fromUtf8(*value);
}

Json readEnvelope(const ApiRawAnswer& answer) {
  const Json body = Json::parse(answer.body.constBegin(), answer.body.constEnd(), nullptr, false);
  if (body.is_object()) {
    const auto success = body.find("success");
    if (success != body.end() && success->is_boolean() && success->get<bool>()) {
      const auto data = body.find("data");
      return data == body.end() ? Json() : *data;
    }
    const auto error = body.find("error");
    if (error != body.end() && error->is_object()) {
      std::optional<QString> requestId;
      const auto meta = body.find("meta");
      if (meta != body.end() && meta->is_object()) requestId = textAt(*meta, "requestId");
      if (!requestId) requestId = requestIdHeader(answer);
      std::optional<Json> details;
      const auto found = error->find("details");
      if (found != error->end() && !found->is_null()) details = *found;
      throw ApiException(textAt(*error, "code").value_or(QStringLiteral("internal_error")),
                         textAt(*error, "message").value_or(QStringLiteral("Request failed")), answer.status, requestId,
                         std::move(details), false);
    }
  }
  throw ApiException(QStringLiteral("internal_error"), QStringLiteral("Unexpected response from the server"),
                     answer.status, requestIdHeader(answer), std::nullopt, false);
}

}  // namespace

std::optional<QByteArray> ApiRawAnswer::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return std::nullopt;
}

ApiClient::ApiClient(QString baseUrl)
    : _baseUrl(std::move(baseUrl)),
      _manager(std::make_unique<QNetworkAccessManager>()),
      _slots(std::make_unique<HostSlots>(kCallsPerHost)) {
  _manager->setCookieJar(new NoCookies(_manager.get()));
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::urlOf(const QString& path, const QUrlQuery& query) const {
  QString base = _baseUrl;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  QUrl url(base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path));
  if (!query.isEmpty()) {
    // Encoded by hand so that a "+" (say in a phone number) is not read as a space.
    QByteArrayList pairs;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
      pairs << QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    }
    url.setQuery(QString::fromLatin1(pairs.join('&')), QUrl::StrictMode);
  }
  return url;
}

void ApiClient::tellNetworkError(const QString& kind, const QByteArray& method, const QUrl& url,
                                 const QString& error) const {
  if (!onNetworkError) return;
  try {
    const QString where = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const QString text = error.trimmed().isEmpty() ? QStringLiteral("no answer") : withoutQueries(error);
    onNetworkError(kind, QString::fromLatin1(method) + QLatin1Char(' ') + where + QStringLiteral(" · ") + text);
  } catch (...) {
    // The hook only logs; a failure in it must not change the call's outcome.
  }
}

QCoro::Task<ApiRawAnswer> ApiClient::send(Call call) {
  const QUrl url = urlOf(call.path, call.query);
  const QString origin =
      url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
  HostTurn turn(*_slots, origin);
  co_await turn.taken();

  QNetworkRequest request(url);
  // A redirect to another origin would carry the Authorization value there.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  if (sendsAuthorization(call.authorization)) request.setRawHeader("Authorization", call.authorization->toUtf8());
  for (auto it = call.headers.cbegin(); it != call.headers.cend(); ++it) {
    request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
  }
  QByteArray data;
  if (call.body) {
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    data = QByteArray::fromStdString(call.body->dump());
  }

  QNetworkReply* reply = nullptr;
  if (call.method == "GET" && !call.body) {
    reply = _manager->get(request);
  } else if (call.method == "DELETE" && !call.body) {
    reply = _manager->deleteResource(request);
  } else if (!call.body) {
    // Handed an empty body, the HTTP layer never says the request went out,
    // so the connect limit would cut a call the backend is still working on.
    // Sent with no body device and an explicit zero length, it does.
    request.setHeader(QNetworkRequest::ContentLengthHeader, 0);
    reply = _manager->sendCustomRequest(request, call.method, static_cast<QIODevice*>(nullptr));
  } else {
    reply = _manager->sendCustomRequest(request, call.method, data);
  }
  const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply,
                                                                       [](QNetworkReply* r) { r->deleteLater(); });

  // Connecting has its own limit; once the request is on its way, the answer
  // must keep coming, each sign of life restarting the receive limit.
  struct Progress {
    bool sent = false;
    QString timedOut;
  };
  auto progress = std::make_shared<Progress>();
  auto* connectTimer = new SeamTimer(reply);
  auto* receiveTimer = new SeamTimer(reply);
  connectTimer->setSingleShot(true);
  receiveTimer->setSingleShot(true);
  const Millis receiveLimit = call.receiveTimeout;
  auto onActivity = [progress, connectTimer, receiveTimer, reply, receiveLimit] {
    if (reply->isFinished()) return;
    progress->sent = true;
    connectTimer->stop();
    receiveTimer->start(receiveLimit);
  };
  QObject::connect(reply, &QNetworkReply::requestSent, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::encrypted, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, onActivity);
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [onActivity](qint64 sent, qint64) {
    if (sent > 0) onActivity();
  });
  QObject::connect(connectTimer, &SeamTimer::timeout, reply, [progress, reply] {
    progress->timedOut = QStringLiteral("connectionTimeout");
    reply->abort();
  });
  QObject::connect(receiveTimer, &SeamTimer::timeout, reply, [progress, reply] {
    progress->timedOut = QStringLiteral("receiveTimeout");
    reply->abort();
  });
  connectTimer->start(kConnectTimeout);

  co_await reply;
  connectTimer->stop();
  receiveTimer->stop();
  turn.release();

  const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const std::optional<int> status = statusValue.isValid() ? std::optional<int>(statusValue.toInt()) : std::nullopt;
  const QNetworkReply::NetworkError error = reply->error();
  if (progress->timedOut.isEmpty() && status && !isTransportError(error)) {
    ApiRawAnswer answer;
    answer.status = *status;
    for (const auto& pair : reply->rawHeaderPairs()) answer.headers.append({pair.first, pair.second});
    answer.body = reply->readAll();
    co_return answer;
  }

  QString kind = progress->timedOut;
  QString text;
  if (kind == QLatin1String("connectionTimeout")) {
    text = QStringLiteral("no connection within %1 seconds").arg(kConnectTimeout.count() / 1000);
  } else if (kind == QLatin1String("receiveTimeout")) {
    text = QStringLiteral("no answer within %1 ms").arg(receiveLimit.count());
  } else {
    kind = failureKind(error, progress->sent);
    text = reply->errorString();
  }
  tellNetworkError(kind, call.method, url, text);
  const bool connectFailed = kind == QLatin1String("connectionTimeout") || kind == QLatin1String("connectionError");
  throw ApiException(QStringLiteral("network"), QStringLiteral("Can’t reach the server. Check the connection."), status,
                     std::nullopt, std::nullopt, connectFailed);
}

QCoro::Task<Json> ApiClient::sendForData(Call call) {
  const ApiRawAnswer answer = co_await send(std::move(call));
  co_return readEnvelope(answer);
}

// The calls below are plain functions that hand one Call to a coroutine: a
// braced temporary inside a co_await expression is not safe with every compiler.
QCoro::Task<Json> ApiClient::get(QString path, std::optional<QString> authorization, ApiGetOptions options) {
  return sendForData({.method = "GET",
                      .path = std::move(path),
                      .authorization = std::move(authorization),
                      .headers = std::move(options.headers),
                      .query = std::move(options.query),
                      .body = std::nullopt,
                      .receiveTimeout = options.receiveTimeout.value_or(kReceiveTimeout)});
}

QCoro::Task<Json> ApiClient::post(QString path, std::optional<QString> authorization, ApiPostOptions options) {
  return sendForData({.method = "POST",
                      .path = std::move(path),
                      .authorization = std::move(authorization),
                      .headers = std::move(options.headers),
                      .query = {},
                      .body = std::move(options.body),
                      .receiveTimeout = options.receiveTimeout.value_or(kReceiveTimeout)});
}

QCoro::Task<Json> ApiClient::put(QString path, std::optional<QString> authorization, Json body) {
  return sendForData({.method = "PUT",
                      .path = std::move(path),
                      .authorization = std::move(authorization),
                      .headers = {},
                      .query = {},
                      .body = std::move(body),
                      .receiveTimeout = kReceiveTimeout});
}

QCoro::Task<Json> ApiClient::patch(QString path, std::optional<QString> authorization, Json body, ApiHeaders headers) {
  return sendForData({.method = "PATCH",
                      .path = std::move(path),
                      .authorization = std::move(authorization),
                      .headers = std::move(headers),
                      .query = {},
                      .body = std::move(body),
                      .receiveTimeout = kReceiveTimeout});
}

QCoro::Task<Json> ApiClient::deleteResource(QString path, std::optional<QString> authorization, ApiHeaders headers) {
  return sendForData({.method = "DELETE",
                      .path = std::move(path),
                      .authorization = std::move(authorization),
                      .headers = std::move(headers),
                      .query = {},
                      .body = std::nullopt,
                      .receiveTimeout = kReceiveTimeout});
}

QCoro::Task<ApiRawAnswer> ApiClient::raw(QByteArray method, QString path, ApiRawOptions options) {
  return send({.method = method.toUpper(),
               .path = std::move(path),
               .authorization = std::move(options.authorization),
               .headers = {},
               .query = {},
               .body = std::move(options.body),
               .receiveTimeout = kReceiveTimeout});
}
