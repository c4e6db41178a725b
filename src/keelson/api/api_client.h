// The till's only client of the backend's REST API: adds the caller's
// Authorization value, unwraps the backend's answer envelope and turns every
// failure, of the network or of the backend, into an ApiException.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "keelson/api/api_exception.h"
#include "keelson/platform/clock.h"

class HostSlots;
class QNetworkAccessManager;

// Extra request headers, added after the Authorization header (they may replace it).
using ApiHeaders = QMap<QString, QString>;

// Named options of a call, set with designated initializers: {.query = ..., .receiveTimeout = 40s}.
struct ApiGetOptions {
  ApiHeaders headers{};
  QUrlQuery query{};
  // Replaces the usual receive time-out for this call only.
  std::optional<Millis> receiveTimeout{};
};

struct ApiPostOptions {
  std::optional<nlohmann::ordered_json> body{};
  ApiHeaders headers{};
  std::optional<Millis> receiveTimeout{};
};

struct ApiRawOptions {
  std::optional<QString> authorization{};
  std::optional<nlohmann::ordered_json> body{};
};

// An HTTP answer as it came, for calls whose answer is not an envelope.
struct ApiRawAnswer {
  int status = 0;
  QList<std::pair<QByteArray, QByteArray>> headers;
  QByteArray body;

  // The value of a header (names compare without case), or none.
  [[nodiscard]] std::optional<QByteArray> header(const QByteArray& name) const;
};

class ApiClient {
 public:
  static constexpr Millis kConnectTimeout{8000};
  static constexpr Millis kReceiveTimeout{20000};
  // Calls in flight to one host at once, as many as the HTTP layer keeps
  // connections to it; the rest wait their turn before their connect limit starts.
  static constexpr int kCallsPerHost = 6;

  // Told of every failure of the HTTP layer, with a kind (connectionTimeout,
  // sendTimeout, receiveTimeout, badCertificate, badResponse, cancel,
  // connectionError, unknown) and a detail that names the call without its query.
  using NetworkErrorHook = std::function<void(const QString& kind, const QString& detail)>;

  // The base address ends in "/api/v1"; every path is relative to it. The
  // client must outlive the calls made through it (one is made at start-up).
  explicit ApiClient(QString baseUrl = QStringLiteral(TILL_BACKEND_URL));
  ~ApiClient();
  ApiClient(const ApiClient&) = delete;
  ApiClient& operator=(const ApiClient&) = delete;

  [[nodiscard]] const QString& baseUrl() const { return _baseUrl; }

  // Each call gives the envelope's data (null when it has none) or throws ApiException.
  QCoro::Task<nlohmann::ordered_json> get(QString path, std::optional<QString> authorization,
                                          ApiGetOptions options = {});
  QCoro::Task<nlohmann::ordered_json> post(QString path, std::optional<QString> authorization,
                                           ApiPostOptions options = {});
  QCoro::Task<nlohmann::ordered_json> put(QString path, std::optional<QString> authorization,
                                          nlohmann::ordered_json body);
  QCoro::Task<nlohmann::ordered_json> patch(QString path, std::optional<QString> authorization,
                                            nlohmann::ordered_json body, ApiHeaders headers = {});
  QCoro::Task<nlohmann::ordered_json> deleteResource(QString path, std::optional<QString> authorization,
                                                     ApiHeaders headers = {});
  // Any method; gives the HTTP answer itself, whatever its status. Fails only
  // when no answer arrives.
  QCoro::Task<ApiRawAnswer> raw(QByteArray method, QString path, ApiRawOptions options = {});

  NetworkErrorHook onNetworkError;

 private:
  struct Call {
    QByteArray method;
    QString path;
    std::optional<QString> authorization;
    ApiHeaders headers;
    QUrlQuery query;
    std::optional<nlohmann::ordered_json> body;
    Millis receiveTimeout = kReceiveTimeout;
  };

  QCoro::Task<ApiRawAnswer> send(Call call);
  QCoro::Task<nlohmann::ordered_json> sendForData(Call call);
  [[nodiscard]] QUrl urlOf(const QString& path, const QUrlQuery& query) const;
  void tellNetworkError(const QString& kind, const QByteArray& method, const QUrl& url, const QString& error) const;

  QString _baseUrl;
  std::unique_ptr<QNetworkAccessManager> _manager;
  std::unique_ptr<HostSlots> _slots;
};
