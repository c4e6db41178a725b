// Till journal entries: the stored names of the events (the shift figures
// count rows by them) and the entries whose contents are worked out when they
// are made: refused sign-ins, approvals with their answers, price checks.
#include <QTest>

#include "keelson/receipt/till_journal_entry.h"

namespace {
// One fixed time is shared by the entries made and the entries expected, so comparing them never
// depends on the clock.
const Instant at{Micros{1'700'000'000'000'000}};
}

// Three things are checked: the event names in both directions, the approval wording both alone
// and inside an entry, and whole entries against ones filled in by hand. The expected entries are
// built without the functions under test, so a value put in the wrong field shows up as a
// difference.
class TestTillJournalEntry : public QObject {
  Q_OBJECT
 private slots:
  void eventsAreStoredByName_data() {
    QTest::addColumn<TillJournalEvent>("event");
    QTest::addColumn<QString>("name");
    // The list is kept by hand, so a new event is covered only once it is added here. Changing a
    // name on the right means that rows already stored under the old name are no longer
    // recognised.
    const QList<std::pair<TillJournalEvent, QString>> names{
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
    };
    // The stored name also serves as the row name, so a failure shows directly which event is
    // wrong.
    for (const auto& [event, name] : names) QTest::newRow(qPrintable(name)) << event << name;
  }
  void eventsAreStoredByName() {
    QFETCH(TillJournalEvent, event);
    QFETCH(QString, name);
    QCOMPARE(toText(event), name);
    // Reading back must give the same event, which also rules out two events in the list sharing
    // one stored name.
    QCOMPARE(tillJournalEventFromText(name), event);
  }

  void unknownNamesAreNoEvent() {
    // Names are matched with their case, so the capital form of a known name is no event. An
    // unknown or empty name gives an empty result rather than some default event.
    QCOMPARE(tillJournalEventFromText("LINE_VOID"), std::nullopt);
    QCOMPARE(tillJournalEventFromText("sale"), std::nullopt);
    QCOMPARE(tillJournalEventFromText(""), std::nullopt);
  }

  void approvalAnswers_data() {
    QTest::addColumn<bool>("approved");
    QTest::addColumn<int>("wrongTries");
    QTest::addColumn<QString>("answer");
    // With no wrong tries the count is left out altogether, and only a count of exactly 1 takes
    // the singular "try".
    QTest::newRow("approved") << true << 0 << "Approved";
    QTest::newRow("approved after one wrong try") << true << 1 << "Approved after 1 wrong try";
    QTest::newRow("approved after two") << true << 2 << "Approved after 2 wrong tries";
    // Without approval the number of wrong tries decides the word: 0 means the request was
    // cancelled, while 1 or more means it was refused.
    QTest::newRow("cancelled") << false << 0 << "Cancelled";
    QTest::newRow("refused after one") << false << 1 << "Refused after 1 wrong try";
    QTest::newRow("refused after three") << false << 3 << "Refused after 3 wrong tries";
  }
  void approvalAnswers() {
    QFETCH(bool, approved);
    QFETCH(int, wrongTries);
    QFETCH(QString, answer);
    QCOMPARE(approvalAnswer(approved, wrongTries), answer);
    // The entry is not told directly whether approval was given; it has to conclude that from
    // whether an approver is present. The flag is therefore turned into an approver here, so both
    // routes must lead to the same answer.
    const std::optional<QString> approver = approved ? std::optional<QString>("boss") : std::nullopt;
    const TillJournalEntry entry = TillJournalEntry::approval("Void sale", approver, at, "shift", "staff",
                                                              {.saleId = "sale-1", .wrongTries = wrongTries});
    QCOMPARE(entry.reason, answer);
    QCOMPARE(entry.approvedBy, approver);
  }

  void entriesCarryTheirFields_data() {
    QTest::addColumn<TillJournalEntry>("made");
    QTest::addColumn<TillJournalEntry>("expected");
    // Fills in only what the events have in common. Each row then adds the fields its own event
    // should carry, and the others keep their default values.
    const auto base = [](TillJournalEvent event, std::optional<QString> shift, std::optional<QString> staff) {
      TillJournalEntry e;
      e.event = event;
      e.occurredAt = at;
      e.shiftId = shift;
      e.staffId = staff;
      return e;
    };
    QTest::newRow("sign in without a shift")
        << TillJournalEntry::signIn(at, std::nullopt, "m1") << base(TillJournalEvent::signIn, std::nullopt, "m1");
    // The missing staff ID decides the reason: nobody matched the ID that was entered. When a
    // staff ID is given, as in the next row, the person was found and the PIN was wrong.
    auto unknown = base(TillJournalEvent::signInRefused, "s1", std::nullopt);
    unknown.reason = "ID not recognised";
    QTest::newRow("refused: unknown ID") << TillJournalEntry::signInRefused(at, "s1", std::nullopt) << unknown;
    auto wrongPin = base(TillJournalEvent::signInRefused, "s1", "m1");
    wrongPin.reason = "Wrong PIN";
    QTest::newRow("refused: wrong PIN") << TillJournalEntry::signInRefused(at, "s1", "m1") << wrongPin;
    QTest::newRow("sign out") << TillJournalEntry::signOut(at, "s1", "m1")
                              << base(TillJournalEvent::signOut, "s1", "m1");
    auto start = base(TillJournalEvent::trainingStart, "s1", "m1");
    start.approvedBy = "boss";
    QTest::newRow("training start") << TillJournalEntry::trainingStart("boss", at, "s1", "m1") << start;
    auto end = base(TillJournalEvent::trainingEnd, "s1", "m1");
    end.reason = "Signed out";
    QTest::newRow("training end") << TillJournalEntry::trainingEnd(at, "Signed out", "s1", "m1") << end;
    QTest::newRow("drawer opened") << TillJournalEntry::drawerOpened(at, "s1", "m1")
                                   << base(TillJournalEvent::drawerOpened, "s1", "m1");
    // The last argument is left out, so there is no sale and no wrong try. With no approver
    // either, the reason becomes "Cancelled" and approvedBy stays empty.
    auto approval = base(TillJournalEvent::approval, "s1", "m1");
    approval.name = "Refund";
    approval.reason = "Cancelled";
    QTest::newRow("approval without a sale")
        << TillJournalEntry::approval("Refund", std::nullopt, at, "s1", "m1") << approval;
    auto check = base(TillJournalEvent::priceCheck, "s1", "m1");
    check.productId = "p1";
    check.name = "Milk";
    check.amountPence = 125;
    check.approvedBy = "boss";
    check.saleId = "sale-1";
    QTest::newRow("price check") << TillJournalEntry::priceCheck("p1", "Milk", 125, "boss", at, "sale-1", "s1", "m1")
                                 << check;
    // Copied from the full price check so that the two differ in the price alone.
    auto noPrice = check;
    noPrice.amountPence.reset();
    QTest::newRow("price check without a price")
        << TillJournalEntry::priceCheck("p1", "Milk", std::nullopt, "boss", at, "sale-1", "s1", "m1") << noPrice;
    // A price of 0 is stored as no price, so this row expects the same entry as the row without
    // one.
    QTest::newRow("price check at 0 has no price")
        << TillJournalEntry::priceCheck("p1", "Milk", 0, "boss", at, "sale-1", "s1", "m1") << noPrice;
  }
  void entriesCarryTheirFields() {
    QFETCH(TillJournalEntry, made);
    QFETCH(TillJournalEntry, expected);
    QCOMPARE(made, expected);
  }
};

// No application object is created, so code tested here must not need one, for example through an
// event loop.
QTEST_APPLESS_MAIN(TestTillJournalEntry)
#include "tst_till_journal_entry.moc"
