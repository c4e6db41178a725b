// A sale voided before payment, as kept for the reprint of its void: the
// items it had (each from the journal entry of a voided item), or none when
// they were not kept or cannot be read.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"

struct VoidSaleLine {
  QString name{};
  std::int64_t quantityMilli = 1000;
  std::int64_t amountPence = 0;

  bool operator==(const VoidSaleLine&) const = default;
};

struct VoidSaleRecord {
  Instant occurredAt{};
  QString staffId{};
  std::optional<QString> approvedBy{};
  int itemCount = 0;
  std::optional<QList<VoidSaleLine>> lines{};
  std::int64_t amountPence = 0;
  std::optional<QString> reason{};

  bool operator==(const VoidSaleRecord&) const = default;
};
