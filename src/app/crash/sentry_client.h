// Our own small client of the crash-report service (Sentry): it keeps the
// scope's tags and the last 200 breadcrumbs, and posts each event as JSON to
// the project's store address taken from the DSN, with the public key in the
// auth header. Sending never blocks the till and a failed send is dropped.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include <deque>
#include <map>
#include <optional>

#include "app/crash/crash_reporter.h"

// Where events go and how they are signed, read from a DSN of the form
// "https://<public key>@<host>[:port]/<project id>".
struct SentryDsn {
  QUrl storeUrl;
  QString publicKey;

  // None for a DSN without a key, host or project.
  static std::optional<SentryDsn> parse(const QString& dsn);
};

class SentryClient final : public QObject, public CrashReporter {
  Q_OBJECT
 public:
  static constexpr int kBreadcrumbsKept = 200;
  static constexpr Millis kSendTimeout{10'000};

  explicit SentryClient(SentryDsn dsn, QString environment = QStringLiteral("production"), QString release = QString(),
                        QObject* parent = nullptr);

  void setTag(const QString& key, const QString& value) override;
  void removeTag(const QString& key) override;
  void addBreadcrumb(Breadcrumb breadcrumb) override;
  void capture(CrashEvent event) override;

  // The event's JSON body as it is sent (redacted).
  [[nodiscard]] nlohmann::ordered_json eventJson(const CrashEvent& event) const;

 signals:
  // One event has been handed to the service, or given up.
  void sent();

 private:
  struct StoredCrumb {
    Breadcrumb crumb;
    Instant at;
  };

  SentryDsn _dsn;
  QString _environment;
  QString _release;
  std::map<QString, QString> _tags;
  std::deque<StoredCrumb> _breadcrumbs;
  QNetworkAccessManager _network;
};
