// Count lines from keyed thousandths: whole units rounded half away from
// zero, thousandths kept only for weighed goods, and when a line shows a
// difference at all.
#include <QTest>

#include "features/stock/domain/count_line.h"

// Feeds keyed() a table of counted and expected thousandths and checks the fields and the derived
// variances together. The two sides are rounded to units before they are subtracted, so the unit
// variance can differ from the thousandths one; matches() has to heed the finer figure when there
// is one. The last test builds a line directly, to reach a mix of fields that keyed() does not
// give.
class TestCountLine : public QObject {
  Q_OBJECT

 private slots:
  void keyed_data() {
    QTest::addColumn<qint64>("countedMilli");
    QTest::addColumn<qint64>("expectedMilli");
    QTest::addColumn<bool>("keepMilli");
    QTest::addColumn<qint64>("counted");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<qint64>("variance");
    QTest::addColumn<qint64>("varianceMilli");  // -1: none
    QTest::addColumn<bool>("matches");

    QTest::newRow("weighed difference") << qint64(1600) << qint64(1400) << true << qint64(2) << qint64(1) << qint64(1)
                                        << qint64(200) << false;
    // Both sides round to 1 unit, so the unit variance is 0, yet the 50 thousandths left over must
    // still keep the line from matching.
    QTest::newRow("weighed, same whole units")
        << qint64(1450) << qint64(1400) << true << qint64(1) << qint64(1) << qint64(0) << qint64(50) << false;
    QTest::newRow("weighed, as expected")
        << qint64(1400) << qint64(1400) << true << qint64(1) << qint64(1) << qint64(0) << qint64(0) << true;
    // 2500 rounds to 3, and 3 - 5 gives -2, not the -2.5 of the raw amounts.
    QTest::newRow("counted, half rounds up")
        << qint64(2500) << qint64(5000) << false << qint64(3) << qint64(5) << qint64(-2) << qint64(-1) << false;
    QTest::newRow("counted, as expected")
        << qint64(4000) << qint64(4000) << false << qint64(4) << qint64(4) << qint64(0) << qint64(-1) << true;
    QTest::newRow("below zero rounds away")
        << qint64(-1500) << qint64(0) << false << qint64(-2) << qint64(0) << qint64(-2) << qint64(-1) << false;
  }
  void keyed() {
    QFETCH(qint64, countedMilli);
    QFETCH(qint64, expectedMilli);
    QFETCH(bool, keepMilli);
    QFETCH(qint64, counted);
    QFETCH(qint64, expected);
    QFETCH(qint64, variance);
    QFETCH(qint64, varianceMilli);
    QFETCH(bool, matches);

    const CountLine line = CountLine::keyed(countedMilli, expectedMilli, "Bananas", "p1", keepMilli);
    QCOMPARE(line.productId, QStringLiteral("p1"));
    QCOMPARE(line.name, QStringLiteral("Bananas"));
    QCOMPARE(line.counted, counted);
    QCOMPARE(line.expected, expected);
    QCOMPARE(line.countedMilli.has_value(), keepMilli);
    QCOMPARE(line.expectedMilli.has_value(), keepMilli);
    QCOMPARE(line.variance(), variance);
    // -1 stands for no value only when keepMilli is false; a weighed row could still expect a real
    // -1.
    QCOMPARE(line.varianceMilli(),
             varianceMilli < 0 && !keepMilli ? std::nullopt : std::optional<std::int64_t>(varianceMilli));
    QCOMPARE(line.matches(), matches);
  }

  void countedThousandthsAloneCompareWithExpectedUnits() {
    // With no expected thousandths, the 2 expected units serve as 2000, so 2100 - 2000 leaves 100.
    CountLine line{"p1", "Cheese", 2, 2, std::nullopt, 2100};
    QCOMPARE(line.varianceMilli(), std::optional<std::int64_t>(100));
    QVERIFY(!line.matches());
  }
};

QTEST_GUILESS_MAIN(TestCountLine)
#include "tst_count_line.moc"
