// How far ahead the line list scrolls as the selection moves: a look-ahead
// while stepping one line at a time, none for a jump, and never past the ends.
#include <QTest>

#include "features/sale_screen/domain/items/line_scroll.h"

namespace {

QList<QString> lineIds(int n) {
  QList<QString> ids;
  for (int i = 0; i < n; ++i) ids << QStringLiteral("line-%1").arg(i);
  return ids;
}

}  // namespace

class TestLineScroll : public QObject {
  Q_OBJECT

 private slots:
  void theTargetLooksAheadOnlyWhenStepping_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("rowsFitting");
    QTest::addColumn<int>("target");
    QTest::newRow("down a step, 10 rows fit") << 7 << 1 << 10 << 12;
    QTest::newRow("down a step, 6 rows fit") << 7 << 1 << 6 << 11;
    QTest::newRow("up a step") << 7 << -1 << 10 << 2;
    QTest::newRow("a jump") << 2 << 0 << 10 << 2;
    QTest::newRow("2 rows fit: no look-ahead") << 7 << 1 << 2 << 7;
    QTest::newRow("near the end") << 18 << 1 << 10 << 19;
    QTest::newRow("near the start") << 1 << -1 << 10 << 0;
  }
  void theTargetLooksAheadOnlyWhenStepping() {
    QFETCH(int, index);
    QFETCH(int, step);
    QFETCH(int, rowsFitting);
    QTEST(lineScrollTarget(index, step, 20, 50, rowsFitting * 50.0 + 10), "target");
  }

  void aStepIsAMoveToTheNextOrPreviousLine() {
    LineStepTracker steps;
    const auto ids = lineIds(20);
    QCOMPARE(steps.moveTo("line-6", ids)->step, 0);
    QCOMPARE(steps.moveTo("line-7", ids)->step, 1);
    QCOMPARE(steps.moveTo("line-2", ids)->step, 0);
    QCOMPARE(steps.moveTo("line-1", ids)->step, -1);
    // An id not listed changes nothing, so the next move still steps from line-1.
    QVERIFY(!steps.moveTo("gone", ids));
    QCOMPARE(steps.moveTo("line-2", ids)->step, 1);
  }

  void theFirstSelectionStepsOnlyWhenItLandsNextToTheStart() {
    LineStepTracker steps;
    QCOMPARE(steps.moveTo("line-1", lineIds(5))->step, 1);
  }
};

QTEST_GUILESS_MAIN(TestLineScroll)
#include "tst_line_scroll.moc"
