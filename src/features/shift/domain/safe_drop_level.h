// The drawer's cash against the shop's safe-drop limit: below the warning
// level, at or above it, or over the limit itself.
#pragma once

#include <cstdint>
#include <optional>

enum class SafeDropLevel { none, near, over };

// Over the limit is `over`; else, when the shop warns at `warnPercent` of the
// limit (none: no warning), an expected cash of at least that share is
// `near`. No limit gives `none`.
[[nodiscard]] inline SafeDropLevel safeDropLevelOf(std::int64_t expectedPence, std::optional<std::int64_t> limitPence,
                                                   std::optional<int> warnPercent) {
  if (!limitPence) return SafeDropLevel::none;
  if (expectedPence > *limitPence) return SafeDropLevel::over;
  // Compared in whole pence times a hundred, so no rounding decides it.
  if (warnPercent && expectedPence * 100 >= *limitPence * *warnPercent) return SafeDropLevel::near;
  return SafeDropLevel::none;
}
