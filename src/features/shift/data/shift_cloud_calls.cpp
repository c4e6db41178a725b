/*
 * Asks the cloud about the open shift and the shop-wide Z, and tells it of new suppliers, turning
 * the JSON answers into the till's own types. Each request first takes the till's authorization
 * from the store. Failures are treated by call: the two reads pass them on, apart from one refusal
 * that is itself an answer, while a new supplier is sorted into refusals, which are thrown, and
 * outages, which are reported and answered with none. A stand-alone implementation gives empty
 * answers with no request.
 */
#include "features/shift/data/shift_cloud_calls.h"

#include <QUrlQuery>

#include "core/bounded_step.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

namespace {

const QString kOpenShiftPath = QStringLiteral("/tills/me/open-shift");
// Asked with GET for the status and with POST for the close.
const QString kStoreZPath = QStringLiteral("/tills/me/store-z");
constexpr Millis kNewSupplierLimit{2000};

QCoro::Task<std::optional<Shift>> fetchOpenShift(ApiClient& api, TillStore& tills) {
  const std::optional<QString> authorization = co_await tills.authorization();
  // Without an authorization nothing is sent, and the caller sees the same none as when the cloud
  // has no open shift.
  if (!authorization) co_return std::nullopt;
  auto asking = api.get(kOpenShiftPath, authorization);
  const nlohmann::ordered_json data = co_await asking;
  co_return cloudShiftOf(data);
}

QCoro::Task<StoreZStatus> fetchStoreZStatus(ApiClient& api, TillStore& tills, std::optional<QString> shiftId) {
  const std::optional<QString> authorization = co_await tills.authorization();
  if (!authorization) co_return StoreZStatus{};
  ApiGetOptions options;
  if (shiftId) options.query.addQueryItem(QStringLiteral("shiftId"), *shiftId);
  nlohmann::ordered_json data;
  try {
    data = co_await api.get(kStoreZPath, authorization, options);
  } catch (const ApiException& error) {
    // The shop closes its day from the back office and will not let a till do it.
    if (error.status() == 403) co_return StoreZStatus::backOffice();
    throw;
  }
  co_return StoreZStatus::fromJson(data);
}

QCoro::Task<StoreZCloseAnswer> sendStoreZClose(ApiClient& api, TillStore& tills, nlohmann::ordered_json body) {
  const std::optional<QString> authorization = co_await tills.authorization();
  // Unlike the reads above, a close does not answer empty here, since the caller must be able to
  // tell that nothing was closed.
  if (!authorization) throw ShiftException(QStringLiteral("This till isn\u2019t set up. Ask a manager."));
  ApiPostOptions options;
  options.body = std::move(body);
  const nlohmann::ordered_json data = co_await api.post(kStoreZPath, authorization, options);
  co_return StoreZCloseAnswer::fromJson(data);
}

// The cloud could not be reached or failed on its side: the till keeps the supplier.
bool keptOnTill(const std::exception_ptr& error) {
  try {
    // Thrown again only so that the handlers below can sort it by type.
    std::rethrow_exception(error);
  } catch (const StepTimedOut&) {
    return true;
  } catch (const ApiException& api) {
    // The absent status is tested before it is read. A 503 keeps the supplier on the till; a 409
    // does not, because the cloud did answer and refused.
    return api.isNetwork() || !api.status() || *api.status() >= 500;
  } catch (...) {
    return false;
  }
}

// The request keeps its own copies of what it uses, since it runs on by
// itself once the time limit has passed.
QCoro::Task<nlohmann::ordered_json> postSupplier(ApiClient* api, TillStore* tills, nlohmann::ordered_json body) {
  const std::optional<QString> authorization = co_await tills->authorization();
  ApiPostOptions options{.body = std::move(body)};
  co_return co_await api->post(QStringLiteral("/sync/suppliers"), authorization, std::move(options));
}

QCoro::Task<std::optional<TillSupplier>> tellNewSupplier(ApiClient* api, TillStore* tills,
                                                         nlohmann::ordered_json body) {
  // Carried out of the handler so that it can be sorted after the try block.
  std::exception_ptr failure;
  try {
    // None from this function does not prove that the cloud lacks the supplier: a request that
    // passed the limit runs on and may still arrive.
    const nlohmann::ordered_json data =
        co_await withinLimit(postSupplier(api, tills, std::move(body)), kNewSupplierLimit);
    // Read inside the try, so an answer that cannot be understood is sorted like any other
    // failure.
    co_return TillSupplier::fromJson(data);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!keptOnTill(failure)) std::rethrow_exception(failure);
  reportError(failure, std::nullopt, QStringLiteral("new supplier, kept on the till"));
  co_return std::nullopt;
}

// For a till that reaches no cloud. One class implements all three interfaces, and each coroutine
// finishes without waiting for anything.
class LocalOnlyShiftCloud final : public CloudOpenShift, public StoreZCloud, public SupplierCloud {
 public:
  QCoro::Task<std::optional<Shift>> openShift() override { co_return std::nullopt; }
  QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString>) override { co_return StoreZStatus{}; }
  QCoro::Task<StoreZCloseAnswer> storeZClose(nlohmann::ordered_json) override { co_return StoreZCloseAnswer{}; }
  QCoro::Task<std::optional<TillSupplier>> newSupplier(nlohmann::ordered_json) override { co_return std::nullopt; }
};

}  // namespace

std::optional<Shift> cloudShiftOf(const nlohmann::ordered_json& data) {
  const OrderedJson* shift = fieldOf(data, "shift");
  // No shift in the answer means that none is open; a shift of the wrong shape throws instead, so
  // a bad answer is not mistaken for a closed till.
  if (!shift) return std::nullopt;
  if (!shift->is_object()) throw JsonTypeError("\"shift\" should be an object");
  const QString openedAtText = requiredText(*shift, "openedAt");
  const std::optional<Instant> openedAt = parseIso(openedAtText);
  if (!openedAt) throw JsonTypeError("\"openedAt\" should be a time");
  // A missing xDone counts as false, but one that is present must be a boolean.
  bool xDone = false;
  if (const OrderedJson* done = fieldOf(*shift, "xDone")) {
    if (!done->is_boolean()) throw JsonTypeError("\"xDone\" should be true or false");
    xDone = done->get<bool>();
  }
  // The values are given by position, so they must follow the order of Shift's fields.
  return Shift{requiredText(*shift, "id"), requiredText(*shift, "openedBy"), *openedAt,
               requiredWhole(*shift, "floatPence"), xDone};
}

// Each call starts its request at once and keeps its own copies of the
// client and the store, so a call under way does not need this object.
QCoro::Task<std::optional<Shift>> ApiShiftCloud::openShift() { return fetchOpenShift(_api, _tills); }

QCoro::Task<StoreZStatus> ApiShiftCloud::storeZStatus(std::optional<QString> shiftId) {
  return fetchStoreZStatus(_api, _tills, std::move(shiftId));
}

QCoro::Task<StoreZCloseAnswer> ApiShiftCloud::storeZClose(nlohmann::ordered_json body) {
  return sendStoreZClose(_api, _tills, std::move(body));
}

// The client and the store must outlive the request itself, which can still be running after this
// call has answered.
QCoro::Task<std::optional<TillSupplier>> ApiShiftCloud::newSupplier(nlohmann::ordered_json body) {
  return tellNewSupplier(&_api, &_tills, std::move(body));
}

ShiftCloudCalls localOnlyShiftCloud() {
  // It holds nothing, so one serves every till that reaches no cloud.
  static LocalOnlyShiftCloud cloud;
  return {cloud, cloud, cloud};
}
