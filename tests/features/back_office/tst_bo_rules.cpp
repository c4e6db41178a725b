// The back office controls' rules: what the pager and footer read and allow
// at the edges of a list, how columns share a table's width, the record
// card's initial, and where a period starts on the shop's clock.
#include <QTest>

#include "features/back_office/domain/bo_paging.h"
#include "features/back_office/domain/bo_period.h"
#include "keelson/format/shop_time.h"
#include "support/task_wait.h"

namespace {

Instant at(const char* iso) { return *parseIso(QString::fromLatin1(iso)); }

}  // namespace

class TestBoRules : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    resetShopTimeForTests();
    awaitTask(useTimeZone(QStringLiteral("Europe/London")));
  }
  void cleanup() { resetShopTimeForTests(); }

  void thePagerReadsAndBoundsItsPages_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("showing");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("previousStart");
    QTest::addColumn<int>("nextStart");
    QTest::newRow("first of two") << 0 << 6 << 7 << "Showing 1–6 of 7" << "1 / 2" << false << true << 0 << 6;
    QTest::newRow("last of two") << 6 << 1 << 7 << "Showing 7–7 of 7" << "2 / 2" << true << false << 0 << 12;
    QTest::newRow("exactly one page") << 0 << 6 << 6 << "Showing 1–6 of 6" << "1 / 1" << false << false << 0 << 6;
    QTest::newRow("exact pages") << 6 << 6 << 12 << "Showing 7–12 of 12" << "2 / 2" << true << false << 0 << 12;
    QTest::newRow("middle") << 12 << 6 << 30 << "Showing 13–18 of 30" << "3 / 5" << true << true << 6 << 18;
    QTest::newRow("nothing") << 0 << 0 << 0 << "Nothing to show" << "1 / 1" << false << false << 0 << 6;
    // A start off the page grid still steps back no further than the first row.
    QTest::newRow("odd start") << 3 << 6 << 20 << "Showing 4–9 of 20" << "1 / 4" << false << true << 0 << 9;
  }
  void thePagerReadsAndBoundsItsPages() {
    QFETCH(int, start);
    QFETCH(int, shown);
    QFETCH(int, total);
    const BoPagerFace face = boPagerFace(start, shown, total, kBoPageSize);
    QTEST(face.showing, "showing");
    QTEST(face.position, "position");
    QTEST(face.previousEnabled, "previous");
    QTEST(face.nextEnabled, "next");
    QTEST(face.previousStart, "previousStart");
    QTEST(face.nextStart, "nextStart");
  }

  void theFooterHoldsAPagerOnlyBeyondOnePage() {
    QVERIFY(!boFooterHasPager(0));
    QVERIFY(!boFooterHasPager(6));
    QVERIFY(boFooterHasPager(7));
    QCOMPARE(boFooterShowing(6), QStringLiteral("Showing 1–6 of 6"));
  }

  void fixedColumnsKeepTheirWidthAndFlexibleOnesShareTheRest() {
    // 1000 less two gaps of 12 less the fixed 120 leaves 856, in 14 and 10 shares.
    const QList<double> widths = boColumnWidths({{.flex = 1.4}, {.flex = 1}, {.flex = 1, .width = 120}}, 1000);
    QCOMPARE(widths.size(), 3);
    QCOMPARE(widths.at(2), 120.0);
    QCOMPARE(widths.at(0), 856.0 * 14 / 24);
    QCOMPARE(widths.at(1), 856.0 * 10 / 24);
    // A fixed column wider than the room leaves the others nothing, never less.
    const QList<double> squeezed = boColumnWidths({{.flex = 1}, {.flex = 1, .width = 500}}, 300);
    QCOMPARE(squeezed, (QList<double>{0.0, 500.0}));
  }

  void theRecordCardsInitial_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("initial");
    QTest::newRow("name") << "Ann Smith" << "A";
    QTest::newRow("blank") << "   " << "?";
    QTest::newRow("empty") << "" << "?";
    QTest::newRow("accented lower case") << "  élodie" << "É";
    QTest::newRow("outside the basic plane") << QString::fromUtf8("\xF0\x9D\x92\xB6x") << QString::fromUtf8("\xF0\x9D\x92\xB6");
  }
  void theRecordCardsInitial() {
    QFETCH(QString, title);
    QTEST(boInitialOf(title), "initial");
  }

  void aPeriodStartsAtTheShopsMidnight_data() {
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("since");
    // 00:30 BST on 31 March is 23:30 UTC on the 30th.
    QTest::newRow("today just after midnight") << "today" << "2025-03-30T23:30:00.000Z" << "2025-03-30T23:00:00.000Z";
    QTest::newRow("last 7 days") << "last7" << "2025-06-10T14:00:00.000Z" << "2025-06-03T23:00:00.000Z";
    // The period crosses the change to summer time on 30 March: 2 March's
    // midnight is GMT.
    QTest::newRow("last 30 across summer time") << "last30" << "2025-03-30T23:30:00.000Z" << "2025-03-02T00:00:00.000Z";
    QTest::newRow("last 7 back into winter") << "last7" << "2025-10-28T10:00:00.000Z" << "2025-10-21T23:00:00.000Z";
  }
  void aPeriodStartsAtTheShopsMidnight() {
    QFETCH(QString, period);
    QFETCH(QString, now);
    QFETCH(QString, since);
    const std::optional<BoPeriod> named = boPeriodNamed(period);
    QVERIFY(named);
    QCOMPARE(::since(*named, at(now.toLatin1().constData())), at(since.toLatin1().constData()));
  }

  void periodsInOrderWithTheirWords() {
    QStringList names, labels, endings;
    for (BoPeriod period : boPeriods()) {
      names << nameOf(period);
      labels << labelOf(period);
      endings << emptyEnding(period);
    }
    QCOMPARE(names, (QStringList{"today", "last7", "last30"}));
    QCOMPARE(labels, (QStringList{"Today", "Last 7 days", "Last 30 days"}));
    QCOMPARE(endings, (QStringList{"yet today", "in the last 7 days", "in the last 30 days"}));
    QVERIFY(!boPeriodNamed(QStringLiteral("week")));
  }

  void shopTimeFormats() {
    // 08:05 on 3 June in the shop is 07:05 UTC.
    QCOMPARE(boTime(at("2025-06-03T07:05:00.000Z")), QStringLiteral("08:05"));
    QCOMPARE(boTime(at("2025-01-03T21:40:00.000Z")), QStringLiteral("21:40"));
    QCOMPARE(boDate(at("2025-06-02T23:30:00.000Z")), QStringLiteral("3 Jun 2025"));
  }
};

QTEST_GUILESS_MAIN(TestBoRules)
#include "tst_bo_rules.moc"
