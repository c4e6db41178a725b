// The words of the question asked before a till that another PC is using is
// moved to this one: where that till is, when it was last seen, and whether
// someone may be selling on it right now.
#pragma once

#include <QString>

#include <optional>

#include "features/auth/domain/till_choice.h"
#include "keelson/platform/clock.h"

// A till seen less than this long before now may have someone selling on it.
inline constexpr Micros kRecentlySeen{300'000'000};

// True when the till was seen less than five minutes before `now`, or after
// it (the two clocks disagree); false when it was never seen.
[[nodiscard]] bool seenRecently(std::optional<Instant> seen, Instant now);

// "It was last seen 10 seconds ago.", "… yesterday at 9:05 pm." and so on;
// "It hasn’t been seen yet." without a seen time. Times of day and calendar
// days are read on the shop's clock.
[[nodiscard]] QString lastSeenSentence(std::optional<Instant> seen, Instant now);

// Where the till is, as a sentence ending in a blank, in three runs so the
// PC's name can be shown in a heavier weight: "Till 2 is on " + "BACK-PC" +
// ". ", or, without a PC name, "Till 2 is on a web browser. " or
// "Till 2 is on another PC. " with the other two runs empty.
struct TillWhere {
  QString before;
  QString deviceName;
  QString after;

  [[nodiscard]] QString text() const { return before + deviceName + after; }
  bool operator==(const TillWhere&) const = default;
};

[[nodiscard]] TillWhere whereTillIs(const TillChoice& till);
