// Sale units and quantities: thousandths turn into prices, whole units and
// text and back, always rounding half away from zero.
#include <QTest>

#include "keelson/catalogue/sale_unit.h"

using Milli = std::optional<std::int64_t>;

// Checks the sale unit functions, which hold quantities as whole thousandths of a unit, so 1250 is
// 1.25 kg and 3000 is three items. Typed text goes through keyedMilli or parseQuantity to become
// such a number, and priceOf, wholeUnits, formatMilli and formatQuantity turn it into money or
// text. The two readers differ on purpose: keyedMilli accepts zero and a leading point,
// parseQuantity refuses both and also looks at the unit. The tests share no state.
class TestSaleUnit : public QObject {
  Q_OBJECT
 private slots:
  void priceOfRoundsHalfAwayFromZero_data() {
    QTest::addColumn<qint64>("unitPence");
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<qint64>("pence");
    // 299 × 1250 / 1000 = 373.75, which rounds to 374.
    QTest::newRow("1.25 kg at 2.99") << 299LL << 1250LL << 374LL;
    QTest::newRow("half a penny up") << 100LL << 5LL << 1LL;
    QTest::newRow("just under half") << 100LL << 4LL << 0LL;
    // The exact result is -0.5. Rounding away from zero gives -1, where adding a half and cutting
    // would give 0.
    QTest::newRow("negative half away") << -100LL << 5LL << -1LL;
    QTest::newRow("negative quantity") << 299LL << -1250LL << -374LL;
    QTest::newRow("whole unit") << 1299LL << 1000LL << 1299LL;
    // The plain product is 1.8 × 10^19, more than a signed 64-bit number can hold, although the
    // result after dividing by 1000 fits easily. The sum must not pass through an ordinary 64-bit
    // product.
    QTest::newRow("no overflow on huge amounts") << 9'000'000'000'000LL << 2'000'000LL << 18'000'000'000'000'000LL;
  }
  void priceOfRoundsHalfAwayFromZero() {
    QFETCH(qint64, unitPence);
    QFETCH(qint64, milli);
    QFETCH(qint64, pence);
    QCOMPARE(priceOf(unitPence, milli), pence);
  }

  void wholeUnitsRoundsHalfAwayFromZero_data() {
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<qint64>("units");
    QTest::newRow("2.5 up") << 2500LL << 3LL;
    QTest::newRow("2.499 down") << 2499LL << 2LL;
    // Together with the next row this fixes the negative side: -500 goes to -1, but -499 goes to
    // 0.
    QTest::newRow("-0.5 away") << -500LL << -1LL;
    QTest::newRow("-0.499 to zero") << -499LL << 0LL;
    QTest::newRow("zero") << 0LL << 0LL;
  }
  void wholeUnitsRoundsHalfAwayFromZero() {
    QFETCH(qint64, milli);
    QFETCH(qint64, units);
    QCOMPARE(wholeUnits(milli), units);
  }

  void formatMilliCutsExtraDigits_data() {
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    // With decimals shown, further digits are cut and not rounded: 2468 gives 2.46, not 2.47.
    QTest::newRow("two decimals are cut") << 2468LL << 2 << "2.46";
    QTest::newRow("three decimals keep zeros") << 1050LL << 3 << "1.050";
    // With no decimals the value is rounded instead; cutting 1999 would show 1.
    QTest::newRow("whole units round") << 1999LL << 0 << "2";
    QTest::newRow("negative whole") << -500LL << 0 << "-1";
    QTest::newRow("negative decimals") << -1250LL << 3 << "-1.250";
    // The part after the point must be padded with zeros on the left, or 5 thousandths would read
    // as 0.5.
    QTest::newRow("under one") << 5LL << 3 << "0.005";
  }
  void formatMilliCutsExtraDigits() {
    QFETCH(qint64, milli);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(formatMilli(milli, decimals), text);
  }

  void keyedMilliReadsWhatTheCashierTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Milli>("milli");
    QTest::newRow("leading point") << ".5" << Milli(500);
    QTest::newRow("trailing point") << "3." << Milli(3000);
    QTest::newRow("blanks around") << " 1.25 " << Milli(1250);
    // Zero is a real answer here, distinct from the empty result that marks text which cannot be
    // read.
    QTest::newRow("zero is valid") << "0" << Milli(0);
    // The largest amount accepted: six digits before the point and three after it.
    QTest::newRow("six digits") << "999999.999" << Milli(999'999'999);
    QTest::newRow("empty") << "" << Milli();
    QTest::newRow("lone point") << "." << Milli();
    QTest::newRow("seven digits") << "1234567" << Milli();
    QTest::newRow("four decimals") << "1.2345" << Milli();
    QTest::newRow("comma") << "1,5" << Milli();
    QTest::newRow("sign") << "-1" << Milli();
    // These are digits to Unicode and to QChar::isDigit, but only 0 to 9 are accepted.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << Milli();
  }
  void keyedMilliReadsWhatTheCashierTyped() {
    QFETCH(QString, typed);
    QFETCH(Milli, milli);
    QCOMPARE(keyedMilli(typed), milli);
  }

  void parseQuantityKeepsToTheUnitsDecimals_data() {
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Milli>("milli");
    QTest::newRow("kg 1.25") << SaleUnit::kg << "1.25" << Milli(1250);
    QTest::newRow("kg four decimals") << SaleUnit::kg << "1.2345" << Milli();
    QTest::newRow("litre three decimals") << SaleUnit::litre << "0.333" << Milli(333);
    // A quantity must be more than zero, so text that keyedMilli reads as 0 is refused here.
    QTest::newRow("zero is not a quantity") << SaleUnit::kg << "0" << Milli();
    QTest::newRow("zero point zero") << SaleUnit::kg << "0.000" << Milli();
    QTest::newRow("each whole") << SaleUnit::each << "3" << Milli(3000);
    QTest::newRow("each no decimals") << SaleUnit::each << "1.5" << Milli();
    // A bare point at the end adds no decimals, so it is allowed even for goods counted in whole
    // items.
    QTest::newRow("each trailing point") << SaleUnit::each << "2." << Milli(2000);
    // Thousandths apply to each unit as it stands, so 250 g is 250,000 and not a quarter of a
    // kilogram.
    QTest::newRow("grams whole") << SaleUnit::g << "250" << Milli(250'000);
    // Unlike keyedMilli, this reader wants at least one digit before the point.
    QTest::newRow("needs a whole part") << SaleUnit::kg << ".5" << Milli();
  }
  void parseQuantityKeepsToTheUnitsDecimals() {
    QFETCH(SaleUnit, unit);
    QFETCH(QString, typed);
    QFETCH(Milli, milli);
    QCOMPARE(parseQuantity(unit, typed), milli);
  }

  void unitsAreReadAndShownByCode_data() {
    QTest::addColumn<std::optional<QString>>("code");
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<QString>("shown");
    // Each row reads a code and then formats a quantity in the unit expected. Kilograms and litres
    // show three decimals, grams and millilitres whole numbers, and counted items a bare number
    // without a unit.
    QTest::newRow("ea") << std::optional<QString>("ea") << SaleUnit::each << 3000LL << "3";
    QTest::newRow("kg") << std::optional<QString>("kg") << SaleUnit::kg << 1250LL << "1.250 kg";
    QTest::newRow("g") << std::optional<QString>("g") << SaleUnit::g << 250'000LL << "250 g";
    QTest::newRow("l") << std::optional<QString>("l") << SaleUnit::litre << 500LL << "0.500 l";
    QTest::newRow("ml") << std::optional<QString>("ml") << SaleUnit::ml << 330'000LL << "330 ml";
    // Text that is no known code, a code in capitals and a missing code all fall back to each,
    // without an error.
    QTest::newRow("the word each is no code") << std::optional<QString>("each") << SaleUnit::each << 1000LL << "1";
    QTest::newRow("upper case is no code") << std::optional<QString>("KG") << SaleUnit::each << 1000LL << "1";
    QTest::newRow("none") << std::optional<QString>() << SaleUnit::each << 2000LL << "2";
  }
  void unitsAreReadAndShownByCode() {
    QFETCH(std::optional<QString>, code);
    QFETCH(SaleUnit, unit);
    QFETCH(qint64, milli);
    QFETCH(QString, shown);
    QCOMPARE(saleUnitOf(code), unit);
    QCOMPARE(formatQuantity(unit, milli), shown);
  }

  void everyUnitReadsBackFromItsCode() {
    // An unknown code quietly reads as each, so a unit whose text is not read back would turn into
    // counted goods. The list is written by hand; a new unit has to be added to it.
    for (const auto unit : {SaleUnit::each, SaleUnit::kg, SaleUnit::g, SaleUnit::litre, SaleUnit::ml})
      QCOMPARE(saleUnitOf(toText(unit)), unit);
  }
};

// No GUI is needed to run these.
QTEST_GUILESS_MAIN(TestSaleUnit)
#include "tst_sale_unit.moc"
