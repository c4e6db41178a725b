// This till's receipts and slips read back from a real encrypted till
// database: the shop day's receipts around the shop's midnight and clock
// changes, the receipt list, the last receipt, and the back office's cash
// and wastage slips with the line each cash slip shows.
#include <QTest>

#include "core/db/connector/sync_log.h"
#include "features/sale/data/receipt_history_reads.h"
#include "sale_rows_fixture.h"

namespace {

// Ties one shop's database, reader and history together so that a test needs a single object. Each
// test builds its own, then calls setNow before reading, because the day and the recent window are
// measured from the till's clock.
struct History : SaleRowsFixture {
  // Member order matters: the base class, which holds db, is built first, then this reader, then
  // the history that is handed both.
  SaleReadBack reader{db};
  // The identity comes through a callback, so a test can also stand for a till that has none. The
  // rows expected back are written under till 't1'.
  ReceiptHistoryReads history{db, reader, [] { return std::optional<TillIdentity>(sampleTillIdentity()); }};

  // The till's clock, read on the shop's wall clock in London.
  void setNow(const QString& utcTime) {
    // The dereference relies on utcTime being valid ISO text, as utc() produces here.
    clock.setPcNow(*parseIso(utcTime));
    // Clear the shop time left by an earlier setting before the zone is chosen, so the result does
    // not depend on which test ran first.
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }

  // Writes a cash movement directly, so columns can hold blanks and nulls. The rest list must hold
  // eight values in column order: amount, approver, reason id, category id, supplier id, reason,
  // reference, slip number. They fill the placeholders left after id, type and time.
  void slip(const QString& id, const QString& type, const QString& occurredAt, const QVariantList& rest) const {
    QVariantList args{id, type, occurredAt};
    // Appends the elements of rest one by one, not the list as a single value, giving eleven
    // arguments for eleven placeholders.
    args << rest;
    exec(QStringLiteral("INSERT INTO cash_movements (id, site_id, till_id, shift_id, staff_id, type, occurred_at, "
                        "amount_pence, approved_by, reason_id, expense_category_id, supplier_id, reason, reference, "
                        "slip_number) VALUES (?, 's1', 't1', 'shift-1', 'staff-1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         args);
  }
};

// Reduces entries to their numbers in the order given, so one comparison checks both selection and
// order. A missing number becomes "?" and shows up as a mismatch.
QList<QString> numbers(const QList<HistoryReceipt>& entries) {
  QList<QString> found;
  for (const auto& entry : entries) found << entry.number().value_or(QStringLiteral("?"));
  return found;
}

}  // namespace

class TestReceiptHistoryReads : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this after each test function and data row, even a failed one, so the London zone
  // does not leak into the next.
  void cleanup() { resetShopTimeForTests(); }

  // Sale A always falls just before the shop's midnight and must be left out. On the clock-change
  // days the offset at "now" differs from the one at midnight: in March, using the +1 hour of
  // 10:00 UTC would start the day at 23:00 UTC and let in A at 23:59. In October, using the zero
  // offset of noon would start at 00:00 UTC and lose B at 23:30.
  void receiptsTodayStartAtTheShopsMidnight_data() {
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("saleTimes");  // sales "A", "B", … in this order
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("winter, just after midnight")
        << utc(2025, 1, 15, 0, 5) << QStringList{utc(2025, 1, 14, 23, 59), utc(2025, 1, 15, 0, 1)}
        << QStringList{"B", "R"};
    // Midnight in London is 23:00 UTC in summer.
    QTest::newRow("summer, just after midnight")
        << utc(2025, 7, 15, 23, 5) << QStringList{utc(2025, 7, 15, 22, 59), utc(2025, 7, 15, 23, 1)}
        << QStringList{"B", "R"};
    // 30 March 2025: the day's midnight is still GMT, and the day 23 hours long.
    QTest::newRow("the day the clocks go forward")
        << utc(2025, 3, 30, 10)
        << QStringList{utc(2025, 3, 29, 23, 59), utc(2025, 3, 30, 0, 30), utc(2025, 3, 30, 1, 30)}
        << QStringList{"B", "C", "R"};
    // 26 October 2025: the day's midnight is still summer time, 23:00 UTC
    // the evening before, and the day 25 hours long.
    QTest::newRow("the day the clocks go back")
        << utc(2025, 10, 26, 12)
        << QStringList{utc(2025, 10, 25, 22, 59), utc(2025, 10, 25, 23, 30), utc(2025, 10, 26, 1, 30)}
        << QStringList{"B", "C", "R"};
  }
  void receiptsTodayStartAtTheShopsMidnight() {
    QFETCH(QString, now);
    QFETCH(QStringList, saleTimes);
    QFETCH(QStringList, expected);
    History shop;
    shop.setNow(now);
    for (qsizetype n = 0; n < saleTimes.size(); ++n) {
      // The number doubles as the sale's id, which lets the refund below point at "B". Letters run
      // out after 26 sales.
      const QString number(QChar(char16_t(u'A' + n)));
      shop.sale(number, number, n + 1, saleTimes.at(n));
    }
    const Instant nowInstant = *parseIso(now);
    // One minute before now makes the refund the newest receipt, so it comes last in the
    // oldest-first list.
    shop.refund(QStringLiteral("r"), QStringLiteral("B"), QStringLiteral("R"), 1,
                isoNow(nowInstant - std::chrono::minutes(1)));
    // Two minutes before now is inside the shop day in each row, so only its till, t2, can keep
    // this sale out.
    shop.sale(QStringLiteral("other"), QStringLiteral("other till"), 1, isoNow(nowInstant - std::chrono::minutes(2)),
              100, QStringLiteral("t2"));

    QCOMPARE(numbers(awaitTask(shop.history.receiptsToday())), expected);
  }

  // Thirteen receipts compete for ten places, so the limit has to apply after sales and refunds
  // are merged by time. The newest ten run from S8 at 8:00 down to R2 at 2:30, which drops S2, R1
  // and S1.
  void recentReceiptsKeepTheNewestOfSalesAndRefunds() {
    History shop;
    shop.setNow(utc(2025, 3, 9, 12));
    // Sales at 1:00, 2:00 … 8:00 and refunds at 1:30, 2:30 … 5:30.
    for (int n = 1; n <= 8; ++n)
      shop.sale(QStringLiteral("s%1").arg(n), QStringLiteral("S%1").arg(n), n, utc(2025, 3, 9, n));
    // These refunds name no original sale and must still be listed.
    for (int n = 1; n <= 5; ++n)
      shop.refund(QStringLiteral("r%1").arg(n), std::nullopt, QStringLiteral("R%1").arg(n), n, utc(2025, 3, 9, n, 30));

    QCOMPARE(numbers(awaitTask(shop.history.recentReceipts(10))),
             (QList<QString>{"S8", "S7", "S6", "R5", "S5", "R4", "S4", "R3", "S3", "R2"}));
  }

  // A count of 0 means a time window instead of a limit: 24 hours back from now, not the shop day.
  // With now at 12:00 on 9 March, the sale at 11:59 the day before is out and the one at 12:01 is
  // in.
  void recentReceiptsOfNoCountGiveTheLastDayAcrossMidnight() {
    History shop;
    shop.setNow(utc(2025, 3, 9, 12));
    shop.sale(QStringLiteral("old"), QStringLiteral("too old"), 1, utc(2025, 3, 8, 11, 59));
    shop.sale(QStringLiteral("a"), QStringLiteral("A"), 2, utc(2025, 3, 8, 12, 1));
    shop.refund(QStringLiteral("r"), QStringLiteral("a"), QStringLiteral("R"), 1, utc(2025, 3, 9, 0, 10));
    shop.sale(QStringLiteral("b"), QStringLiteral("B"), 3, utc(2025, 3, 9, 11));

    const QList<HistoryReceipt> recent = awaitTask(shop.history.recentReceipts(0));
    QCOMPARE(numbers(recent), (QList<QString>{"B", "R", "A"}));
    // The refund row stores the sale's id "a", while the entry carries that sale's receipt number
    // "A".
    QCOMPARE(recent.at(1).originalReceipt, std::optional<QString>(QStringLiteral("A")));
  }

  // Builds up the till step by step, reading after each stage: nothing at all, then a sale, then a
  // cash slip.
  void latestReceiptOnTillIsTheNewestOfAnyKind() {
    History shop;
    shop.setNow(utc(2025, 3, 9, 12));
    QCOMPARE(awaitTask(shop.history.latestReceiptOnTill()), std::nullopt);

    shop.sale(QStringLiteral("a"), QStringLiteral("A"), 1, utc(2025, 3, 9, 9));
    // The wastage slip is written after the sale but happened an hour earlier, so the time of the
    // event decides and not the order of insertion.
    shop.exec(QStringLiteral("INSERT INTO wastage_slips (id, till_id, number, slip_number, staff_id, occurred_at) "
                             "VALUES ('w1', 't1', 1, 'W-1', 'staff-1', ?)"),
              {utc(2025, 3, 9, 8)});
    QCOMPARE(awaitTask(shop.history.latestReceiptOnTill())->number(), std::optional<QString>(QStringLiteral("A")));

    shop.cashMovement(QStringLiteral("m1"), QStringLiteral("paid_out"), 500, utc(2025, 3, 9, 10));
    // A no-sale opening is never a slip.
    shop.cashMovement(QStringLiteral("m2"), QStringLiteral("no_sale"), 0, utc(2025, 3, 9, 11));
    const std::optional<HistoryReceipt> latest = awaitTask(shop.history.latestReceiptOnTill());
    // Check both the entry and its cash slip before the lines below dereference them.
    QVERIFY(latest && latest->cashSlip);
    QCOMPARE(latest->cashSlip->type, CashMovementType::paidOut);
    QCOMPARE(latest->cashSlip->slipNumber, std::optional<QString>(QStringLiteral("slip-m1")));
  }

  // The rows cover which parts a note keeps. A safe drop omits its default reason and labels the
  // reference as a can number. A named supplier makes the picked category drop out, so "Stock" is
  // missing from that row. Parts are trimmed, and those holding only spaces count as absent.
  void cashSlipNoteJoinsWhatThereIs_data() {
    QTest::addColumn<CashMovementType>("type");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("hasSupplier");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected");  // empty: no note
    const auto safeDrop = CashMovementType::safeDrop;
    const auto paidOut = CashMovementType::paidOut;
    QTest::newRow("safe drop, default reason, can") << safeDrop << "" << false << "Safe drop deposit"
                                                    << "1234"
                                                    << "Can number 1234";
    QTest::newRow("safe drop, default reason only") << safeDrop << "" << false << "Safe drop deposit"
                                                    << ""
                                                    << "";
    QTest::newRow("paid out to a supplier") << paidOut << "Stock" << true << " Bread "
                                            << "INV-9"
                                            << "Bread \u00B7 Reference INV-9";
    QTest::newRow("paid out, no supplier") << paidOut << "Stock" << false << "Bread"
                                           << "INV-9"
                                           << "Stock \u00B7 Bread \u00B7 Reference INV-9";
    QTest::newRow("blank parts left out") << paidOut << "  " << false << ""
                                          << " "
                                          << "";
  }
  void cashSlipNoteJoinsWhatThereIs() {
    QFETCH(CashMovementType, type);
    QFETCH(QString, picked);
    QFETCH(bool, hasSupplier);
    QFETCH(QString, reason);
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    const std::optional<QString> note = cashSlipNote(type, picked, hasSupplier, reason, reference);
    // An empty expected text stands for no value, so a note that came back as an empty string
    // would fail.
    QCOMPARE(note, expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
  }

  void cashSlipsNameTheReasonOrCategoryPicked() {
    History shop;
    shop.setNow(utc(2025, 3, 9, 12));
    shop.exec(
        QStringLiteral("INSERT INTO reasons (id, shared_key, name) VALUES ('reason-1', 'milk-run', 'Milk "
                       "run'), ('reason-2', NULL, 'Cleaning')"));
    shop.exec(QStringLiteral("INSERT INTO expense_categories (id, name) VALUES ('cat-1', 'Stationery')"));
    const QVariant none;
    // The approver and slip number are a single space here, and must read back as no value.
    shop.slip("a", "paid_out", utc(2025, 3, 9, 9), {250, " ", "milk-run", none, none, none, none, " "});
    shop.slip("b", "paid_in", utc(2025, 3, 9, 10), {100, "boss", "reason-2", "cat-1", none, none, none, "P-2"});
    // Shares its time with slip b, so its type alone has to exclude it.
    shop.slip("c", "no_sale", utc(2025, 3, 9, 10), {none, none, none, none, none, none, none, none});
    // An hour before the 8:00 start of the read, so it must not appear.
    shop.slip("early", "paid_in", utc(2025, 3, 9, 7), {100, none, none, none, none, none, none, none});

    // Slips come back oldest first: a at 9:00, then b at 10:00.
    const QList<CashSlipRecord> slips = awaitTask(shop.history.cashSlipsSince(*parseIso(utc(2025, 3, 9, 8))));
    QCOMPARE(slips.size(), 2);
    // A reason id that names a reason's shared key.
    QCOMPARE(slips.at(0).note, std::optional<QString>(QStringLiteral("Milk run")));
    QCOMPARE(slips.at(0).approvedBy, std::nullopt);
    QCOMPARE(slips.at(0).slipNumber, std::nullopt);
    QCOMPARE(slips.at(0).amountPence, 250);
    // The expense category wins over the reason.
    QCOMPARE(slips.at(1).note, std::optional<QString>(QStringLiteral("Stationery")));
    QCOMPARE(slips.at(1).approvedBy, std::optional<QString>(QStringLiteral("boss")));
    QCOMPARE(slips.at(1).slipNumber, std::optional<QString>(QStringLiteral("P-2")));
  }

  // Rows are inserted newest first, yet must return oldest first. The slip of till t2 has the same
  // time as W-1, so only its till excludes it.
  void wastageSlipsReadBackWithTheirLines() {
    History shop;
    shop.setNow(utc(2025, 3, 9, 12));
    // The second line has no reason or prices, to check that a missing reason reads as empty text
    // and missing prices as no value.
    const QString lines = QStringLiteral(
        R"([{"milli":1500,"name":"Apples","reason":"Damaged","sellingPence":90,"costPence":60},{"milli":1000,"name":"Bread"}])");
    shop.exec(QStringLiteral("INSERT INTO wastage_slips (id, till_id, number, slip_number, staff_id, approved_by, "
                             "lines, occurred_at) VALUES ('w2', 't1', 2, 'W-2', 'staff-1', '  ', ?, ?), ('w1', 't1', "
                             "NULL, 'W-1', 'staff-1', 'boss', NULL, ?), ('w0', 't2', 1, 'X-1', 'staff-1', NULL, "
                             "NULL, ?)"),
              {lines, utc(2025, 3, 9, 11), utc(2025, 3, 9, 10), utc(2025, 3, 9, 10)});

    const QList<WastageSlipRecord> slips = awaitTask(shop.history.wastageSlipsSince(*parseIso(utc(2025, 3, 9, 0))));
    QCOMPARE(slips.size(), 2);
    QCOMPARE(slips.at(0).slipNumber, QStringLiteral("W-1"));
    // A null number in the row reads back as 0.
    QCOMPARE(slips.at(0).number, 0);
    QCOMPARE(slips.at(0).approvedBy, std::optional<QString>(QStringLiteral("boss")));
    QVERIFY(slips.at(0).lines.isEmpty());
    QCOMPARE(slips.at(1).approvedBy, std::nullopt);
    // The record puts cost before selling price, the reverse of the stored JSON, so 60 comes
    // before 90.
    QCOMPARE(slips.at(1).lines,
             (QList<WastageSlipLine>{{1500, "Apples", "Damaged", 60, 90}, {1000, "Bread", "", {}, {}}}));
  }

  // Uses the plain fixture because History always supplies an identity. Without one there is no
  // till to select rows for, so the reads must throw when awaited instead of returning an empty
  // list.
  void aTillNotEnrolledIsRefused() {
    SaleRowsFixture shop;
    SaleReadBack reader{shop.db};
    ReceiptHistoryReads history{shop.db, reader, [] { return std::optional<TillIdentity>(); }};
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(history.receiptsToday()));
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(history.cashSlipsSince(Instant{})));
  }
};

// Runs on a core application without a GUI, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReceiptHistoryReads)
#include "tst_receipt_history_reads.moc"
