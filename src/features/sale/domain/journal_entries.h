// Till journal entries about the open sale's lines and age checks: voiding a
// line or some of its units, taking an item off, and the answer to an age
// check, with the quantities and amounts worked out from the basket line.
#pragma once

#include <QString>

#include <optional>

#include "features/sale/domain/age_check.h"
#include "features/sale/domain/basket_line.h"
#include "keelson/receipt/till_journal_entry.h"

// `unitsVoided` is none for the whole line; units are packs on a scanned
// weighed line. A part of a line records its share of the line's total.
[[nodiscard]] TillJournalEntry lineVoidEntry(const BasketLine& line, const std::optional<QString>& approvedBy,
                                             Instant at, std::optional<int> unitsVoided,
                                             const std::optional<QString>& saleId,
                                             const std::optional<QString>& shiftId, const QString& staffId);

[[nodiscard]] TillJournalEntry voidItemEntry(const BasketLine& line, const std::optional<QString>& approvedBy,
                                             Instant at, const std::optional<QString>& saleId,
                                             const std::optional<QString>& shiftId, const QString& staffId);

// A refusal records its reason's code in `idShown` when the reason has one.
[[nodiscard]] TillJournalEntry ageCheckEntry(const QString& productId, const QString& productName, int minAge,
                                             const AgeCheckAnswer& answer, Instant at,
                                             const std::optional<QString>& saleId,
                                             const std::optional<QString>& shiftId, const QString& staffId);
