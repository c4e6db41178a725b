// A scanner's burst told from typing by the time between changes of a
// number box, driven by the fake clock.
#include <QTest>

#include "features/product_check/domain/number_box_scan_guard.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(QList<int>)

class TestNumberBoxScanGuard : public QObject {
  Q_OBJECT

 private slots:
  // Gaps in ms before each change (the first after a long pause), and which
  // changes the guard answers as part of a burst.
  void bursts_data() {
    QTest::addColumn<QList<int>>("gaps");
    QTest::addColumn<QString>("scans");
    QTest::newRow("five keys within 160 ms") << QList<int>{1000, 40, 40, 40, 39} << "....X";
    QTest::newRow("four keys are typing") << QList<int>{1000, 10, 10, 10} << "....";
    QTest::newRow("five keys at 40 ms on average are typing") << QList<int>{1000, 50, 50, 50, 50} << ".....";
    QTest::newRow("the burst goes on under 400 ms") << QList<int>{1000, 10, 10, 10, 10, 399, 200} << "....XXX";
    QTest::newRow("401 ms after a burst starts a new run")
        << QList<int>{1000, 10, 10, 10, 10, 401, 10, 10, 10} << "....X....";
    QTest::newRow("a slow key starts the count again")
        << QList<int>{1000, 10, 10, 10, 450, 10, 10, 10, 10} << "........X";
    QTest::newRow("exactly 400 ms ends the burst")
        << QList<int>{1000, 10, 10, 10, 10, 400, 1, 1, 1, 1} << "....X....X";
  }
  void bursts() {
    QFETCH(QList<int>, gaps);
    QFETCH(QString, scans);
    FakeClock clock;
    NumberBoxScanGuard guard;
    QString answered;
    QString text;
    for (const int gap : gaps) {
      clock.advance(std::chrono::milliseconds(gap));
      text += QLatin1Char('1');
      answered += guard.isScan(text) ? QLatin1Char('X') : QLatin1Char('.');
    }
    QCOMPARE(answered, scans);
  }

  void anEmptiedBoxStartsTheCountAgain() {
    FakeClock clock;
    NumberBoxScanGuard guard;
    for (const char* text : {"1", "12", "123", "12"}) {
      clock.advance(10ms);
      QVERIFY(!guard.isScan(QString::fromLatin1(text)));
    }
    clock.advance(10ms);
    QVERIFY(!guard.isScan(QString()));
    clock.advance(10ms);
    QVERIFY(!guard.isScan(QStringLiteral("1")));
  }
};

QTEST_GUILESS_MAIN(TestNumberBoxScanGuard)
#include "tst_number_box_scan_guard.moc"
