// Upload events of the device log and their sender.
#include "core/hardware/device_events.h"

#include "core/hardware/not_a_till_yet.h"
#include "core/net/app_version.h"
#include "core/net/outgoing_redaction.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

using Json = nlohmann::ordered_json;

Json toEvent(const DeviceLogEntry& entry) {
  Json event = Json::object();
  event["id"] = jsonText(entry.id);
  event["at"] = jsonText(isoNow(entry.at));
  event["source"] = jsonText(toString(entry.source));
  event["op"] = jsonText(entry.op);
  event["ok"] = entry.ok;
  if (entry.ms) event["ms"] = *entry.ms;
  putIfSet(event, "device", entry.device);
  putIfSet(event, "code", entry.code);
  putIfSet(event, "message", entry.message);
  putIfSet(event, "detail", entry.detail);
  if (!entry.ok) putIfSet(event, "hex", entry.hex);
  // The log keeps card numbers out of what it is told, but not a device's own
  // words or a secret in an error: every text is checked again as it leaves.
  for (const char* key : {"op", "device", "code", "message", "detail", "hex"}) {
    if (const auto found = event.find(key); found != event.end()) *found = redactForOutside(*found);
  }
  return event;
}

namespace {

// A coroutine of its own, so that it keeps its arguments while it waits.
QCoro::Task<> postDeviceEvents(ApiClient& client, TillStore& store, Json events) {
  const std::optional<QString> authorization = co_await store.authorization();
  if (!authorization) throw NotATillYet();
  Json body = Json::object();
  body["appVersion"] = jsonText(appVersionText());
  body["events"] = std::move(events);
  ApiPostOptions options;
  options.body = std::move(body);
  const QString path = QStringLiteral("/tills/device-events");
  co_await client.post(path, authorization, std::move(options));
}

}  // namespace

DeviceEventSender apiDeviceEventSender(ApiClient& client, TillStore& store) {
  return [&client, &store](Json events) { return postDeviceEvents(client, store, std::move(events)); };
}
