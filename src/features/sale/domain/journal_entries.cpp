/*
 * Builds till journal entries for voids and age checks and hands them back without storing them.
 * Both void builders start from lineEntry, which fills in the product, the approver and where and
 * when it happened, and then add their own quantity and amount. An age check has no basket line to
 * draw on, so it fills its entry itself.
 */
#include "features/sale/domain/journal_entries.h"

#include "keelson/rounding.h"

namespace {
TillJournalEntry lineEntry(TillJournalEvent event, const BasketLine& line, const std::optional<QString>& approvedBy,
                           Instant at, const std::optional<QString>& saleId, const std::optional<QString>& shiftId,
                           const QString& staffId) {
  TillJournalEntry e;
  e.event = event;
  e.occurredAt = at;
  e.productId = line.product.id;
  e.name = line.product.displayName();
  e.approvedBy = approvedBy;
  e.saleId = saleId;
  e.shiftId = shiftId;
  e.staffId = staffId;
  return e;
}
}  // namespace

TillJournalEntry lineVoidEntry(const BasketLine& line, const std::optional<QString>& approvedBy, Instant at,
                               std::optional<int> unitsVoided, const std::optional<QString>& saleId,
                               const std::optional<QString>& shiftId, const QString& staffId) {
  TillJournalEntry e = lineEntry(TillJournalEvent::lineVoid, line, approvedBy, at, saleId, shiftId, staffId);
  const int count = line.count();
  // No unitsVoided means the whole line.
  const int voided = unitsVoided.value_or(count);
  // A counted line records units in thousandths, so 2 voided gives 2000. A scanned pack records
  // its share: quantityMilli 1500 over 3 packs with 1 voided gives 1500 / 3 * 1 = 500. Other lines
  // record their full quantityMilli, whatever unitsVoided says.
  if (line.counted())
    e.quantityMilli = std::int64_t(voided) * 1000;
  else if (line.scannedPack() && line.packs > 0)
    e.quantityMilli = *line.quantityMilli / line.packs * voided;
  else
    e.quantityMilli = line.quantityMilli;
  const std::int64_t total = line.totalPence();
  // A part void takes its share of the total: 1 of 4 units on a line of 1000 gives 250. A count of
  // 0 takes the whole total, which also keeps the division from dividing by zero.
  e.amountPence = voided == count || count == 0 ? total : roundedDiv(WideInt(voided) * total, count);
  return e;
}

TillJournalEntry voidItemEntry(const BasketLine& line, const std::optional<QString>& approvedBy, Instant at,
                               const std::optional<QString>& saleId, const std::optional<QString>& shiftId,
                               const QString& staffId) {
  TillJournalEntry e = lineEntry(TillJournalEvent::voidItem, line, approvedBy, at, saleId, shiftId, staffId);
  // Covers the whole line: quantityMilli when there is one, otherwise the units, so 3 gives 3000.
  e.quantityMilli = line.quantityMilli.value_or(std::int64_t(line.quantity) * 1000);
  e.amountPence = line.totalPence();
  return e;
}

TillJournalEntry ageCheckEntry(const QString& productId, const QString& productName, int minAge,
                               const AgeCheckAnswer& answer, Instant at, const std::optional<QString>& saleId,
                               const std::optional<QString>& shiftId, const QString& staffId) {
  TillJournalEntry e;
  e.event = TillJournalEvent::ageCheck;
  e.occurredAt = at;
  e.productId = productId;
  e.name = productName;
  e.minAge = minAge;
  e.outcome = answer.passed ? QStringLiteral("passed") : QStringLiteral("refused");
  std::optional<QString> reasonCode;
  if (!answer.passed && answer.reason) reasonCode = codeOf(*answer.reason);
  // A refusal with a reason puts that reason's code here in place of the ID shown.
  e.idShown = reasonCode.value_or(toText(answer.idShown));
  // The passing reason is used only when there is no refusal reason.
  e.reason = answer.refusedBecause() ? answer.refusedBecause() : answer.passedBecause();
  e.saleId = saleId;
  e.shiftId = shiftId;
  e.staffId = staffId;
  return e;
}
