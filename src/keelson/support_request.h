// A support request the till sent or still has queued, and the reasons staff
// can give when they ask for support.
#pragma once

#include <QString>

#include <array>
#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

struct SupportRequest {
  // The support number the backend gave; none while the request waits to be sent.
  std::optional<qint64> number;
  std::optional<Instant> sentAt;
  // The number the person left for a call back.
  std::optional<QString> phone;

  [[nodiscard]] bool queued() const { return !number.has_value(); }

  // Exactly the keys "number", "sentAt" (UTC ISO-8601) and "phone", each null when none.
  [[nodiscard]] nlohmann::ordered_json toJson() const;
  // Tolerant of what an older or damaged record holds: a fractional number is
  // truncated; a time that does not parse, or a value of the wrong type, reads as none.
  static SupportRequest fromJson(const nlohmann::ordered_json& json);

  bool operator==(const SupportRequest&) const = default;
};

// In the order the reasons are offered.
enum class SupportReason {
  tillNotWorking,
  printer,
  cardMachine,
  drawer,
  scanner,
  signingIn,
  pricesAndProducts,
  stock,
  reports,
  payments,
  accountAndBilling,
  other,
};

inline constexpr std::array kSupportReasons{
    SupportReason::tillNotWorking, SupportReason::printer,   SupportReason::cardMachine,       SupportReason::drawer,
    SupportReason::scanner,        SupportReason::signingIn, SupportReason::pricesAndProducts, SupportReason::stock,
    SupportReason::reports,        SupportReason::payments,  SupportReason::accountAndBilling, SupportReason::other,
};

// The id sent with a support ticket and read back from stored tickets.
[[nodiscard]] QString wireId(SupportReason reason);
// The words on the reason's choice chip.
[[nodiscard]] QString label(SupportReason reason);
// The reason whose wire id is exactly `id`, or none.
[[nodiscard]] std::optional<SupportReason> supportReasonFromId(const QString& id);
