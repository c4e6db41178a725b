// The backend calls behind the shift records: the cloud's open shift of this
// till, the shop-wide Z status and close, and a supplier added on the till.
// Each concern is an interface of its own; the shift records take all three.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "features/shift/domain/shift.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/cash/till_supplier.h"

class ApiClient;
class TillStore;

// The shift the cloud holds open for this till.
class CloudOpenShift {
 public:
  virtual ~CloudOpenShift() = default;
  // None without a credential or when the cloud has no open shift.
  virtual QCoro::Task<std::optional<Shift>> openShift() = 0;
};

// The shop-wide Z: where the shop's tills stand, and closing the shop's day.
class StoreZCloud {
 public:
  virtual ~StoreZCloud() = default;
  // The default status without a credential; the back-office status when refused with 403.
  virtual QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString> shiftId) = 0;
  // Fails with ShiftException "This till isn’t set up. Ask a manager." without a credential.
  virtual QCoro::Task<StoreZCloseAnswer> storeZClose(nlohmann::ordered_json body) = 0;
};

// A supplier added on the till, told to the cloud.
class SupplierCloud {
 public:
  virtual ~SupplierCloud() = default;
  // The supplier the cloud keeps; none when it could not be told and the
  // till keeps the supplier for upload.
  virtual QCoro::Task<std::optional<TillSupplier>> newSupplier(nlohmann::ordered_json body) = 0;
};

// The three, as the shift records are handed them.
struct ShiftCloudCalls {
  CloudOpenShift& openShift;
  StoreZCloud& storeZ;
  SupplierCloud& suppliers;
};

// The calls over the API client, each with the till's credential from the
// till store first; without one a call never reaches the network. Both must
// outlive the calls.
class ApiShiftCloud final : public CloudOpenShift, public StoreZCloud, public SupplierCloud {
 public:
  ApiShiftCloud(ApiClient& api, TillStore& tills) : _api(api), _tills(tills) {}

  [[nodiscard]] ShiftCloudCalls calls() { return {*this, *this, *this}; }

  QCoro::Task<std::optional<Shift>> openShift() override;
  QCoro::Task<StoreZStatus> storeZStatus(std::optional<QString> shiftId) override;
  QCoro::Task<StoreZCloseAnswer> storeZClose(nlohmann::ordered_json body) override;
  // POST /sync/suppliers, given 2 s. A time-out, a network failure or a
  // server error (5xx or no status) answers none and is reported as "new
  // supplier, kept on the till"; other refusals reach the caller.
  QCoro::Task<std::optional<TillSupplier>> newSupplier(nlohmann::ordered_json body) override;

 private:
  ApiClient& _api;
  TillStore& _tills;
};

// A till that asks the cloud nothing, such as one reading its own shift at
// start-up: no open shift there, the default Z status, a shop-wide close that
// closes no till, and every new supplier kept on the till for upload.
[[nodiscard]] ShiftCloudCalls localOnlyShiftCloud();

// The "shift" member of the open-shift answer: none when absent or null.
[[nodiscard]] std::optional<Shift> cloudShiftOf(const nlohmann::ordered_json& data);
