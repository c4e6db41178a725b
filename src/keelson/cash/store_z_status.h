// The shop-wide Z as the cloud reports it: which till runs it, whether the day
// is closed from the back office instead, each till's shift and cash, and the
// tills that stop it. Read from the cloud's answer; a malformed answer throws
// JsonTypeError.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/platform/clock.h"

// An X count that can stand for a till's Z count.
struct XCount {
  std::int64_t countedPence = 0;
  Instant at{};

  bool operator==(const XCount&) const = default;

  [[nodiscard]] static XCount fromJson(const nlohmann::ordered_json& json);
};

// One till of the shop in the shop-wide Z.
struct StoreZTill {
  QString tillId{};
  int number = 0;
  QString name{};
  QString shiftId{};
  std::optional<QString> openedBy{};
  std::optional<QString> openedByName{};
  std::int64_t floatPence = 0;
  std::int64_t expectedCashPence = 0;
  std::optional<std::int64_t> tillFloatPence{};
  std::int64_t safeDropPence = 0;
  bool online = false;
  bool xDone = false;
  int held = 0;    // parked sales still open
  int unsent = 0;  // sales not yet uploaded
  std::optional<XCount> xCount{};
  QStringList earlierShiftIds{};
  std::optional<std::int64_t> dayFloatPence{};
  std::optional<std::int64_t> dayExpectedCashPence{};
  std::optional<std::int64_t> daySafeDropPence{};

  bool operator==(const StoreZTill&) const = default;

  // A missing "online" or "xDone" reads as false: a till the cloud says
  // nothing of is never taken as online with its X done, so the shop's Z
  // cannot close over a drawer nobody counted.
  [[nodiscard]] static StoreZTill fromJson(const nlohmann::ordered_json& json);
};

// A till that stops the shop-wide Z.
struct StoreZBlocker {
  int number = 0;
  QString name{};
  QString reason{};  // "unsent", "not_connected", or anything else for a missing X report

  bool operator==(const StoreZBlocker&) const = default;

  [[nodiscard]] static StoreZBlocker fromJson(const nlohmann::ordered_json& json);
  // What the cash screen shows for it.
  [[nodiscard]] QString words() const;
  // True when the day can then only be closed from the back office.
  [[nodiscard]] bool inBackOffice() const;
};

// What the cloud says about the shop's day. The default value stands for a
// till that cannot ask: the Z may run on its own.
struct StoreZStatus {
  std::optional<int> masterNumber{};  // the till that runs the shop-wide Z
  bool dayInBackOffice = false;
  bool mayRunZ = true;
  QList<StoreZTill> tills{};
  QList<StoreZBlocker> blockers{};

  bool operator==(const StoreZStatus&) const = default;

  // The day is closed from the back office: what a refused (403) status call means.
  [[nodiscard]] static StoreZStatus backOffice();
  [[nodiscard]] static StoreZStatus fromJson(const nlohmann::ordered_json& json);
};
