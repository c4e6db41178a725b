// The till journal in a real till database: every entry gets its journal row
// and audit row, and shift events also a shift-journal row; a whole-sale
// void keeps its items and a void sale for thirty days; receipt prints are
// counted under their key.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include "features/sale/data/sale_db_fixture.h"

// Runs the till's journal calls against a real till database and reads the tables back with plain
// SQL. An entry built by the helpers goes through logJournal, logTransactionVoid or
// recordReceiptPrinted, and the tests then compare the journal, audit, shift-journal, void and
// print-count rows it left. Each test builds its own SaleShop, so no rows pass from one to the
// next. The metatype lets Qt Test carry the event through a data table's column.
Q_DECLARE_METATYPE(TillJournalEvent)

namespace {

// The entry has no sale id, quantity, approver or reason, so a test sets just what it is about.
// The 120 pence is compared again in the shift-event test; change both together.
TillJournalEntry entryOf(TillJournalEvent event, Instant at) {
  TillJournalEntry entry;
  entry.event = event;
  entry.shiftId = "shift-1";
  entry.staffId = "staff-1";
  entry.occurredAt = at;
  entry.amountPence = 120;
  return entry;
}

// A quantity of nullopt stands for a line that was voided without one; the whole-sale test relies
// on that for its bag.
TillJournalEntry item(const QString& name, std::optional<std::int64_t> milli, std::int64_t pence, Instant at) {
  TillJournalEntry entry = entryOf(TillJournalEvent::voidItem, at);
  entry.name = name;
  entry.quantityMilli = milli;
  entry.amountPence = pence;
  return entry;
}

}  // namespace

class TestPowerSyncSaleJournal : public QObject {
  Q_OBJECT

 private slots:
  void shiftEventsAlsoGoToTheShiftJournal_data() {
    QTest::addColumn<TillJournalEvent>("event");
    QTest::addColumn<bool>("shiftEvent");
    // Both lists are written out by hand instead of being built with isShiftEvent, because the
    // test checks that function against them. voidItem is in neither list, since logJournal throws
    // for it.
    const QList<TillJournalEvent> notShift{TillJournalEvent::signIn,        TillJournalEvent::signInRefused,
                                           TillJournalEvent::signOut,       TillJournalEvent::approval,
                                           TillJournalEvent::ageCheck,      TillJournalEvent::receiptPrinted,
                                           TillJournalEvent::safeDropNear,  TillJournalEvent::safeDropOver,
                                           TillJournalEvent::trainingStart, TillJournalEvent::trainingEnd};
    for (TillJournalEvent event : notShift) QTest::newRow(qPrintable(toText(event))) << event << false;
    for (TillJournalEvent event :
         {TillJournalEvent::priceCheck, TillJournalEvent::drawerOpened, TillJournalEvent::hold,
          TillJournalEvent::recall, TillJournalEvent::lineVoid, TillJournalEvent::transactionVoid,
          TillJournalEvent::xStarted, TillJournalEvent::zStarted, TillJournalEvent::zMissed}) {
      QTest::newRow(qPrintable(toText(event))) << event << true;
    }
  }
  void shiftEventsAlsoGoToTheShiftJournal() {
    QFETCH(TillJournalEvent, event);
    QFETCH(bool, shiftEvent);
    SaleShop shop;
    awaitTask(shop.sales.logJournal(entryOf(event, shop.clock.pcNow())));

    QCOMPARE(shop.journal().size(), 1);
    const QJsonObject journal = shop.journal().at(0);
    QCOMPARE(journal.value("event").toString(), toText(event));
    QCOMPARE(journal.value("amount_pence").toInteger(), 120);
    const SqlRow audit = shop.till.rows("SELECT * FROM till_transactions").at(0);
    QCOMPARE(audit.text(u"kind"), toText(event));
    // The audit row points at the journal row by its id, so the two must come from the same logged
    // entry.
    QCOMPARE(audit.text(u"record_id"), journal.value("id").toString());
    QCOMPARE(audit.integer(u"amount_pence"), 120);
    QCOMPARE(shop.count("shift_journal"), shiftEvent ? 1 : 0);
    QCOMPARE(isShiftEvent(event), shiftEvent);
  }

  // A voided item is stored just as part of a whole-sale void. Logged by itself it throws, and the
  // two counts show that the throw leaves neither a journal row nor an audit row.
  void voidItemAloneStoresNothing() {
    SaleShop shop;
    QVERIFY_THROWS_EXCEPTION(std::out_of_range,
                             awaitTask(shop.sales.logJournal(item("Tea", 1000, 250, shop.clock.pcNow()))));
    QCOMPARE(shop.journal().size(), 0);
    QCOMPARE(shop.count("till_transactions"), 0);
  }

  void wholeSaleVoidKeepsItsItems() {
    SaleShop shop;
    const Instant at = shop.clock.pcNow();
    // Kept voids older than thirty days before this one go; younger ones stay.
    shop.till.keep(
        "void_sales", "old",
        {{"till_id", "till-1"}, {"occurred_at", isoNow(at - std::chrono::hours(24 * 30) - std::chrono::seconds(1))}});
    // The two kept voids bracket the limit: 29 days must stay, while 30 days and one second must
    // go.
    shop.till.keep("void_sales", "young",
                   {{"till_id", "till-1"}, {"occurred_at", isoNow(at - std::chrono::hours(24 * 29))}});
    TillJournalEntry voidEntry = entryOf(TillJournalEvent::transactionVoid, at);
    voidEntry.saleId = "sale-9";
    // The quantity is in thousandths and agrees with the items: 1000 + 500 + 1000 for the bag
    // makes 2500. The pence agree too: 250 + 200 + 250 = 700.
    voidEntry.quantityMilli = 2500;
    voidEntry.amountPence = 700;
    voidEntry.approvedBy = "boss";
    voidEntry.reason = "Customer changed mind";

    // The same kind of item entry that logJournal refuses is accepted here, because it arrives
    // with its void.
    awaitTask(shop.sales.logTransactionVoid(
        voidEntry, {item("Tea", 1000, 250, at), item("Cheese", 500, 200, at), item("Bag", std::nullopt, 250, at)}));

    // The items first, then the void.
    QStringList events;
    for (const QJsonObject& row : shop.journal()) events << row.value("event").toString();
    QCOMPARE(events, (QStringList{"void_item", "void_item", "void_item", "transaction_void"}));
    // Four journal rows were written, but the void items add nothing to the shift journal or the
    // audit table; just the void itself does.
    QCOMPARE(shop.count("shift_journal"), 1);
    const SqlRows audit = shop.till.rows("SELECT * FROM till_transactions");
    QCOMPARE(audit.size(), size_t(1));
    QCOMPARE(audit.at(0).text(u"kind"), toString(TillTransactionKind::transactionVoid));

    // Leaving out "young" means a size of one also proves that "old" was deleted.
    const SqlRows kept = shop.till.rows("SELECT * FROM void_sales WHERE id NOT IN ('young')");
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept.at(0).text(u"sale_id"), "sale-9");
    QCOMPARE(kept.at(0).text(u"till_id"), "till-1");
    // 2500 thousandths are kept as 2 items: the half is dropped, and the three lines are not what
    // is counted.
    QCOMPARE(kept.at(0).integer(u"item_count"), 2);
    QCOMPARE(kept.at(0).integer(u"amount_pence"), 700);
    QCOMPARE(kept.at(0).text(u"approved_by"), "boss");
    const QJsonArray lines = QJsonDocument::fromJson(kept.at(0).text(u"lines")->toUtf8()).array();
    QCOMPARE(lines.size(), 3);
    // The bag came without a quantity and is kept as 1000, one whole unit.
    QCOMPARE(lines.at(2).toObject(), (QJsonObject{{"name", "Bag"}, {"quantityMilli", 1000}, {"amountPence", 250}}));
    QCOMPARE(shop.till.count("SELECT count(*) FROM void_sales WHERE id = 'young'"), 1);
  }

  // A missing quantity or amount is stored as 0, not null, and an empty item list as an empty JSON
  // array, so such a void can still be read back.
  void voidWithoutQuantityCountsNoItems() {
    SaleShop shop;
    TillJournalEntry voidEntry = entryOf(TillJournalEvent::transactionVoid, shop.clock.pcNow());
    voidEntry.amountPence.reset();
    awaitTask(shop.sales.logTransactionVoid(voidEntry, {}));
    const SqlRow kept = shop.till.rows("SELECT * FROM void_sales").at(0);
    QCOMPARE(kept.integer(u"item_count"), 0);
    QCOMPARE(kept.integer(u"amount_pence"), 0);
    QCOMPARE(kept.text(u"lines"), "[]");
  }

  void voidSalesAreReadBackForThisTillOnly() {
    SaleShop shop;
    // Set up before the read, so that it gathers the error the broken row causes.
    ReportedErrors reported;
    const Instant at = shop.clock.pcNow();
    TillJournalEntry voidEntry = entryOf(TillJournalEvent::transactionVoid, at);
    // An approver of nothing but spaces must read back as no approver, and the spaces around the
    // reason must be gone.
    voidEntry.approvedBy = "  ";
    voidEntry.reason = " Changed mind ";
    voidEntry.quantityMilli = 1000;
    awaitTask(shop.sales.logTransactionVoid(voidEntry, {item("Tea", 1000, 120, at)}));
    // It happened at the same instant as the void under test, so the till id alone keeps it out.
    shop.till.keep("void_sales", "other-till", {{"till_id", "till-2"}, {"occurred_at", isoNow(at)}});
    shop.till.keep("void_sales", "earlier",
                   {{"till_id", "till-1"}, {"occurred_at", isoNow(at - std::chrono::hours(2))}, {"lines", "[]"}});
    shop.till.keep(
        "void_sales", "unreadable",
        {{"till_id", "till-1"}, {"occurred_at", isoNow(at + std::chrono::hours(1))}, {"lines", "{not json"}});

    // Of the four stored voids, one belongs to another till and one is two hours old, before the
    // one-hour start. The two left come back with the earlier one first.
    const QList<VoidSaleRecord> voids = awaitTask(shop.sales.voidSalesSince(at - std::chrono::hours(1)));
    QCOMPARE(voids.size(), 2);
    QCOMPARE(voids.at(0).occurredAt, at);
    QCOMPARE(voids.at(0).staffId, "staff-1");
    QVERIFY(!voids.at(0).approvedBy);
    QCOMPARE(voids.at(0).reason, std::optional<QString>("Changed mind"));
    QCOMPARE(voids.at(0).itemCount, 1);
    QCOMPARE(voids.at(0).lines, (std::optional<QList<VoidSaleLine>>({VoidSaleLine{"Tea", 1000, 120}})));
    // Unreadable items do not lose the void: the record is returned without lines and the error is
    // reported once.
    QVERIFY(!voids.at(1).lines);
    QCOMPARE(reported.wheres, QStringList{"reading the items of a void sale"});
  }

  void receiptPrintsAreCountedByKey() {
    SaleShop shop;
    TillJournalEntry printed = entryOf(TillJournalEvent::receiptPrinted, shop.clock.pcNow());
    // Without a sale id or a key there is nothing to count the print under, yet it is still
    // journalled.
    awaitTask(shop.sales.recordReceiptPrinted(printed));
    QCOMPARE(shop.count("receipt_prints"), 0);
    QCOMPARE(shop.journal().size(), 1);

    printed.saleId = "sale-1";
    awaitTask(shop.sales.recordReceiptPrinted(printed));
    // The explicit key wins over the sale id: this print counts for "refund-1" and not for
    // "sale-1".
    awaitTask(shop.sales.recordReceiptPrinted(printed, QStringLiteral("refund-1")));
    awaitTask(shop.sales.markPrinted("sale-1"));
    // One recorded print plus one markPrinted make 2.
    QCOMPARE(awaitTask(shop.sales.receiptPrints("sale-1")), 2);
    QCOMPARE(awaitTask(shop.sales.receiptPrints("refund-1")), 1);
    QCOMPARE(awaitTask(shop.sales.receiptPrints("unknown")), 0);
    // The three recorded prints each leave an audit row, the one without a key included;
    // markPrinted leaves none.
    QCOMPARE(shop.count("till_transactions"), 3);
    QCOMPARE(shop.count("shift_journal"), 0);
    QCOMPARE(shop.chain(), QString());
  }
};

// The guiless main runs on QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestPowerSyncSaleJournal)
#include "tst_powersync_sale_journal.moc"
