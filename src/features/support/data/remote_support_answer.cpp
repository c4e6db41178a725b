/*
 * Turns the backend's JSON into the remote support structs. Optional texts and flags of the wrong
 * type count as absent or false, while an unreadable time or a request without an id throws
 * StateError.
 */
#include "features/support/data/remote_support_answer.h"

#include "core/db/connector/sync_log.h"
#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;

namespace {

// A value of another type is treated like a missing key.
std::optional<QString> textAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// A time under `key`: none when absent or null; anything but a time text throws.
std::optional<Instant> timeAt(const Json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  // A number gives no text here and so ends in the throw below, like a text that does not parse.
  const auto text = textAt(json, key);
  const auto time = text ? parseDateTime(*text) : std::nullopt;
  if (!time) throw StateError(std::string("remote support: \"") + key + "\" is not a time");
  return time;
}

// Only a JSON true counts; 1 or "true" gives false, so a malformed answer never allows a session
// or accepts a request.
bool exactlyTrue(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

RemoteRequest RemoteRequest::fromJson(const Json& json) {
  RemoteRequest request;
  const auto id = textAt(json, "id");
  if (!id) throw StateError("remote support: a request without an id");
  request.id = *id;
  if (const auto by = textAt(json, "by")) request.by = *by;
  request.autoAccept = exactlyTrue(json, "auto");
  (void)timeAt(json, "expiresAt");
  return request;
}

RemoteSupportAnswer RemoteSupportAnswer::fromJson(const Json& json) {
  if (!json.is_object()) throw StateError("remote support: the answer is not an object");
  RemoteSupportAnswer answer;
  answer.allowed = exactlyTrue(json, "allowed");
  answer.until = timeAt(json, "until");
  // A null or other non-object "request" means none is waiting, but an object must pass
  // RemoteRequest::fromJson().
  if (const auto it = json.find("request"); it != json.end() && it->is_object()) {
    answer.request = RemoteRequest::fromJson(*it);
  }
  answer.token = textAt(json, "token");
  return answer;
}
