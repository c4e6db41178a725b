// Record ids: version 7 UUIDs whose leading 48 bits are the PC clock's
// milliseconds, with the version and variant bits in place.
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "support/fake_clock.h"

using namespace std::chrono;
using namespace std::chrono_literals;

class TestIds : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }

  void idIsVersionSevenWithClockPrefix_data() {
    QTest::addColumn<qint64>("epochMillis");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("spring 2025") << qint64(1741521600123) << "01957ac6-be7b";
    QTest::newRow("the epoch") << qint64(0) << "00000000-0000";
    QTest::newRow("last millisecond of 48 bits") << qint64(0xFFFFFFFFFFFF) << "ffffffff-ffff";
  }
  void idIsVersionSevenWithClockPrefix() {
    QFETCH(qint64, epochMillis);
    QFETCH(QString, prefix);
    FakeClock fake(Instant(milliseconds(epochMillis)) + 999us);
    // The till time is not what stamps ids: only the PC clock is.
    useClockDifference(-1h);

    static const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    QSet<QString> seen;
    for (int i = 0; i < 64; ++i) {
      const QString id = newId();
      QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
      QVERIFY2(id.startsWith(prefix), qPrintable(id));
      seen.insert(id);
    }
    // Ids of the same millisecond differ in their random bits.
    QCOMPARE(seen.size(), 64);
  }

  void idsOfOneMillisecondSortInTheOrderTheyWereMade() {
    FakeClock fake(Instant(milliseconds(1741521600123)));
    QStringList made;
    for (int i = 0; i < 2000; ++i) made << newId();
    QStringList sorted = made;
    sorted.sort();
    QCOMPARE(sorted, made);
    // The next millisecond starts afresh from random bits, after the last.
    fake.advance(1ms);
    const QString next = newId();
    QVERIFY(next > made.last());
    QVERIFY(next.startsWith("01957ac6-be7c"));
  }
};

QTEST_GUILESS_MAIN(TestIds)
#include "tst_ids.moc"
