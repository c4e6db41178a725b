#include "features/shift/data/shift_cloud_calls.h"

#include <QUrlQuery>

#include "core/till/till_store.h"
#include "features/shift/data/shift_lists.h"
#include "keelson/api/api_client.h"
#include "keelson/api/api_exception.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

namespace {

const QString kOpenShiftPath = QStringLiteral("/tills/me/open-shift");
const QString kStoreZPath = QStringLiteral("/tills/me/store-z");

QCoro::Task<std::optional<Shift>> fetchOpenShift(ApiClient& api, TillStore& tills) {
  const std::optional<QString> authorization = co_await tills.authorization();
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
  if (!authorization) throw ShiftException(QStringLiteral("This till isn\u2019t set up. Ask a manager."));
  ApiPostOptions options;
  options.body = std::move(body);
  const nlohmann::ordered_json data = co_await api.post(kStoreZPath, authorization, options);
  co_return StoreZCloseAnswer::fromJson(data);
}

}  // namespace

std::optional<Shift> cloudShiftOf(const nlohmann::ordered_json& data) {
  const OrderedJson* shift = fieldOf(data, "shift");
  if (!shift) return std::nullopt;
  if (!shift->is_object()) throw JsonTypeError("\"shift\" should be an object");
  const QString openedAtText = requiredText(*shift, "openedAt");
  const std::optional<Instant> openedAt = parseIso(openedAtText);
  if (!openedAt) throw JsonTypeError("\"openedAt\" should be a time");
  bool xDone = false;
  if (const OrderedJson* done = fieldOf(*shift, "xDone")) {
    if (!done->is_boolean()) throw JsonTypeError("\"xDone\" should be true or false");
    xDone = done->get<bool>();
  }
  return Shift{requiredText(*shift, "id"), requiredText(*shift, "openedBy"), *openedAt,
               requiredWhole(*shift, "floatPence"), xDone};
}

ShiftCloudCalls apiShiftCloudCalls(ApiClient& api, TillStore& tills) {
  ShiftCloudCalls calls;
  calls.openShift = [&api, &tills] { return fetchOpenShift(api, tills); };
  calls.storeZStatus = [&api, &tills](std::optional<QString> shiftId) {
    return fetchStoreZStatus(api, tills, std::move(shiftId));
  };
  calls.storeZClose = [&api, &tills](nlohmann::ordered_json body) {
    return sendStoreZClose(api, tills, std::move(body));
  };
  calls.newSupplier = ShiftLists::newSupplierCall(api, tills);
  return calls;
}
