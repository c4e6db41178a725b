// What the backend says about remote support: whether a session is allowed
// now and until when, the request waiting at the till, and the change token
// of the long poll. The heartbeat's answer carries the same in "remoteSupport".
#pragma once

#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

struct RemoteRequest {
  static inline const QString kDefaultBy = QStringLiteral("Vantrel support");

  QString id;
  // Who asks; the default when the backend names nobody.
  QString by = kDefaultBy;
  // The till accepts this request by itself.
  bool autoAccept = false;

  // Throws StateError when "id" is missing or "expiresAt" is not a time.
  static RemoteRequest fromJson(const nlohmann::ordered_json& json);

  bool operator==(const RemoteRequest&) const = default;
};

struct RemoteSupportAnswer {
  bool allowed = false;
  std::optional<Instant> until;
  std::optional<RemoteRequest> request;
  std::optional<QString> token;

  // The data of the envelope; throws StateError on a form it cannot read.
  static RemoteSupportAnswer fromJson(const nlohmann::ordered_json& json);
};
