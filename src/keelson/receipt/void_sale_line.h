// One line of a voided sale as the till keeps it for the void report: what
// was taken off, how much of it and for how much.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

#include "keelson/json_fields.h"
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
};
