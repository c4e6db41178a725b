// One request for help from staff to the maker's support team, as it is sent
// and as it waits in the outbox while the till is offline.
#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"
#include "keelson/support_request.h"

struct SupportTicket {
  // Made when the contact dialog opens; every send from that dialog repeats
  // it, so the backend and the outbox can tell a retry from a new ticket.
  QString id;
  SupportReason reason = SupportReason::other;
  std::optional<QString> staffId;
  Instant createdAt{};
  nlohmann::ordered_json diagnostics = nlohmann::ordered_json::object();

  // The body of the send call and an entry of the outbox; "staffId" only when there is one.
  [[nodiscard]] nlohmann::ordered_json toJson() const;
  // An outbox entry read back; none when any field does not read.
  static std::optional<SupportTicket> tryParse(const nlohmann::ordered_json& json);

  bool operator==(const SupportTicket&) const = default;
};
