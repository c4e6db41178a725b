// The till's side of closing the shop's day: each till's count handed in with
// the shop-wide Z, the cloud's answer of which shifts it closed, and the note
// that another till's Z or the back office closed this till's shift.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

// One till's count handed in with the shop-wide Z.
struct StoreZClose {
  QString shiftId{};
  std::int64_t countedCashPence = 0;
  // Denomination in pence → how many; none when an X count stands for the count.
  std::optional<QMap<std::int64_t, int>> cashCount{};
  std::int64_t floatLeftPence = 0;

  bool operator==(const StoreZClose&) const = default;

  // The till's entry of the close request. Denominations counted as none are
  // left out of "cashCount".
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// The cloud's answer to the close: the shift ids it closed and those it left alone.
struct StoreZCloseAnswer {
  QStringList closed{};
  QStringList skipped{};

  bool operator==(const StoreZCloseAnswer&) const = default;

  // An absent list is empty; a member that is not text throws JsonTypeError.
  [[nodiscard]] static StoreZCloseAnswer fromJson(const nlohmann::ordered_json& json);
  // The answer as the cloud gives it, so a kept answer reads back with fromJson.
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// A close of this till's shift made elsewhere.
struct ClosedByStoreZ {
  std::optional<int> zTillNumber{};  // the till whose shop-wide Z closed it
  bool inBackOffice = false;         // closed from the back office
  std::optional<QString> closedBy{};
  std::optional<std::int64_t> countedCashPence{};

  bool operator==(const ClosedByStoreZ&) const = default;
};
