// A receipt search as the sale store answers it: a time window, the searched
// time (the nearest sales first) and the searched amount, each optional but
// the window.
#pragma once

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"

struct SaleLookup {
  std::optional<Instant> at{};
  Instant from{};  // inclusive
  Instant to{};    // exclusive
  std::optional<std::int64_t> amountPence{};

  bool operator==(const SaleLookup&) const = default;
};
