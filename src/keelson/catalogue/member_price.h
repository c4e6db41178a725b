// A product's special price for loyalty members: possibly for one tier or
// group only, between two instants, and during a daily window of shop time.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"

struct ShopDateTime;

struct MemberPrice {
  std::int64_t price = 0;  // pence for one unit
  std::optional<QString> id{};
  std::optional<QString> name{};
  std::optional<QString> tier{};       // tier or group code; none means every member
  std::optional<QString> hoursFrom{};  // HH:MM, start of the daily window
  std::optional<QString> hoursTo{};    // HH:MM, end of the daily window
  std::optional<Instant> startsAt{};   // first instant at which the price runs
  std::optional<Instant> endsAt{};     // first instant at which it no longer runs

  bool operator==(const MemberPrice&) const = default;

  struct Changes {
    std::optional<std::int64_t> price{};
    std::optional<QString> id{};
    bool clearId = false;
    std::optional<QString> name{};
    bool clearName = false;
    std::optional<QString> tier{};
    bool clearTier = false;
    std::optional<QString> hoursFrom{};
    bool clearHoursFrom = false;
    std::optional<QString> hoursTo{};
    bool clearHoursTo = false;
    std::optional<Instant> startsAt{};
    bool clearStartsAt = false;
    std::optional<Instant> endsAt{};
    bool clearEndsAt = false;
  };
  [[nodiscard]] MemberPrice copyWith(const Changes& changes) const;

  // Reads the member-price JSON the product query delivers. Anything that is
  // not a JSON array in text gives none; malformed elements are skipped.
  static QList<MemberPrice> listFromJson(const std::optional<QString>& raw);

  // Whether the price runs at `now`. The dates are judged as instants, the
  // daily window on the shop's clock (`shopNow` is `now` in shop time).
  [[nodiscard]] bool activeAt(Instant now, const ShopDateTime& shopNow) const;

  // Minutes after midnight of an "HH:MM" text from 00:00 to 23:59, else none.
  static std::optional<int> _minutes(const std::optional<QString>& text);
};
