// Journal entries about the open sale's lines and age checks: what a void of
// a whole line or some of its units records, and how an age check's answer
// is written down.
#include <QTest>

#include "features/sale/domain/journal_entries.h"

namespace {
// A fixed moment lets occurredAt be compared exactly.
const Instant at{Micros{1'700'000'000'000'000}};

// Builds a line sold by count, with no discount set; the price is pence for one unit.
BasketLine counted(int quantity, std::int64_t unit) {
  BasketLine line;
  line.id = "l1";
  line.product.id = "p1";
  line.product.name = "Crisps";
  line.quantity = quantity;
  line.unitPricePence = unit;
  return line;
}

// Starts from a counted line of quantity 1, then makes it a kilogram product. The weight is in
// thousandths of a kilogram and covers all packs together, and the unit price is for a whole
// kilogram.
BasketLine weighed(std::int64_t milli, std::int64_t unit, int packs = 1, std::optional<QString> code = std::nullopt) {
  BasketLine line = counted(1, unit);
  line.product.saleUnit = SaleUnit::kg;
  line.quantityMilli = milli;
  line.packs = packs;
  line.scannedCode = code;
  return line;
}
}  // namespace

// The three entry builders are plain calls that return a TillJournalEntry, so each test builds a
// line or an answer, makes the entry and compares its fields. Quantities are recorded in
// thousandths for counted and weighed lines alike.
class TestJournalEntries : public QObject {
  Q_OBJECT
 private slots:
  void lineVoidRecordsWhatWasVoided_data() {
    QTest::addColumn<BasketLine>("line");
    QTest::addColumn<std::optional<int>>("units");
    // A row's values must have exactly the column's type, hence the LL endings and the spelled-out
    // std::optional<int> in the rows below.
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<qint64>("pence");
    // Worth 3 x 100 - 50 = 250 pence. A part void takes its share of the discounted total: 250 / 3
    // = 83.33 gives 83, and 500 / 3 = 166.67 gives 167.
    BasketLine discounted = counted(3, 100);
    discounted.discountFlatPence = 50;
    QTest::newRow("one of three") << discounted << std::optional<int>(1) << 1000LL << 83LL;
    QTest::newRow("two of three") << discounted << std::optional<int>(2) << 2000LL << 167LL;
    // No unit count means the whole line, and must record the same as naming all three units.
    QTest::newRow("the whole line") << discounted << std::optional<int>() << 3000LL << 250LL;
    QTest::newRow("every unit named") << discounted << std::optional<int>(3) << 3000LL << 250LL;
    // 1.250 kg at 400 pence a kilogram is 500 pence.
    QTest::newRow("loose weighed line") << weighed(1250, 400) << std::optional<int>() << 1250LL << 500LL;
    // The unit price is 0, so the amounts can come only from the label price, which covers the
    // three packs together. One pack is 1500 / 3 = 500 thousandths and 900 / 3 = 300 pence.
    BasketLine packs = weighed(1500, 0, 3, "2000001");
    packs.labelPricePence = 900;
    QTest::newRow("one of three scanned packs") << packs << std::optional<int>(1) << 500LL << 300LL;
    QTest::newRow("every scanned pack") << packs << std::optional<int>() << 1500LL << 900LL;
  }
  void lineVoidRecordsWhatWasVoided() {
    QFETCH(BasketLine, line);
    QFETCH(std::optional<int>, units);
    QFETCH(qint64, milli);
    QFETCH(qint64, pence);
    const TillJournalEntry entry = lineVoidEntry(line, "boss", at, units, "sale-1", "s1", "m1");
    QCOMPARE(entry.event, TillJournalEvent::lineVoid);
    QCOMPARE(entry.quantityMilli, std::optional<qint64>(milli));
    QCOMPARE(entry.amountPence, std::optional<qint64>(pence));
    QCOMPARE(entry.productId, "p1");
    QCOMPARE(entry.name, "Crisps");
    QCOMPARE(entry.approvedBy, "boss");
    QCOMPARE(entry.saleId, "sale-1");
    QCOMPARE(entry.occurredAt, at);
  }

  void voidItemRecordsTheWholeLine() {
    BasketLine line = counted(2, 150);
    // The discount comes off the recorded amount: 2 x 150 - 20 = 280. The custom name set below
    // takes the place of the product's own name.
    line.discountFlatPence = 20;
    line.product.customName = "Salt crisps";
    const TillJournalEntry entry = voidItemEntry(line, std::nullopt, at, "sale-1", "s1", "m1");
    QCOMPARE(entry.event, TillJournalEvent::voidItem);
    QCOMPARE(entry.name, "Salt crisps");
    QCOMPARE(entry.quantityMilli, std::optional<qint64>(2000));
    QCOMPARE(entry.amountPence, std::optional<qint64>(280));
    QCOMPARE(entry.approvedBy, std::nullopt);
    // A weighed line records its weight, not its quantity of 1, which would have given 1000.
    QCOMPARE(voidItemEntry(weighed(750, 200), std::nullopt, at, "sale-1", "s1", "m1").quantityMilli,
             std::optional<qint64>(750));
  }

  void ageCheckAnswersAreWrittenDown_data() {
    QTest::addColumn<AgeCheckAnswer>("answer");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("idShown");
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::newRow("passport") << AgeCheckAnswer{.passed = true, .idShown = IdShown::passport} << "passed"
                              << "passport" << std::optional<QString>();
    // The 30 is the age the customer appears to be and goes into the reason text. It is separate
    // from the product's minimum age of 18, which the entry keeps in minAge.
    QTest::newRow("looks over") << looksOverAnswer(30) << "passed"
                                << "looks_over" << std::optional<QString>("Looks 30 or over");
    // With passed left unset the answer counts as refused. The idShown field then carries the code
    // of the refusal reason, and the document that was shown moves into the reason text.
    QTest::newRow("under age: the reason's code")
        << AgeCheckAnswer{.idShown = IdShown::drivingLicence, .reason = RefusalReason::underAge} << "refused"
        << "under_age" << std::optional<QString>("ID shows under 18 · Driving licence shown");
    // A dismissed check is a refusal too, but here idShown stays with the ID, "none", instead of a
    // reason code.
    QTest::newRow("no ID: the ID shown") << dismissedAnswer() << "refused"
                                         << "none" << std::optional<QString>("No ID");
  }
  void ageCheckAnswersAreWrittenDown() {
    QFETCH(AgeCheckAnswer, answer);
    QFETCH(QString, outcome);
    QFETCH(QString, idShown);
    QFETCH(std::optional<QString>, reason);
    const TillJournalEntry entry = ageCheckEntry("p1", "Cider", 18, answer, at, "sale-1", "s1", "m1");
    QCOMPARE(entry.event, TillJournalEvent::ageCheck);
    QCOMPARE(entry.outcome, outcome);
    QCOMPARE(entry.idShown, idShown);
    QCOMPARE(entry.reason, reason);
    QCOMPARE(entry.minAge, std::optional<int>(18));
    QCOMPARE(entry.name, "Cider");
    QCOMPARE(entry.productId, "p1");
  }
};

// No application object is created, so code tested here must not need one, such as anything that
// relies on an event loop.
QTEST_APPLESS_MAIN(TestJournalEntries)
#include "tst_journal_entries.moc"
