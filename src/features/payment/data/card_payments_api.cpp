/*
 * Turns the till's card actions into requests to the backend's card payments service and hands
 * each answer back unread. The request structs build their own JSON, auth fetches the credential,
 * and paymentPath gives the calls about one payment their address. Each call follows the same
 * order: credential first, then the request, then the wait for its answer. Nothing about a payment
 * is remembered between calls, so the reference is what ties them together.
 */
#include "features/payment/data/card_payments_api.h"

#include <utility>

#include "core/hardware/device_status.h"
#include "core/hardware/hardware_exception.h"
#include "keelson/api/api_client.h"

// Anything other than a refund is spelled as a sale, so a new kind would go out as "sale" until it
// gets a branch here.
QString cardKindName(CardKind kind) {
  return kind == CardKind::refund ? QStringLiteral("refund") : QStringLiteral("sale");
}

OrderedJson CardStartRequest::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["reference"] = jsonText(reference);
  json["amountPence"] = amountPence;
  // Cashback travels apart from the amount: 2000 with 500 cashback sends both numbers, while 2000
  // with none sends amountPence alone.
  if (cashbackPence > 0) json["cashbackPence"] = cashbackPence;
  json["kind"] = jsonText(cardKindName(kind));
  putIfSet(json, "refundOf", refundOf);
  putIfSet(json, "retryOf", retryOf);
  // An empty list counts as no list, so the service never gets an empty "lines" array.
  if (lines && !lines->isEmpty()) {
    OrderedJson array = OrderedJson::array();
    for (const CardItemLine& line : *lines) array.push_back(line.toJson());
    json["lines"] = std::move(array);
  }
  return json;
}

// All four keys are written each time, even when a text is empty, unlike the start request with
// its optional keys.
OrderedJson CardRefundRequest::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["reference"] = jsonText(reference);
  json["refundOf"] = jsonText(refundOf);
  json["amountPence"] = amountPence;
  json["reason"] = jsonText(reason);
  return json;
}

RestCardPaymentsApi::RestCardPaymentsApi(ApiClient& client, AuthorizationSource authorization)
    : _client(client), _authorization(std::move(authorization)) {}

// Asks the source afresh for each request and keeps no copy. An empty source function counts the
// same as one that gives no value.
QCoro::Task<QString> RestCardPaymentsApi::auth() {
  // Awaited in a statement of its own: GCC 12 destroys a temporary made
  // inside a co_await expression twice, which freed the credential's text
  // while the call was still using it.
  std::optional<QString> value;
  if (_authorization) {
    auto reading = _authorization();
    value = co_await reading;
  }
  if (!value) throw deviceProblem(DeviceKind::terminal, DeviceProblem::notSetUp, QStringLiteral("not-enrolled"));
  const QString authorization = *value;
  co_return authorization;
}

namespace {

// The reference "A1" with the tail "/cancel" gives "/card-payments/A1/cancel"; without a tail it
// gives the payment's own path.
QString paymentPath(const QString& reference, const char* tail = "") {
  return QStringLiteral("/card-payments/") + reference + QString::fromLatin1(tail);
}

}  // namespace

// The request is taken by value because the coroutine still needs it after waiting for the
// credential, when the caller's own copy may be gone.
QCoro::Task<OrderedJson> RestCardPaymentsApi::start(CardStartRequest request) {
  const QString authorization = co_await auth();
  auto starting = _client.post(QStringLiteral("/card-payments"), authorization, {.body = request.toJson()});
  co_return co_await std::move(starting);
}

QCoro::Task<OrderedJson> RestCardPaymentsApi::check(QString reference) {
  const QString authorization = co_await auth();
  auto checking = _client.get(paymentPath(reference), authorization);
  co_return co_await std::move(checking);
}

// A refused signature is sent as an explicit false, not left out.
QCoro::Task<OrderedJson> RestCardPaymentsApi::signature(QString reference, bool accepted) {
  const QString authorization = co_await auth();
  OrderedJson body = OrderedJson::object();
  body["accepted"] = accepted;
  auto signing = _client.post(paymentPath(reference, "/signature"), authorization, {.body = std::move(body)});
  co_return co_await std::move(signing);
}

QCoro::Task<OrderedJson> RestCardPaymentsApi::cancel(QString reference) {
  const QString authorization = co_await auth();
  auto cancelling = _client.post(paymentPath(reference, "/cancel"), authorization);
  co_return co_await std::move(cancelling);
}

QCoro::Task<OrderedJson> RestCardPaymentsApi::abandon(QString reference) {
  const QString authorization = co_await auth();
  auto abandoning =
      _client.post(paymentPath(reference, "/abandon"), authorization, {.receiveTimeout = kLongReceiveTimeout});
  co_return co_await std::move(abandoning);
}

QCoro::Task<OrderedJson> RestCardPaymentsApi::terminal() {
  const QString authorization = co_await auth();
  auto reading = _client.get(QStringLiteral("/card-payments/terminal"), authorization);
  co_return co_await std::move(reading);
}

// The refund's reference travels in the body, not in the path as with the calls that act on a
// started payment.
QCoro::Task<OrderedJson> RestCardPaymentsApi::refund(CardRefundRequest request) {
  const QString authorization = co_await auth();
  auto refunding = _client.post(QStringLiteral("/card-payments/refunds"), authorization,
                                {.body = request.toJson(), .receiveTimeout = kLongReceiveTimeout});
  co_return co_await std::move(refunding);
}
