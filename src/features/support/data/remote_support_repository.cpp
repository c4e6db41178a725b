#include "features/support/data/remote_support_repository.h"

#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {
const QString kPath = QStringLiteral("/tills/me/remote-support");
}  // namespace

ApiRemoteSupportRepository::ApiRemoteSupportRepository(ApiClient& api, SupportAuthorization authorization)
    : _api(api), _authorization(std::move(authorization)) {}

// Fetched anew for each call, so a till set up or removed in between is noticed.
QCoro::Task<QString> ApiRemoteSupportRepository::authorization() {
  const std::optional<QString> value = co_await _authorization();
  if (!value) {
    throw ApiException(QStringLiteral("unauthorized"), QStringLiteral("This PC is not set up as a till yet."), 401);
  }
  co_return *value;
}

QCoro::Task<RemoteSupportAnswer> ApiRemoteSupportRepository::state(std::optional<QString> seen) {
  const QString auth = co_await authorization();
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("wait"), QString::number(kWaitSeconds));
  // Left out on the first poll, when there is no earlier token to compare with.
  if (seen) query.addQueryItem(QStringLiteral("seen"), *seen);
  ApiGetOptions options;
  options.query = query;
  // Must stay longer than the wait asked for: with 20 seconds of waiting and a 30 second timeout,
  // a poll held to the end still has 10 seconds to deliver its answer.
  options.receiveTimeout = kReceiveTimeout;
  const Json data = co_await _api.get(kPath, auth, std::move(options));
  co_return RemoteSupportAnswer::fromJson(data);
}

QCoro::Task<RemoteSupportAnswer> ApiRemoteSupportRepository::answer(bool accept, QString requestId,
                                                                    RemoteAnswerDetails details) {
  const QString auth = co_await authorization();
  Json body;
  body["accept"] = accept;
  body["requestId"] = requestId.toStdString();
  // The details are sent whenever they are set, whatever `accept` says; an unset one leaves its
  // key out instead of sending null.
  if (details.meshNodeId) body["meshNodeId"] = details.meshNodeId->toStdString();
  if (details.staffId) body["allowedById"] = details.staffId->toStdString();
  if (details.staffName) body["allowedByName"] = details.staffName->toStdString();
  ApiPostOptions options;
  options.body = std::move(body);
  const QString path = kPath + QStringLiteral("/answer");
  const Json data = co_await _api.post(path, auth, std::move(options));
  co_return RemoteSupportAnswer::fromJson(data);
}

QCoro::Task<> ApiRemoteSupportRepository::stop() {
  const QString auth = co_await authorization();
  ApiPostOptions options;
  options.body = Json::object();
  const QString path = kPath + QStringLiteral("/stop");
  // The reply is not read; the call succeeds unless it throws.
  co_await _api.post(path, auth, std::move(options));
}

// Returns at once instead of waiting, which is why polled() is false for the demo.
QCoro::Task<RemoteSupportAnswer> MockRemoteSupportRepository::state(std::optional<QString>) {
  const RemoteSupportAnswer nothing;
  co_return nothing;
}

QCoro::Task<RemoteSupportAnswer> MockRemoteSupportRepository::answer(bool accept, QString, RemoteAnswerDetails) {
  RemoteSupportAnswer answer;
  answer.allowed = accept;
  // A refusal leaves `until` empty.
  if (accept) answer.until = tillNow() + 1h;
  co_return answer;
}
