// A sale left open on the till (its cashier locked the till, was signed out
// for being idle, or the till restarted): who started it and how it was left,
// so the next person signed in can finish or void it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"

// The member of staff a left-open sale belongs to.
struct SaleOwner {
  QString id{};
  QString name{};
  std::int64_t number = 0;  // Staff ID; 0 when there is none

  bool operator==(const SaleOwner&) const = default;

  // "id", "name", and "number" only when above 0.
  [[nodiscard]] OrderedJson toJson() const;
  // None for anything but an object with a text "id"; a "number" that is not
  // a number throws JsonTypeError.
  static std::optional<SaleOwner> fromJson(const OrderedJson& json);
};

// Stored as its name: "lock", "idle", "restart".
enum class LeftHow { lock, idle, restart };

QString toText(LeftHow how);
// The member stored as that word, else none (also for none).
std::optional<LeftHow> leftHowOf(const std::optional<QString>& word);

struct LeftOpenSale {
  SaleOwner owner{};
  std::optional<Instant> startedAt{};  // the time inside the basket's id
  std::optional<Instant> lastItemAt{};
  std::optional<Instant> leftAt{};
  std::optional<LeftHow> leftHow{};

  bool operator==(const LeftOpenSale&) const = default;

  struct Changes {
    std::optional<SaleOwner> owner{};
    std::optional<Instant> startedAt{};
    bool clearStartedAt = false;
    std::optional<Instant> lastItemAt{};
    bool clearLastItemAt = false;
    std::optional<Instant> leftAt{};
    bool clearLeftAt = false;
    std::optional<LeftHow> leftHow{};
    bool clearLeftHow = false;
  };
  [[nodiscard]] LeftOpenSale copyWith(const Changes& changes) const;
};

// The instant inside a version-7 UUID (its first 48 bits, milliseconds since
// 1970 UTC), or none for another kind of id.
std::optional<Instant> uuidV7Time(const std::optional<QString>& id);
