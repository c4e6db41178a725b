/*
 * Makes till journal entries and converts event kinds to and from their stored names. Each maker
 * starts from the shared entry helper, which fills in the event, time, shift and staff member, and
 * then adds only the fields its kind needs; the rest stay none. The two conversions read one
 * table, so a name written by one is understood by the other. The answer text of an approval is
 * worked out separately, so it can be had without building an entry.
 */
#include "keelson/receipt/till_journal_entry.h"

#include <array>
#include <utility>

namespace {
// Each event needs one row here. An event without a row would be written as an empty text and
// could not be read back. The size is written out, so it has to grow with the table: too small
// does not compile, and too large leaves rows with a null name.
constexpr std::array<std::pair<TillJournalEvent, const char*>, 22> kNames{{
    {TillJournalEvent::lineVoid, "line_void"},
    {TillJournalEvent::hold, "hold"},
    {TillJournalEvent::recall, "recall"},
    {TillJournalEvent::priceCheck, "price_check"},
    {TillJournalEvent::drawerOpened, "drawer_opened"},
    {TillJournalEvent::zMissed, "z_missed"},
    {TillJournalEvent::transactionVoid, "transaction_void"},
    {TillJournalEvent::voidItem, "void_item"},
    {TillJournalEvent::signIn, "sign_in"},
    {TillJournalEvent::signOut, "sign_out"},
    {TillJournalEvent::signInRefused, "sign_in_refused"},
    {TillJournalEvent::approval, "approval"},
    {TillJournalEvent::ageCheck, "age_check"},
    {TillJournalEvent::xStarted, "x_started"},
    {TillJournalEvent::zStarted, "z_started"},
    {TillJournalEvent::receiptPrinted, "receipt_printed"},
    {TillJournalEvent::safeDropNear, "safe_drop_near"},
    {TillJournalEvent::safeDropOver, "safe_drop_over"},
    {TillJournalEvent::trainingStart, "training_start"},
    {TillJournalEvent::trainingEnd, "training_end"},
    {TillJournalEvent::practiceTerminalChosen, "practice_terminal_chosen"},
    {TillJournalEvent::zRulesFallback, "z_rules_fallback"},
}};

// Leaves approvedBy, saleId, name, amounts and reason as none for the caller to fill in.
TillJournalEntry entry(TillJournalEvent event, Instant at, const std::optional<QString>& shiftId,
                       const std::optional<QString>& staffId) {
  TillJournalEntry e;
  e.event = event;
  e.occurredAt = at;
  e.shiftId = shiftId;
  e.staffId = staffId;
  return e;
}

// Only exactly 1 takes the singular; approvalAnswer calls this with 1 or more.
QString wrongTriesText(int tries) {
  return tries == 1 ? QStringLiteral("1 wrong try") : QStringLiteral("%1 wrong tries").arg(tries);
}
}  // namespace

QString toText(TillJournalEvent event) {
  for (const auto& [known, name] : kNames)
    if (known == event) return QString::fromLatin1(name);
  // Reached only for a value with no row in kNames; the result is a null string, not an error.
  return {};
}

// The match is exact and case-sensitive, so "Hold" is not "hold". An unknown name gives none,
// leaving the caller to decide what to do with such a row.
std::optional<TillJournalEvent> tillJournalEventFromText(const QString& name) {
  for (const auto& [event, known] : kNames)
    if (name == QLatin1String(known)) return event;
  return std::nullopt;
}

TillJournalEntry TillJournalEntry::signIn(Instant at, const std::optional<QString>& shiftId, const QString& staffId) {
  return entry(TillJournalEvent::signIn, at, shiftId, staffId);
}

TillJournalEntry TillJournalEntry::signInRefused(Instant at, const std::optional<QString>& shiftId,
                                                 const std::optional<QString>& staffId) {
  TillJournalEntry e = entry(TillJournalEvent::signInRefused, at, shiftId, staffId);
  // A staff id is present only when the ID matched somebody, so what failed then was the PIN.
  e.reason = staffId ? QStringLiteral("Wrong PIN") : QStringLiteral("ID not recognised");
  return e;
}

TillJournalEntry TillJournalEntry::signOut(Instant at, const std::optional<QString>& shiftId, const QString& staffId) {
  return entry(TillJournalEvent::signOut, at, shiftId, staffId);
}

TillJournalEntry TillJournalEntry::trainingStart(const QString& approvedBy, Instant at,
                                                 const std::optional<QString>& shiftId, const QString& staffId) {
  TillJournalEntry e = entry(TillJournalEvent::trainingStart, at, shiftId, staffId);
  e.approvedBy = approvedBy;
  return e;
}

TillJournalEntry TillJournalEntry::trainingEnd(Instant at, const QString& reason, const std::optional<QString>& shiftId,
                                               const QString& staffId) {
  TillJournalEntry e = entry(TillJournalEvent::trainingEnd, at, shiftId, staffId);
  e.reason = reason;
  return e;
}

TillJournalEntry TillJournalEntry::practiceTerminalChosen(const QString& approvedBy, Instant at,
                                                          const std::optional<QString>& shiftId,
                                                          const std::optional<QString>& staffId) {
  TillJournalEntry e = entry(TillJournalEvent::practiceTerminalChosen, at, shiftId, staffId);
  e.approvedBy = approvedBy;
  // Fixed text, kept in the name field.
  e.name = QStringLiteral("Practice card machine");
  return e;
}

TillJournalEntry TillJournalEntry::zRulesFallback(const QStringList& reads, Instant at,
                                                  const std::optional<QString>& shiftId,
                                                  const std::optional<QString>& staffId) {
  TillJournalEntry e = entry(TillJournalEvent::zRulesFallback, at, shiftId, staffId);
  // Two failed reads "a" and "b" are kept as "a; b", in the order given. An empty list stores an
  // empty reason rather than none.
  e.reason = reads.join(QStringLiteral("; "));
  return e;
}

TillJournalEntry TillJournalEntry::drawerOpened(Instant at, const std::optional<QString>& shiftId,
                                                const QString& staffId) {
  return entry(TillJournalEvent::drawerOpened, at, shiftId, staffId);
}

// One event covers every outcome: whether approvedBy is present, together with the count of wrong
// tries, decides the answer stored as the reason. An action that was refused or cancelled is
// therefore journalled too, with approvedBy left as none.
TillJournalEntry TillJournalEntry::approval(const QString& action, const std::optional<QString>& approvedBy, Instant at,
                                            const std::optional<QString>& shiftId, const QString& staffId,
                                            const ApprovalOptions& options) {
  TillJournalEntry e = entry(TillJournalEvent::approval, at, shiftId, staffId);
  e.name = action;
  e.approvedBy = approvedBy;
  e.saleId = options.saleId;
  e.reason = approvalAnswer(approvedBy.has_value(), options.wrongTries);
  return e;
}

TillJournalEntry TillJournalEntry::priceCheck(const QString& productId, const QString& productName,
                                              std::optional<std::int64_t> pricePence,
                                              const std::optional<QString>& approvedBy, Instant at,
                                              const std::optional<QString>& saleId,
                                              const std::optional<QString>& shiftId, const QString& staffId) {
  TillJournalEntry e = entry(TillJournalEvent::priceCheck, at, shiftId, staffId);
  e.productId = productId;
  e.name = productName;
  // A price of 0 leaves the amount as none, so a product priced at 0 and one without a price give
  // the same entry.
  if (pricePence && *pricePence != 0) e.amountPence = pricePence;
  e.approvedBy = approvedBy;
  e.saleId = saleId;
  return e;
}

// With no wrong tries, a missing approval means the request was dropped, hence "Cancelled"; after
// wrong tries it counts as refused. So not approved with 2 tries gives "Refused after 2 wrong
// tries", and approved with 1 gives "Approved after 1 wrong try". A negative count is treated as
// 0.
QString approvalAnswer(bool approved, int wrongTries) {
  if (wrongTries <= 0) return approved ? QStringLiteral("Approved") : QStringLiteral("Cancelled");
  return (approved ? QStringLiteral("Approved after ") : QStringLiteral("Refused after ")) + wrongTriesText(wrongTries);
}
