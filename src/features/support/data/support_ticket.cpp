/*
 * Writes a ticket as JSON for the backend and the outbox, and reads outbox entries back.
 * tryParse() must accept what toJson() writes, or a waiting ticket is dropped by the flush.
 */
#include "features/support/data/support_ticket.h"

#include "core/net/app_version.h"
#include "keelson/format/shop_time.h"

using Json = nlohmann::ordered_json;

Json SupportTicket::toJson() const {
  Json json;
  json["id"] = id.toStdString();
  // Taken when the JSON is made and not read back by tryParse(), so a ticket sent after an update
  // names the version running then.
  json["appVersion"] = appVersionText().toStdString();
  json["reason"] = wireId(reason).toStdString();
  if (staffId) json["staffId"] = staffId->toStdString();
  json["createdAt"] = isoNow(createdAt).toStdString();
  // tryParse() rejects diagnostics that are not an object, so such a value is written as an empty
  // one.
  json["diagnostics"] = diagnostics.is_object() ? diagnostics : Json::object();
  return json;
}

std::optional<SupportTicket> SupportTicket::tryParse(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto text = [&json](const char* key) -> std::optional<QString> {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
  };
  SupportTicket ticket;
  const auto id = text("id");
  if (!id) return std::nullopt;
  ticket.id = *id;
  const auto reasonId = text("reason");
  const auto reason = reasonId ? supportReasonFromId(*reasonId) : std::nullopt;
  if (!reason) return std::nullopt;
  ticket.reason = *reason;
  // Null counts as no staff member; another type rejects the whole ticket.
  if (const auto it = json.find("staffId"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    ticket.staffId = QString::fromStdString(it->get<std::string>());
  }
  const auto createdText = text("createdAt");
  const auto created = createdText ? parseDateTime(*createdText) : std::nullopt;
  if (!created) return std::nullopt;
  ticket.createdAt = *created;
  // Missing diagnostics keep the default empty object, but null is rejected.
  if (const auto it = json.find("diagnostics"); it != json.end()) {
    if (!it->is_object()) return std::nullopt;
    ticket.diagnostics = *it;
  }
  return ticket;
}
