// The orvik key grids and status line: when the department grid scrolls,
// where quick keys stand in a tall area, how large quick-key words are, the
// top keys' word split, and the status line's date, time and lead.
#include <QTest>

#include "keelson/format/shop_time.h"
#include "keelson/theme/orvik_grids.h"

// QTest stores column values through Qt's metatype system, so the optional shift start that
// leadFor_data puts in a column is declared to it here.
Q_DECLARE_METATYPE(std::optional<Instant>)

namespace {
const OrvikStyle kPlain{};
// The first flag turns the classic look on; kPlain keeps the type's defaults. The order of the two
// flags matters, since they are given without names.
const OrvikStyle kClassic{true, false};

// Every character 10 wide at size 20, in proportion at other sizes.
double fakeWidth(const QString& word, int size) { return word.size() * size / 2.0; }

// Reduces a grid to its top-left corners in key order, so one comparison checks every position and
// which index gets it. Key sizes are lost here and need a check of their own.
QList<QPointF> corners(const OrvikGridLayout& grid) {
  QList<QPointF> points;
  for (const QRectF& place : grid.places) points.append(place.topLeft());
  return points;
}
}  // namespace

// QTest runs each private slot as a test; a slot ending in _data fills the table, and its partner
// runs once per row. Only the two lead tests set the shop's time zone, which is shared state: they
// set it before asking for the lead, and cleanup puts it back.
class TestOrvikGrids : public QObject {
  Q_OBJECT
 private slots:
  // QTest calls this after each test function and each data row, even a failed one, so a London
  // zone set by one lead test can't leak into the next.
  void cleanup() { resetShopTimeForTests(); }

  // The counts stand on both sides of the limit: twelve keys, three to a row, need four rows,
  // which is also the fewest laid out, and a thirteenth key needs a fifth row.
  void departmentGridScrollsPastTwelve_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("none still lays out four rows") << 0 << 4 << false;
    QTest::newRow("one") << 1 << 4 << false;
    QTest::newRow("twelve fill four rows") << 12 << 4 << false;
    QTest::newRow("thirteen need five and scroll") << 13 << 5 << true;
    QTest::newRow("thirty") << 30 << 10 << true;
  }
  void departmentGridScrollsPastTwelve() {
    QFETCH(int, count);
    const OrvikGridLayout grid = orvikDepartmentGrid(count, 600, 400);
    QTEST(grid.rows, "rows");
    QTEST(grid.scrolls, "scrolls");
    // There is one place per key, not per cell: a count of 0 reports four rows but gives an empty
    // list, so callers can't assume a first place.
    QCOMPARE(grid.places.size(), count);
  }

  void departmentKeysFillTheHeight() {
    // (400 - 12 - 24) / 4 = 91 high; (600 - 12 - 16) / 3 wide.
    const OrvikGridLayout grid = orvikDepartmentGrid(5, 600, 400);
    QCOMPARE(grid.keyHeight, 91.0);
    QCOMPARE(grid.keyWidth, 572.0 / 3);
    // Index 4 is the middle key of the second row (4 / 3 = 1, 4 % 3 = 1), so its left and top are
    // each a margin of 6, one key and a gap of 8 in.
    QCOMPARE(grid.places.at(4), QRectF(6 + 572.0 / 3 + 8, 6 + 91 + 8, 572.0 / 3, 91));
    // Two margins, four keys and three gaps: 12 + 364 + 24 = 400, exactly the area's height.
    QCOMPARE(grid.contentHeight, 400.0);
    // A short area keeps keys 56 high and lets the content run past it.
    QCOMPARE(orvikDepartmentGrid(5, 600, 100).keyHeight, 56.0);
  }

  // The six-letter Bakery keeps size 30 and the seven-letter Grocery drops to 21, so the pair
  // holds the step from both sides.
  void departmentWordSizes() {
    QCOMPARE(orvikDepartmentWordSize(QStringLiteral("Dairy")), 30.0);
    QCOMPARE(orvikDepartmentWordSize(QStringLiteral("Bakery")), 30.0);
    QCOMPARE(orvikDepartmentWordSize(QStringLiteral("Grocery")), 21.0);
  }

  // Each list gives the row of key 0, key 1 and so on, counted from 0 at the top. The first twelve
  // keys read downwards through rows 3 to 6, the bottom four of seven; later keys climb to row 2,
  // then 1, then 0.
  void portraitQuickKeysFillFromTheBottomUp_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("five keys: three in the fourth row, two in the fifth") << 5 << QList<int>{3, 3, 3, 4, 4};
    QTest::newRow("twelve fill the bottom four rows") << 12 << QList<int>{3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6};
    QTest::newRow("thirteen starts the row above from the bottom")
        << 13 << QList<int>{3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 2};
    QTest::newRow("twenty-one fill all seven rows")
        << 21 << QList<int>{3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 2, 2, 2, 1, 1, 1, 0, 0, 0};
  }
  void portraitQuickKeysFillFromTheBottomUp() {
    QFETCH(int, count);
    QFETCH(QList<int>, rows);
    // 300 x 800: portrait; keys (800 - 12 - 48) / 7 high, (300 - 28) / 3 wide.
    const double keyHeight = (800.0 - 12 - 48) / 7;
    const double keyWidth = (300.0 - 28) / 3;
    const OrvikGridLayout grid = orvikQuickKeyGrid(count, 300, 800);
    QVERIFY(!grid.scrolls);
    QCOMPARE(grid.keyHeight, keyHeight);
    QList<QPointF> expected;
    // The column cycles through 0, 1 and 2 while the row comes from the table. Of thirteen keys,
    // index 12 has column 0 and row 2, so x is 6 and y is 6 + 2 * (105.71 + 8), about 233.4.
    for (int i = 0; i < count; ++i) expected.append({6 + (i % 3) * (keyWidth + 8), 6 + rows.at(i) * (keyHeight + 8)});
    QCOMPARE(corners(grid), expected);
  }

  // Portrait has 21 places, so a 22nd key leaves it. In the last case 600 / 500 is exactly 1.2;
  // thirteen keys would not scroll in portrait, so the flag shows which layout was taken. Widths
  // are written as 300.0 because a value's type must match its column exactly.
  void quickKeysOtherwiseFlowAndScroll_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("portrait with 22 keys becomes a scrolling grid") << 22 << 300.0 << 800.0 << true;
    QTest::newRow("landscape with 12 fills four rows") << 12 << 600.0 << 400.0 << false;
    QTest::newRow("landscape with 13 scrolls") << 13 << 600.0 << 400.0 << true;
    QTest::newRow("exactly 1.2 tall is not portrait") << 13 << 500.0 << 600.0 << true;
  }
  void quickKeysOtherwiseFlowAndScroll() {
    QFETCH(int, count);
    QFETCH(double, width);
    QFETCH(double, height);
    const OrvikGridLayout grid = orvikQuickKeyGrid(count, width, height);
    QTEST(grid.scrolls, "scrolls");
    // Flowing keys fill rows of three from the top.
    QCOMPARE(grid.places.first().topLeft(), QPointF(6, 6));
    // Index 3 opens the second row, so each data row needs at least four keys.
    QCOMPARE(grid.places.at(3).top(), 6 + grid.keyHeight + 8);
  }

  // Sizes follow from fakeWidth with 6 taken off the key's width. TEA at 22 is 3 * 22 / 2 = 33
  // wide, so 39 just holds it; 38 leaves 32, and 21 fits at 31.5. The lines column is an
  // allowance, not the lines used: a single word still gives 2.
  void quickKeyWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lines");
    QTest::newRow("short word in a wide key") << "TEA" << 200.0 << 60.0 << 22 << 2;
    QTest::newRow("empty text") << "" << 6.0 << 60.0 << 22 << 2;
    QTest::newRow("the widest word decides") << "HOT CHOCOLATE" << 70.0 << 60.0 << 14 << 2;
    QTest::newRow("spaces around words are ignored") << "  TEA \t  " << 39.0 << 60.0 << 22 << 2;
    QTest::newRow("just too narrow at 22") << "TEA" << 38.0 << 60.0 << 21 << 2;
    // At 20 every word fits, but on three lines: smaller keeps it to two.
    QTest::newRow("smaller until the words fill two lines") << "MILK CHOCOLATE BAR" << 100.0 << 60.0 << 14 << 2;
    QTest::newRow("two lines at the first size that fits") << "TEA BAGS" << 60.0 << 60.0 << 22 << 2;
    // No size holds these on two lines whole: more lines, not a cut word.
    QTest::newRow("a third line before a cut word") << "MILK CHOCOLATE BAR" << 70.0 << 60.0 << 14 << 3;
    // ICED at 17 is 4 * 17 / 2 = 34 wide, just what a 40 wide key leaves; at 18 it would be 36.
    QTest::newRow("three lines at the largest size the key holds") << "ICED BUN PACK" << 40.0 << 60.0 << 17 << 3;
    // Five lines at 14 are 77 tall: smaller until they fit the key.
    QTest::newRow("as many lines as the key is tall")
        << "CORNER KITCHEN CHICKEN & BACON SANDWICH" << 70.0 << 60.0 << 10 << 5;
    // At size 9 the word is still 58.5 wide against the 34 left. The 77 above means a line is 1.1
    // times its size, so six lines at 9 are 59.4 tall and a seventh would not go into 60.
    QTest::newRow("a word too long at every size") << "CONFECTIONERY" << 40.0 << 60.0 << 9 << 6;
  }
  void quickKeyWords() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, size);
    QFETCH(int, lines);
    QCOMPARE(orvikQuickKeyWords(text, width, height, fakeWidth), (OrvikQuickKeyWords{size, lines}));
  }

  // Each character counts 10, so "Paid out" is 80 wide: whole at 200, split at 50. There is one
  // split at most: "Void last" stays together though it is 90 wide, and "Receipts" has no space to
  // split at.
  void topWordsSplitAtTheLastSpace() {
    const auto width = [](const QString& line) { return line.size() * 10.0; };
    QCOMPARE(orvikTopWordLines(QStringLiteral("Paid out"), 200, width), QStringList{"Paid out"});
    QCOMPARE(orvikTopWordLines(QStringLiteral("Paid out"), 50, width), (QStringList{"Paid", "out"}));
    QCOMPARE(orvikTopWordLines(QStringLiteral("Void last line"), 50, width), (QStringList{"Void last", "line"}));
    QCOMPARE(orvikTopWordLines(QStringLiteral("Receipts"), 50, width), QStringList{"Receipts"});
  }

  // Seconds are cut, not rounded, so 23:59:59 stays 23:59 and doesn't turn into the next day.
  // Dates put the day first, with a leading zero.
  void dateAndTime() {
    QCOMPARE(orvikTimeOf(QDateTime(QDate(2025, 2, 1), QTime(9, 7))), QStringLiteral("09:07"));
    QCOMPARE(orvikTimeOf(QDateTime(QDate(2025, 2, 1), QTime(23, 59, 59))), QStringLiteral("23:59"));
    QCOMPARE(orvikDateOf(QDateTime(QDate(2025, 2, 1), QTime(9, 7))), QStringLiteral("01/02/2025"));
    QCOMPARE(orvikDateOf(QDateTime(QDate(2025, 12, 31), QTime(0, 0))), QStringLiteral("31/12/2025"));
  }

  void leadFor_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<Instant>>("shift");
    QTest::addColumn<QString>("lead");
    // 08:05 on 3 March 2025 in London is 08:05 UTC (no summer time yet).
    const std::optional<Instant> start = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 3) +
                                                 std::chrono::hours(8) + std::chrono::minutes(5));
    const std::optional<Instant> none;
    QTest::newRow("nothing") << kPlain << "" << none << "";
    QTest::newRow("name alone") << kPlain << "High Street" << none << "High Street";
    QTest::newRow("plain joins with a dot")
        << kPlain << "High Street" << start << "High Street  \u00B7  Shift started 03/03/2025 08:05";
    QTest::newRow("classic joins with a dash")
        << kClassic << "High Street" << start << "High Street - Shift started 03/03/2025 08:05";
    QTest::newRow("no name, only the shift") << kClassic << "" << start << "Shift started 03/03/2025 08:05";
  }
  void leadFor() {
    // Setting the zone is asynchronous; waiting for it here makes sure the lead is formatted in
    // London time and not in whatever zone was set before.
    QCoro::waitFor(useTimeZone(QStringLiteral("Europe/London")));
    QFETCH(OrvikStyle, style);
    QFETCH(QString, name);
    QFETCH(std::optional<Instant>, shift);
    QTEST(orvikLeadFor(style, name, shift), "lead");
  }

  void leadUsesShopTime() {
    QCoro::waitFor(useTimeZone(QStringLiteral("Europe/London")));
    // 23:30 UTC on 30 June is 00:30 on 1 July in London.
    const Instant late = Instant(std::chrono::sys_days(std::chrono::year(2025) / 6 / 30) + std::chrono::hours(23) +
                                 std::chrono::minutes(30));
    // The date has to move with the hour: formatting the instant in UTC would give 30/06/2025
    // 23:30.
    QCOMPARE(orvikLeadFor(kClassic, QString(), late), QStringLiteral("Shift started 01/07/2025 00:30"));
  }
};

QTEST_MAIN(TestOrvikGrids)
#include "tst_orvik_grids.moc"
