// The fixed-width rows and tables of the shift report: every line is exactly
// 42 characters where the layout says so, long texts are cut where their
// column ends, and the tables add up and break names as staff read them.
#include <QTest>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/shift_report/report_rows.h"

using namespace std::chrono;
using namespace ShiftReport;

namespace {

// The date and time are taken as UTC, because sys_days counts days on the system clock. A case
// that needs shop time has to allow for the zone set in initTestCase.
Instant at(int y, unsigned m, unsigned d, int hh, int mm) {
  return Instant{sys_days{year{y} / month{m} / day{d}} + hours{hh} + minutes{mm}};
}

// Keeps only the text of each line, so bold, size and alignment have to be checked on the lines
// themselves.
QStringList textsOf(const ReceiptLines& lines) {
  QStringList texts;
  for (const ReceiptLine& line : lines) texts.append(line.text());
  return texts;
}

// The figures not set here keep their defaults, and _byStaff prints them as 0 or £0.00. A case
// sets only the fields it wants to see.
StaffFigures person(const QString& id, int sales) {
  StaffFigures figures;
  figures.staffId = id;
  figures.sales = sales;
  return figures;
}

}  // namespace

// Each case hands plain figures to one row or table builder and compares the finished text, spaces
// included. Amounts go in as pence, or as ready-made text for the simple row helpers. The expected
// strings therefore pin the column widths, and changing a width in the report means working these
// strings out again.
class TestReportRows : public QObject {
  Q_OBJECT
 private slots:
  // Setting the zone is a coroutine, so it is waited for here. Until it has finished, the clock
  // cases could not count on British summer time.
  void initTestCase() { QCoro::waitFor(useTimeZone("Europe/London")); }
  // Qt Test runs this before each case and each data row, so a currency set elsewhere cannot leak
  // into the £ texts expected below.
  void init() { resetCurrencyForTests(); }

  void twoColumnRows_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    // 16 characters of label and 2 of value leave 24 spaces to fill the 42.
    QTest::newRow("fits") << "Customers served"
                          << "12" << QStringList{"Customers served                        12"};
    // 34 + 1 + 7 = 42, so one space is still left between label and value and the row stays on one
    // line.
    QTest::newRow("exactly fits") << QString(34, u'a') << "£100.00"
                                  << QStringList{QString(34, u'a') + u' ' + "£100.00"};
    // 35 + 1 + 7 = 43 is one too many. The value moves to a line of its own, still against the
    // right edge: 35 spaces and 7 characters.
    QTest::newRow("one too many") << QString(35, u'a') << "£100.00"
                                  << QStringList{QString(35, u'a'), QString(35, u' ') + "£100.00"};
    // The label is cut at 42 characters and its last 8 are dropped, not carried over. The value
    // then takes the next line, as 37 spaces and 5 characters.
    QTest::newRow("label over a line") << QString(50, u'b') << "£1.00"
                                       << QStringList{QString(42, u'b'), QString(37, u' ') + "£1.00"};
    // An empty value still gives a full line of 42: 13 characters of label and 29 spaces.
    QTest::newRow("empty value") << "Staff on till"
                                 << "" << QStringList{QStringLiteral("Staff on till").leftJustified(41) + u' '};
  }

  void twoColumnRows() {
    QFETCH(QString, label);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    ReceiptLines lines;
    lr(lines, label, value, true);
    QCOMPARE(textsOf(lines), expected);
    // When a row splits in two, both halves must carry the bold asked for, or the amount would
    // look unrelated to its label.
    for (const ReceiptLine& line : lines) QVERIFY(line.bold());
  }

  // The first cell gives way so that the number columns stay in place. With three columns the
  // widths are 25 + 6 + 11, with four they are 16 + 5 + 10 + 11, and both add up to 42. The
  // 30-letter names are cut to 25 and 16 letters.
  void columnRowsCutTheirFirstCell() {
    ReceiptLines lines;
    c3(lines, QString(30, u'x'), "3", "£4.50");
    c4(lines, QString(30, u'y'), "3", "£1.00", "£4.50");
    QCOMPARE(textsOf(lines),
             (QStringList{QString(25, u'x') + "     3      £4.50", QString(16, u'y') + "    3     £1.00      £4.50"}));
    // The widths are 6 for the rate and 12 for each of three amounts, 42 in all.
    QCOMPARE(vatRow("20%", "£120.00", "£100.00", "£20.00"),
             QStringLiteral("20%        £120.00     £100.00      £20.00"));
    // The amount is 13 characters in a column of 12, so it pushes the row out to 43. A row that is
    // too wide is preferred to a wrong figure. The two empty amounts still take 12 each.
    QCOMPARE(vatRow("20%", "£1,234,567.00", "", "").size(), 6 + 13 + 24);  // amounts are never cut
  }

  // The two suffixes differ at zero. _count leaves a zero out whatever the money is. _countOf
  // prints (0) unless there is money to show for it, because a zero beside £2.50 would read as a
  // contradiction.
  void countSuffixes_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("pence");
    // The trailing underscore keeps this column apart from the input column called count.
    QTest::addColumn<QString>("count_");
    QTest::addColumn<QString>("countOf");
    QTest::newRow("nothing") << qint64(0) << qint64(0) << ""
                             << " (0)";
    QTest::newRow("money without a count") << qint64(0) << qint64(250) << ""
                                           << "";
    QTest::newRow("two") << qint64(2) << qint64(250) << " (2)"
                         << " (2)";
    // Only money above zero hides the zero count, so -5 pence still prints (0).
    QTest::newRow("negative money") << qint64(0) << qint64(-5) << ""
                                    << " (0)";
  }

  void countSuffixes() {
    QFETCH(qint64, count);
    QFETCH(qint64, pence);
    QFETCH(QString, count_);
    QFETCH(QString, countOf);
    QCOMPARE(_count(count), count_);
    QCOMPARE(_countOf(count, pence), countOf);
  }

  void timesAreReadOnTheShopsClock() {
    // 23:30 UTC in British summer time is half past midnight the next day.
    const Instant late = at(2026, 6, 30, 23, 30);
    QCOMPARE(_time(late), QStringLiteral("00:30"));
    QCOMPARE(_dateTime(late), QStringLiteral("1 JULY 2026 00:30"));
    // Both instants fall on 30 June in UTC, but in the shop one is 00:30 on 1 July and the other
    // 13:00 on 30 June. Comparing UTC dates would wrongly call them the same day.
    QVERIFY(!_sameDay(late, at(2026, 6, 30, 12, 0)));
    // 22:00 UTC is 23:00 in the shop, still 1 July, so the two match although their UTC dates
    // differ.
    QVERIFY(_sameDay(late, at(2026, 7, 1, 22, 0)));
  }

  // Each till gives its name, the cash expected, the cash counted, the float left in and the safe
  // drops. Short and over are added up separately and not set against each other: Back counter is
  // 1200 under and Kiosk 250 over, so both print and the ALL row leaves its result blank. Cash to
  // bank is counted plus drops less floats: 89050 + 25000 - 25000 = 89050. Names are cut to 9
  // characters to leave three columns of 11.
  void tillCashOfAStoreWideZ() {
    ReceiptLines lines;
    _tillCash(lines,
              {{"Front", 50000, 50000, 10000, 20000},
               {"Back counter", 30000, 28800, 10000, 0},
               {"Kiosk", 10000, 10250, 5000, 5000}},
              false);
    QCOMPARE(textsOf(lines), (QStringList{
                                 "",
                                 "Till       Should be    Counted     Result",
                                 "Front        £500.00    £500.00      Exact",
                                 "Back coun    £300.00    £288.00    -£12.00",
                                 "Kiosk        £100.00    £102.50     +£2.50",
                                 QString(42, u'-'),
                                 "ALL          £900.00    £890.50           ",
                                 "  Short                             £12.00",
                                 "  Over                               £2.50",
                                 "",
                                 "Till      Float left Safe drops           ",
                                 "Front        £100.00    £200.00           ",
                                 "Back coun    £100.00      £0.00           ",
                                 "Kiosk         £50.00     £50.00           ",
                                 QString(42, u'-'),
                                 "ALL          £250.00    £250.00           ",
                                 "CASH TO BANK OR SAFE               £890.50",
                             }));
    QVERIFY(lines.last().bold());
  }

  // With a single till there is no table, only the closing lines. The sum is the same as for
  // several tills: 50000 counted less 10000 of float is 40000, and 20000 of earlier drops makes it
  // 60000. Without drops their line is left out instead of showing £0.00.
  void tillCashOfOneTill_data() {
    QTest::addColumn<qint64>("safeDrops");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("with drops") << qint64(20000)
                                << QStringList{"", "Float left in till                 £100.00",
                                               "Safe drops earlier                 £200.00",
                                               "CASH TO BANK OR SAFE               £600.00"};
    QTest::newRow("without drops") << qint64(0)
                                   << QStringList{"", "Float left in till                 £100.00",
                                                  "CASH TO BANK OR SAFE               £400.00"};
  }

  void tillCashOfOneTill() {
    QFETCH(qint64, safeDrops);
    QFETCH(QStringList, expected);
    ReceiptLines lines;
    // Expected and counted differ by 1000 here, yet no result line is wanted from this block when
    // the last argument is true.
    _tillCash(lines, {{"Till 1", 49000, 50000, 10000, safeDrops}}, true);
    QCOMPARE(textsOf(lines), expected);
  }

  // The moves are split into paid in and safe drops, while the paid-out reasons come already
  // grouped in the last argument. Paid-in moves with the same text become one row: 5000 + 2500
  // gives 2 transactions and £75.00. Safe drops stay one row each, since every can has its own
  // number and time. The reference "End of shift" is not a can number and prints as a dash, and "
  // 0042 " loses its spaces.
  void moneyInAndOut() {
    ReceiptLines lines;
    _moneyInAndOut(lines,
                   {MoneyMove{.at = at(2026, 3, 5, 10, 5), .paidIn = true, .what = "Change from bank", .pence = 5000},
                    MoneyMove{.at = at(2026, 3, 5, 11, 0),
                              .reference = "End of shift",
                              .what = "Safe drop",
                              .pence = 20000,
                              .safeDrop = true},
                    MoneyMove{.at = at(2026, 3, 5, 12, 0), .paidIn = true, .what = "Change from bank", .pence = 2500},
                    MoneyMove{.at = at(2026, 3, 5, 15, 30),
                              .reference = " 0042 ",
                              .what = "Safe drop",
                              .pence = 1234567,
                              .safeDrop = true}},
                   {{"A reason long enough to need cutting short", 1, 999}, {"Milk", 2, 1200}});
    QCOMPARE(textsOf(lines), (QStringList{
                                 "PAID OUT",
                                 "Reason                       Txns    Value",
                                 QString(42, u'-'),
                                 "A reason long..cutting short 1       £9.99",
                                 "Milk                         2      £12.00",
                                 QString(42, u'-'),
                                 "TOTAL PAID OUT               3      £21.99",
                                 "",
                                 "PAID IN",
                                 "Reason                       Txns    Value",
                                 QString(42, u'-'),
                                 "Change from bank             2      £75.00",
                                 QString(42, u'-'),
                                 "TOTAL PAID IN                2      £75.00",
                                 "",
                                 "SAFE DROP",
                                 "Can number                   Time    Value",
                                 QString(42, u'-'),
                                 "-                            11:00 £200.00",
                                 "0042                      15:30 £12,345.67",
                                 QString(42, u'-'),
                                 "TOTAL                           £12,545.67",
                             }));
    // The £12,345.67 row is the tight one. The amount takes 10 characters instead of 7, so the
    // time moves 3 places left and the line still ends at 42.
    for (const ReceiptLine& line : lines) QVERIFY(line.text().size() <= 42);
  }

  // Staff are set out two to a block, with 18 characters of label and two columns of 12. The texts
  // are looked up by position, so adding or moving a row in the block shifts the indexes used
  // below.
  void byStaffSideBySide() {
    const QHash<QString, QString> names{{"a", "Alexandra Montgomery"}, {"b", "Bo"}, {"c", "Christopherson-Smythe"}};
    StaffFigures first = person("a", 14);
    first.netPence = 12345;
    first.none = 1;
    first.nonePence = 499;
    first.receipt = 12;
    first.receiptPence = 123456;
    StaffFigures second = person("b", 3);
    second.noSales = 2;
    ReceiptLines lines;
    _byStaff(
        lines, {first, second, person("c", 1)}, [&](const QString& id) { return names.value(id); }, true);
    const QStringList texts = textsOf(lines);
    QCOMPARE(texts.mid(0, 5), (QStringList{
                                  "                     Alexandra          Bo",
                                  "                    Montgomery            ",
                                  "Customers served            14           3",
                                  "Money taken            £123.45       £0.00",
                                  "Void line                    0           0",
                              }));
    // "12 / £1,234.56" would need 14 characters, so the spaces round the slash are given up to fit
    // the column of 12. The shorter "1 / £4.99" on the next row keeps them.
    QCOMPARE(texts.at(9), QStringLiteral("Refund, receipt   12/£1,234.56           0"));
    QCOMPARE(texts.at(10), QStringLiteral("Refund, NO receipt   1 / £4.99           0"));
    QVERIFY(lines.at(10).bold());
    // The label is longer than its 18 characters, so it breaks over two lines and the figures
    // stand on the second.
    QCOMPARE(texts.mid(13, 2), (QStringList{"Drawer opened,", "  no sale                    0           2"}));
    // The odd one out gets a block of its own, 24 wide, after a blank line.
    QCOMPARE(texts.mid(15, 3), (QStringList{"", "                     Christopherson-Smythe",
                                            "Customers served                         1"}));
    for (const QString& text : texts) {
      // The first half of the broken label and the blank line between blocks are the only lines
      // allowed to be shorter than 42.
      if (text != "Drawer opened," && !text.isEmpty()) QCOMPARE(text.size(), 42);
    }
  }

  // A name line holds 11 of the column's 12 characters, which leaves a gap between neighbours.
  void longNamesBreakInANarrowColumn_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // The first 11 characters are "Ann Marie J", so the break goes back to the space before Jones.
    QTest::newRow("at the last space") << "Ann Marie Jones"
                                       << "Ann Marie"
                                       << "Jones";
    QTest::newRow("no space") << "Bartholomewsson"
                              << "Bartholomew"
                              << "sson";
    // Two lines are the limit. The second is cut at 11 letters and "lmnop" is lost.
    QTest::newRow("second line too long") << "Jo Abcdefghijklmnop"
                                          << "Jo"
                                          << "Abcdefghijk";
  }

  void longNamesBreakInANarrowColumn() {
    QFETCH(QString, name);
    QFETCH(QString, first);
    QFETCH(QString, second);
    ReceiptLines lines;
    _byStaff(
        lines, {person("a", 1), person("b", 1)},
        [&](const QString& id) { return id == "a" ? name : QStringLiteral("Bo"); }, false);
    QCOMPARE(lines.at(0).text(),
             QString(18, u' ') + first.rightJustified(12) + QStringLiteral("Bo").rightJustified(12));
    // Bo needs no second line, so that column is filled with 12 spaces to keep the width.
    QCOMPARE(lines.at(1).text(), QString(18, u' ') + second.rightJustified(12) + QString(12, u' '));
    QCOMPARE(lines.at(3).text().left(9), QStringLiteral("Void line"));  // no Money taken on an X
  }
};

// Builds a main without a GUI application, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReportRows)
#include "tst_report_rows.moc"
