// Cash movement and wastage slips. The golden slips in golden/ are whole slips
// at 32 and 42 columns, compared character for character (set
// TILL_UPDATE_GOLDEN=1 to write them again after a deliberate change, then
// read every one).
#include <QDir>
#include <QFile>
#include <QTest>

#include <chrono>

#include <qcoro/qcorotask.h>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/cash_slip.h"
#include "support/test_paths.h"

using namespace std::chrono;

#include "support/paper_text.h"

namespace {

// Monday 5 January 2026 14:03, winter time.
const Instant kAt = Instant{sys_days{year{2026} / January / day{5}} + hours{14} + minutes{3}};

ReceiptShop cornerShop() {
  ReceiptShop shop;
  shop.name = "Harbour Stores";
  shop.address = "12 Quay Street\nPortwell, PW1 2AB";
  return shop;
}

// Each line covers a case of its own: both prices, no cost, and no selling price. The last has the
// smallest quantity above zero and a name of 38 characters, longer than a whole 32-column line, so
// it has to be fitted or wrapped.
QList<WastageSlipLine> wasted() {
  return {WastageSlipLine{.milli = 2000,
                          .name = "Semi-skimmed milk 2 pints",
                          .reason = "Out of date",
                          .costPence = 98,
                          .sellingPence = 290},
          WastageSlipLine{.milli = 1500,
                          .name = "Loose carrots",
                          .reason = "Damaged in delivery",
                          .costPence = std::nullopt,
                          .sellingPence = 105},
          WastageSlipLine{.milli = 1,
                          .name = "Sourdough loaf from the village bakery",
                          .reason = "Dropped",
                          .costPence = 150,
                          .sellingPence = std::nullopt}};
}

}  // namespace

class TestCashSlip : public QObject {
  Q_OBJECT
 private slots:
  // Runs before the data functions, which already build slips with printed times. kAt is a UTC
  // instant, and London matches UTC in January, so it reads 14:03 on the slip. waitFor blocks
  // until the zone is set.
  void initTestCase() { QCoro::waitFor(useTimeZone("Europe/London")); }
  // QTest calls this before each row, so a currency left behind by one cannot change the amounts
  // in the next.
  void init() { resetCurrencyForTests(); }

  void goldenSlips_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("columns");
    QTest::addColumn<ReceiptLines>("lines");
    // Four slips at two widths give eight rows. The row name is also the file name, for example
    // safe_drop_slip_32, so a new slip or width needs its own golden files.
    for (const int columns : {32, 42}) {
      const QString suffix = QStringLiteral("_%1").arg(columns);
      // The note holds a can number and a reason joined by a middle dot. The reason alone is 58
      // characters, more than either width.
      const QString safeDrop = "safe_drop_slip" + suffix;
      QTest::newRow(qPrintable(safeDrop))
          << safeDrop << columns
          << cashSlip(25000, std::nullopt, kAt, QString("Ann Patel"), columns, false, QString("A1234T2D7KQ2MX"),
                      QString("Can number 0042 · End of shift, taken by the manager before the evening rush"),
                      cornerShop(), 2, "Safe drop");
      // The opposite of the safe drop in three arguments: the name before the time is given, the
      // flag after the columns is set, and the id is absent.
      const QString paidOut = "paid_out_slip_copy" + suffix;
      QTest::newRow(qPrintable(paidOut)) << paidOut << columns
                                         << cashSlip(999, QString("Carol Evans"), kAt, QString("Ann Patel"), columns,
                                                     true, std::nullopt, QString("Window cleaner"), cornerShop(), 2,
                                                     "Paid out");
      const QString wastage = "wastage_slip_costs" + suffix;
      QTest::newRow(qPrintable(wastage)) << wastage << columns
                                         << wastageSlip(QString("Carol Evans"), kAt, QString("Bob Okafor"), columns, 2,
                                                        wasted(), 17, cornerShop(), true, QString("A1234T2W3RT9QZ"));
      // Same products as the slip above, but with costs off and both names and the id left out, so
      // the pair covers the optional lines present and absent.
      const QString selling = "wastage_slip_selling" + suffix;
      QTest::newRow(qPrintable(selling)) << selling << columns
                                         << wastageSlip(std::nullopt, kAt, std::nullopt, columns, 2, wasted(), 17,
                                                        cornerShop(), false, std::nullopt);
    }
  }

  void goldenSlips() {
    QFETCH(QString, name);
    QFETCH(int, columns);
    QFETCH(ReceiptLines, lines);
    // Width is checked before the golden comparison so that an overlong line is reported by its
    // own text. How many characters fit depends on the print size of the line, so the bare column
    // count is not the limit for each one.
    for (const ReceiptLine& line : lines) {
      QVERIFY2(line.text().size() <= columnsFor(line.size(), columns), qPrintable(line.text()));
    }
    // The directory comes from the build as a macro and has to be a string literal for
    // QStringLiteral to accept it.
    const QString path = QDir(testSourcePath(QStringLiteral(RECEIPT_GOLDEN_DIR))).filePath(name + ".txt");
    QVERIFY(matchesGolden(path, paperText(lines, columns)));
  }

  void splitCanNumber_data() {
    QTest::addColumn<std::optional<QString>>("note");
    QTest::addColumn<std::optional<QString>>("can");
    QTest::addColumn<std::optional<QString>>("rest");
    using Text = std::optional<QString>;
    QTest::newRow("none") << Text{} << Text{} << Text{};
    // A note of spaces counts as no note: both results are empty optionals, not empty strings.
    QTest::newRow("blank") << Text{"  "} << Text{} << Text{};
    QTest::newRow("reason only") << Text{"Float too high"} << Text{} << Text{"Float too high"};
    // The note is split at the middle dot and each part is trimmed, so the extra spaces around 17
    // vanish.
    QTest::newRow("can and reason") << Text{" Can number  17  · Float too high"} << Text{"17"}
                                    << Text{"Float too high"};
    // Both parts are can numbers, so the second replaces the first and no reason is left over.
    QTest::newRow("later can wins") << Text{"Can number 1 · Can number 2"} << Text{"2"} << Text{};
    QTest::newRow("case matters") << Text{"can number 3 · Busy"} << Text{} << Text{"can number 3 · Busy"};
    QTest::newRow("empty parts dropped") << Text{"A ·  · B"} << Text{} << Text{"A · B"};
  }

  void splitCanNumber() {
    QFETCH(std::optional<QString>, note);
    QFETCH(std::optional<QString>, can);
    QFETCH(std::optional<QString>, rest);
    // The leading :: is needed: inside the class the plain name finds this test slot, which hides
    // the function under test.
    QCOMPARE(::splitCanNumber(note), (CanNumberSplit{can, rest}));
  }

  void namesAreFittedInTheMiddle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << "Milk" << 20 << "Milk";
    // One of the 20 places goes to the ellipsis and 19 remain: 10 characters from the front, a to
    // j, and 9 from the end, v to 3.
    QTest::newRow("thirty in twenty") << "abcdefghijklmnopqrstuvwxyz0123" << 20 << "abcdefghij…vwxyz0123";
    // A single place has no room for both a letter and the ellipsis, so the first letter is kept
    // alone.
    QTest::newRow("one") << "abc" << 1 << "a";
  }

  void namesAreFittedInTheMiddle() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(fitSlipText(text, width), expected);
    // Short text is not padded and long text fills the width exactly, with the ellipsis counting
    // as one character.
    QCOMPARE(fitSlipText(text, width).size(), std::min<qsizetype>(text.size(), width));
  }

  void wastageForms_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("showCost");
    QTest::addColumn<QString>("header");
    QTest::newRow("32 with costs is stacked") << 32 << true << "Qty   Item";
    // The parts add up to the paper: 6 + 18 + 8 = 32 here and 6 + 20 + 8 + 8 = 42 below. Both
    // price columns at 32 would leave only 32 - 6 - 16 = 10 for the name, and that form is stacked
    // instead.
    QTest::newRow("32 selling only") << 32 << false << "Qty   " + QString("Item").leftJustified(18) + "    Sell";
    QTest::newRow("42 with costs") << 42 << true << "Qty   " + QString("Item").leftJustified(20) + "    Cost    Sell";
  }

  void wastageForms() {
    QFETCH(int, columns);
    QFETCH(bool, showCost);
    QFETCH(QString, header);
    const ReceiptLines lines =
        wastageSlip(std::nullopt, kAt, std::nullopt, columns, 2, wasted(), 17, cornerShop(), showCost, std::nullopt);
    // The shop's details and other lines come first and vary in number, so the header is found by
    // its first word and not by position.
    const auto at =
        std::find_if(lines.begin(), lines.end(), [](const ReceiptLine& line) { return line.text().startsWith("Qty"); });
    QCOMPARE(at->text(), header);
  }

  void wastageWithoutValuesShowsNoTotals() {
    QList<WastageSlipLine> lines = wasted();
    // The costs 98 and 150 stay in the data, but the slip is made with costs off, so they must not
    // bring back a price column or a total.
    for (WastageSlipLine& line : lines) line.sellingPence.reset();
    const ReceiptLines slip =
        wastageSlip(std::nullopt, kAt, std::nullopt, 42, 2, lines, 17, cornerShop(), false, std::nullopt);
    // With no totals the product count is the last line: 41 + 1 fills the 42 columns. The 3 is the
    // number of lines in the list, not the sum of their quantities.
    QCOMPARE(slip.last().text(), QStringLiteral("Products").leftJustified(41) + "3");
    const auto header =
        std::find_if(slip.begin(), slip.end(), [](const ReceiptLine& line) { return line.text().startsWith("Qty"); });
    QCOMPARE(header->text(), QStringLiteral("Qty   Item"));
  }
};

QTEST_GUILESS_MAIN(TestCashSlip)
#include "tst_cash_slip.moc"
