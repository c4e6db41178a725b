// A voided sale as the till keeps it for the void report: who voided it,
// who approved it, why, and what was taken off, line by line.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/till_journal_entry.h"

struct VoidSaleLine {
  QString name{};
  std::int64_t quantityMilli = 1000;
  std::int64_t amountPence = 0;

  bool operator==(const VoidSaleLine&) const = default;

  // One line per item entry, in order: no name reads as empty text, no
  // quantity as one unit, no amount as 0.
  [[nodiscard]] static QList<VoidSaleLine> fromEntries(const QList<TillJournalEntry>& entries);
  // {"name", "quantityMilli", "amountPence"}.
  [[nodiscard]] OrderedJson toJson() const;
  // The same defaults as fromEntries for absent members. Throws
  // JsonTypeError for a member of the wrong type or a value that is no object.
  [[nodiscard]] static VoidSaleLine fromJson(const OrderedJson& json);
};

struct VoidSaleRecord {
  Instant occurredAt{};
  QString staffId{};
  std::optional<QString> approvedBy{};
  std::int64_t itemCount = 0;
  // None when the lines were not kept or could not be read.
  std::optional<QList<VoidSaleLine>> lines{};
  std::int64_t amountPence = 0;
  std::optional<QString> reason{};

  bool operator==(const VoidSaleRecord&) const = default;
};
