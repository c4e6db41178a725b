// A receipt search as the sale store answers it: a time window, the searched
// time (the nearest sales first) and the searched amount, each optional but
// the window.
#pragma once

#include <QDate>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"

struct SaleRecord;

struct SaleLookup {
  std::optional<Instant> at{};
  Instant from{};  // inclusive
  Instant to{};    // exclusive
  std::optional<std::int64_t> amountPence{};

  bool operator==(const SaleLookup&) const = default;

  // The search staff ask for: a day of the shop, optionally a time of day in
  // minutes after midnight (1,440 or more runs into the next day) and an
  // exact total. With a time, the window is one hour of real time either
  // side of it, held within the day; without, the whole day. Times are the
  // shop's, so a day on which the clocks change is 23 or 25 hours long.
  [[nodiscard]] static SaleLookup forSearch(QDate day, std::optional<int> minute, std::optional<std::int64_t> pence);

  // The sale's time is in the window and, when an amount is searched for,
  // its total is exactly that amount.
  [[nodiscard]] bool matches(const SaleRecord& sale) const;
  // The order of the results: nearest the searched time first, or newest
  // first without one. Negative when `a` comes before `b`; sales equally
  // near compare equal.
  [[nodiscard]] int compare(const SaleRecord& a, const SaleRecord& b) const;
};
