// What screens show of remote support: a request waiting for staff, a
// session running until its end time, or a session the cloud or the clock ended.
#pragma once

#include <QString>

#include <chrono>
#include <optional>

#include "features/support/data/remote_support_answer.h"
#include "keelson/platform/clock.h"

struct RemoteSupportState {
  static constexpr std::chrono::seconds kEndingSoon{300};

  bool active = false;
  std::optional<Instant> until;
  // The member of staff who allowed the session, or "automatic approval".
  std::optional<QString> allowedBy;
  // Who asked for the session.
  std::optional<QString> by;
  // A request waiting for staff.
  std::optional<RemoteRequest> request;
  // The last session was ended by the cloud or by its end time.
  bool ended = false;

  [[nodiscard]] RemoteSupportState withRequest(std::optional<RemoteRequest> waiting) const;
  // The session's time left: zero unless running with an end time, never below zero.
  [[nodiscard]] std::chrono::seconds left(Instant now) const;
  [[nodiscard]] bool endingSoon(Instant now) const;

  bool operator==(const RemoteSupportState&) const = default;
};

// "12 min", "1 h 05 min": whole minutes rounded up.
[[nodiscard]] QString leftText(std::chrono::seconds left);
