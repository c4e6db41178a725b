// A recorded wastage as the till hands it back: its id and number, when it
// was recorded, the printed slip number when the shop numbers its slips, and
// the lines of the wastage slip.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/wastage_line.h"
#include "keelson/platform/clock.h"

struct WastageRecord {
  QString id{};
  std::int64_t number = 0;
  Instant occurredAt{};
  std::optional<QString> slipNumber{};
  QList<WastageSlipLine> lines{};
  // The slip shows what the wasted goods cost the shop.
  bool withCosts = false;

  bool operator==(const WastageRecord&) const = default;
};
