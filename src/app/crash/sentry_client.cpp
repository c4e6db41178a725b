// Posting crash reports to the crash-report service.
#include "app/crash/sentry_client.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>

#include "core/net/outgoing_redaction.h"
#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;

namespace {
// Keeps the current tags and recent breadcrumbs in memory and merges them with each captured event
// into one JSON body, which is posted without waiting for the answer. SentryDsn::parse supplies
// the store address and key beforehand. Message, tag, context, stack, fingerprint and breadcrumb
// contents pass through the redaction helpers while the body is built, so what is held in memory
// is still unredacted. A new field with free text needs the same helpers.
std::string text(const QString& value) { return redactForOutside(value).toStdString(); }
Json redacted(const Json& value) { return redactForOutside(value); }
}  // namespace

// Splits the path at its last slash: the part after it is the project, and the part before it
// stays as a prefix. "/7" becomes "/api/7/store/" and "/a/7" becomes "/a/api/7/store/". A path
// ending in a slash has no project and gives none.
std::optional<SentryDsn> SentryDsn::parse(const QString& dsn) {
  const QUrl url(dsn.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.userName().isEmpty() || url.host().isEmpty()) return std::nullopt;
  QString path = url.path();
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString project = path.mid(slash + 1);
  if (project.isEmpty()) return std::nullopt;
  QUrl store;
  store.setScheme(url.scheme());
  store.setHost(url.host());
  // QUrl reports -1 when the address names no port; the scheme's default then applies.
  if (url.port() != -1) store.setPort(url.port());
  store.setPath(path.left(slash) + QStringLiteral("/api/") + project + QStringLiteral("/store/"));
  return SentryDsn{store, url.userName()};
}

SentryClient::SentryClient(SentryDsn dsn, QString environment, QString release, QObject* parent)
    : QObject(parent), _dsn(std::move(dsn)), _environment(std::move(environment)), _release(std::move(release)) {}

void SentryClient::setTag(const QString& key, const QString& value) { _tags[key] = value; }

void SentryClient::removeTag(const QString& key) { _tags.erase(key); }

void SentryClient::addBreadcrumb(Breadcrumb breadcrumb) {
  // The time is taken now, because the breadcrumb may be sent much later with some other event.
  _breadcrumbs.push_back({std::move(breadcrumb), tillNow()});
  while (_breadcrumbs.size() > static_cast<std::size_t>(kBreadcrumbsKept)) _breadcrumbs.pop_front();
}

Json SentryClient::eventJson(const CrashEvent& event) const {
  Json body = Json::object();
  // Id128 writes the UUID as 32 hex digits without braces or dashes, the form the service expects
  // for event ids.
  body["event_id"] = QUuid::createUuid().toString(QUuid::Id128).toStdString();
  body["timestamp"] = isoNow().toStdString();
  body["platform"] = "native";
  body["level"] = toText(event.level).toStdString();
  body["logger"] = "till";
  body["environment"] = _environment.toStdString();
  if (!_release.isEmpty()) body["release"] = _release.toStdString();
  if (event.errorType) {
    Json exception = {{"type", text(*event.errorType)}, {"value", text(event.message)}};
    body["exception"] = {{"values", Json::array({exception})}};
  } else {
    body["message"] = {{"formatted", text(event.message)}};
  }
  Json tags = Json::object();
  for (const auto& [key, value] : _tags) tags[key.toStdString()] = text(value);
  // The event's own tags are written after the kept ones, so on an equal key the event's value
  // wins for this body while _tags stays unchanged.
  for (const auto& [key, value] : event.tags) tags[key.toStdString()] = text(value);
  body["tags"] = tags;
  Json extra = redacted(event.context);
  if (event.stack) extra["stack"] = text(*event.stack);
  body["extra"] = extra;
  // Without a fingerprint the field is left out, and the service groups the event by its own
  // rules.
  if (!event.fingerprint.isEmpty()) {
    Json fingerprint = Json::array();
    for (const QString& part : event.fingerprint) fingerprint.push_back(text(part));
    body["fingerprint"] = fingerprint;
  }
  Json crumbs = Json::array();
  for (const StoredCrumb& stored : _breadcrumbs) {
    crumbs.push_back({{"timestamp", isoNow(stored.at).toStdString()},
                      {"category", text(stored.crumb.category)},
                      {"message", text(stored.crumb.message)},
                      {"level", toText(stored.crumb.level).toStdString()},
                      {"data", redacted(stored.crumb.data)}});
  }
  body["breadcrumbs"] = {{"values", crumbs}};
  return body;
}

void SentryClient::capture(CrashEvent event) {
  QNetworkRequest request(_dsn.storeUrl);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  request.setRawHeader("X-Sentry-Auth", "Sentry sentry_version=7, sentry_client=vantrel-till/1.0, sentry_key=" +
                                            _dsn.publicKey.toUtf8());
  // The body is complete before the post, so tags and breadcrumbs changed afterwards do not affect
  // this event.
  const QByteArray body = QByteArray::fromStdString(eventJson(event).dump());
  QNetworkReply* reply = _network.post(request, body);
  // A report that cannot be delivered is dropped: reporting the failure
  // would only make another report.
  auto* timeout = new SeamTimer(reply);
  timeout->setSingleShot(true);
  // abort makes the reply emit finished as well, so a timeout ends in the same handler as an
  // answer or a network error, and sent is emitted in each case.
  connect(timeout, &SeamTimer::timeout, reply, &QNetworkReply::abort);
  timeout->start(kSendTimeout);
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    // The reply is still emitting its signal here, so it is deleted later from the event loop.
    reply->deleteLater();
    emit sent();
  });
}
