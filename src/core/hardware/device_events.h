// The device log as the backend receives it: each entry as an upload event,
// posted in lists to "/tills/device-events" with the till's credential.
#pragma once

#include <functional>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "core/hardware/device_log_entry.h"

class ApiClient;
class TillStore;

// The entry's JSON line with its time in UTC; bytes exchanged with a device
// go only with a failed entry.
[[nodiscard]] nlohmann::ordered_json toEvent(const DeviceLogEntry& entry);

// Posts a list of upload events, oldest first.
using DeviceEventSender = std::function<QCoro::Task<>(nlohmann::ordered_json events)>;

// Posts {"appVersion", "events"} with the till's Authorization value; fails
// with NotATillYet when the PC holds no till credential.
DeviceEventSender apiDeviceEventSender(ApiClient& client, TillStore& store);
