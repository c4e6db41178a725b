// The answers and questions of approving a PC as a till: the till the owner
// picks for this PC, the tills of a shop the cloud offers to choose from,
// what two-step sign-in still needs, and the finished set-up.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "core/till/till_identity.h"
#include "keelson/platform/clock.h"

// The till chosen for this PC. No till id asks for a new till.
struct TillPick {
  std::optional<QString> tillId;
  // Take the till over from the PC that is using it.
  bool replace = false;

  bool operator==(const TillPick&) const = default;
};

// A finished enrolment.
struct TillSetup {
  TillIdentity identity;

  bool operator==(const TillSetup&) const = default;
};

// A till of the shop that this PC could be.
struct TillChoice {
  QString id;
  int number = 0;
  QString name;
  // A PC is using the till.
  bool active = false;
  // When the till last talked to the backend.
  std::optional<Instant> lastSeenAt;
  // The PC it is on, and that PC's operating system ("web" for a browser).
  std::optional<QString> deviceName;
  std::optional<QString> os;
  // The till still has changes to send.
  bool hasUnsent = false;

  // Fails with JsonTypeError when "id", "number" or "name" is missing or of
  // the wrong type; every other key falls back quietly.
  [[nodiscard]] static TillChoice fromJson(const nlohmann::ordered_json& json);

  bool operator==(const TillChoice&) const = default;
};

// What two-step sign-in still needs from the owner.
enum class TwoStepNeed {
  // a code from the authenticator app
  code,
  // two-step sign-in is not set up yet
  setup,
};

[[nodiscard]] QString toText(TwoStepNeed need);
[[nodiscard]] std::optional<TwoStepNeed> twoStepNeedFromText(const QString& text);
