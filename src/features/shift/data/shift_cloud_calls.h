// The backend calls behind the shift records: the cloud's open shift of this
// till, the shop-wide Z status, the shop-wide Z close and a supplier added on
// the till. Each takes the till's credential from the till store first;
// without one the call never reaches the network.
#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "features/shift/domain/shift.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/cash/till_supplier.h"

class ApiClient;
class TillStore;

// The calls a shift repository may be given; an absent one has its fallback.
struct ShiftCloudCalls {
  // None without a credential or when the cloud has no open shift.
  std::function<QCoro::Task<std::optional<Shift>>()> openShift{};
  // The default status without a credential; the back-office status when refused with 403.
  std::function<QCoro::Task<StoreZStatus>(std::optional<QString> shiftId)> storeZStatus{};
  // Fails with ShiftException "This till isn’t set up. Ask a manager." without a credential.
  std::function<QCoro::Task<StoreZCloseAnswer>(nlohmann::ordered_json body)> storeZClose{};
  // Tells the cloud of a supplier added on the till; none when it could not
  // be told and the till keeps the supplier for upload.
  std::function<QCoro::Task<std::optional<TillSupplier>>(nlohmann::ordered_json body)> newSupplier{};
};

// The calls over the API client. Both must outlive the calls.
[[nodiscard]] ShiftCloudCalls apiShiftCloudCalls(ApiClient& api, TillStore& tills);

// The "shift" member of the open-shift answer: none when absent or null.
[[nodiscard]] std::optional<Shift> cloudShiftOf(const nlohmann::ordered_json& data);
