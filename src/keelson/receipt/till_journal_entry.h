// One event of the till journal: the append-only record of what happened at
// the till besides the sales themselves (sign-ins, approvals, age and price
// checks, voids, parked sales, receipt prints, X and Z starts, training).
// Each event kind is stored by name in the journal tables and is also the
// name of its kind in the till's hash-chained journal.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"

// The shift figures and reports count journal rows by these stored names, so
// they never change.
enum class TillJournalEvent {
  lineVoid,
  hold,
  recall,
  priceCheck,
  drawerOpened,
  zMissed,
  transactionVoid,
  voidItem,
  signIn,
  signOut,
  signInRefused,
  approval,
  ageCheck,
  xStarted,
  zStarted,
  receiptPrinted,
  safeDropNear,
  safeDropOver,
  trainingStart,
  trainingEnd,
  practiceTerminalChosen,
  zRulesFallback,
};

// "line_void", "hold", "recall", "price_check", …
QString toText(TillJournalEvent event);
std::optional<TillJournalEvent> tillJournalEventFromText(const QString& name);

// Every field but the event and its time is optional. The comments name the
// `till_journal` column that stores each field.
struct TillJournalEntry {
  TillJournalEvent event = TillJournalEvent::signIn;  // event
  std::optional<QString> shiftId{};                   // shift_id
  std::optional<QString> staffId{};                   // staff_id: who did it
  std::optional<QString> approvedBy{};                // approved_by
  Instant occurredAt{};                               // occurred_at
  // sale_id: the sale or open basket concerned (a basket's id becomes its sale's).
  std::optional<QString> saleId{};
  std::optional<QString> heldSaleId{};  // held_sale_id
  std::optional<QString> productId{};   // product_id
  // name: a product's name, an action's name or an item-count summary.
  std::optional<QString> name{};
  std::optional<std::int64_t> quantityMilli{};  // quantity_milli
  std::optional<std::int64_t> amountPence{};    // amount_pence
  std::optional<QString> reasonId{};            // reason_id
  std::optional<QString> reason{};              // reason: a reason or an answer
  std::optional<QString> outcome{};             // outcome: "passed" or "refused"
  std::optional<QString> idShown{};             // id_shown
  std::optional<int> minAge{};                  // min_age
  // left_by: who left an open sale that someone else took over or voided.
  std::optional<QString> leftBy{};

  bool operator==(const TillJournalEntry&) const = default;

  // --- Entries whose contents are worked out here ---
  [[nodiscard]] static TillJournalEntry signIn(Instant at, const std::optional<QString>& shiftId,
                                               const QString& staffId);
  // `staffId` is none when the Staff ID entered matched nobody.
  [[nodiscard]] static TillJournalEntry signInRefused(Instant at, const std::optional<QString>& shiftId,
                                                      const std::optional<QString>& staffId);
  [[nodiscard]] static TillJournalEntry signOut(Instant at, const std::optional<QString>& shiftId,
                                                const QString& staffId);
  [[nodiscard]] static TillJournalEntry trainingStart(const QString& approvedBy, Instant at,
                                                      const std::optional<QString>& shiftId, const QString& staffId);
  [[nodiscard]] static TillJournalEntry trainingEnd(Instant at, const QString& reason,
                                                    const std::optional<QString>& shiftId, const QString& staffId);
  // The practice card machine, which charges nothing, chosen on a live till:
  // who chose it and who approved it.
  [[nodiscard]] static TillJournalEntry practiceTerminalChosen(const QString& approvedBy, Instant at,
                                                               const std::optional<QString>& shiftId,
                                                               const std::optional<QString>& staffId);
  // The Z rules let this till run the Z because `reads` (the looks-up that
  // failed or gave no answer, in the order tried) could not be made.
  [[nodiscard]] static TillJournalEntry zRulesFallback(const QStringList& reads, Instant at,
                                                       const std::optional<QString>& shiftId,
                                                       const std::optional<QString>& staffId);
  [[nodiscard]] static TillJournalEntry drawerOpened(Instant at, const std::optional<QString>& shiftId,
                                                     const QString& staffId);
  struct ApprovalOptions {
    std::optional<QString> saleId{};
    int wrongTries = 0;
  };
  // An action put to an approver: approved when an approver is given.
  [[nodiscard]] static TillJournalEntry approval(const QString& action, const std::optional<QString>& approvedBy,
                                                 Instant at, const std::optional<QString>& shiftId,
                                                 const QString& staffId, const ApprovalOptions& options);
  [[nodiscard]] static TillJournalEntry approval(const QString& action, const std::optional<QString>& approvedBy,
                                                 Instant at, const std::optional<QString>& shiftId,
                                                 const QString& staffId) {
    return approval(action, approvedBy, at, shiftId, staffId, ApprovalOptions{});
  }
  // `pricePence` is none when the product has no price (a price of 0 counts as none).
  [[nodiscard]] static TillJournalEntry priceCheck(const QString& productId, const QString& productName,
                                                   std::optional<std::int64_t> pricePence,
                                                   const std::optional<QString>& approvedBy, Instant at,
                                                   const std::optional<QString>& saleId,
                                                   const std::optional<QString>& shiftId, const QString& staffId);
};

// The answer recorded for an approval: "Approved", "Cancelled", or "Approved
// after …" / "Refused after …" with "1 wrong try" or "n wrong tries".
[[nodiscard]] QString approvalAnswer(bool approved, int wrongTries);
