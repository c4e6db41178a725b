// What each keystroke leaves in the product form's barcode, PLU, stock count
// and price boxes, and the price shown again when the per-100 g mode changes.
#include <QTest>

#include "features/product_check/domain/product_form_rules.h"

class TestProductFormRules : public QObject {
  Q_OBJECT

 private slots:
  void barcodeBox_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Letters, the dash and the space are dropped one by one and the digits close up: 5, 0, 1, 9,
    // 9.
    QTest::newRow("letters never enter") << "50a1-9 9" << "50199";
    QTest::newRow("cut at 18 digits") << "1234567890123456789" << "123456789012345678";
    // The repeat has to be recognised before the cut at 18. These are 26 digits, 13 and the same
    // 13 again; cut first, they would leave 501999900001850199.
    QTest::newRow("a code scanned twice is one code") << "50199990000185019999000018" << "5019999000018";
  }
  void barcodeBox() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(barcodeFormatted(typed), kept);
  }

  void stockCount_data() {
    // The text in the box before the keystroke. A refused change gives this back whole instead of
    // trimming what was typed.
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<QString>("kept");
    QTest::newRow("kg takes six digits and three decimals") << "999999.99" << "999999.999" << SaleUnit::kg
                                                            << "999999.999";
    QTest::newRow("kg refuses a fourth decimal") << "12.345" << "12.3456" << SaleUnit::kg << "12.345";
    QTest::newRow("kg refuses seven whole digits") << "999999" << "9999999" << SaleUnit::kg << "999999";
    QTest::newRow("kg refuses letters") << "1" << "1x" << SaleUnit::kg << "1";
    // Here the point is dropped rather than the change refused, so 1.5 turns into 15 and not back
    // into 1.
    QTest::newRow("each keeps digits only") << "1" << "1.5" << SaleUnit::each << "15";
    QTest::newRow("each at most six digits") << "123456" << "1234567" << SaleUnit::each << "123456";
  }
  void stockCount() {
    QFETCH(QString, previous);
    QFETCH(QString, typed);
    QFETCH(SaleUnit, unit);
    QFETCH(QString, kept);
    QCOMPARE(stockCountFormatted(previous, typed, unit), kept);
  }

  void priceBox_data() {
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("per100g");
    QTest::addColumn<QString>("shown");
    // The typed digits fill from the right, with the last two as pence: 2495 becomes 24.95.
    QTest::newRow("two implied decimals") << "" << "2495" << false << "24.95";
    // Seven digits are typed, but the limit counts what is left without the leading zeros: 2495,
    // four digits.
    QTest::newRow("leading zeros dropped") << "0.02" << "0002495" << false << "24.95";
    QTest::newRow("a seventh digit is refused") << "1234.56" << "1234.567" << false << "1234.56";
    QTest::newRow("a lone 0 is empty") << "" << "0" << false << "";
    QTest::newRow("no digits") << "0.05" << "" << false << "";
    // Per 100 g the last three digits are decimals, so a single 5 is padded to 0.005 and 1234
    // becomes 1.234.
    QTest::newRow("per 100 g") << "" << "5" << true << "0.005";
    QTest::newRow("per 100 g, more digits") << "0.123" << "1234" << true << "1.234";
  }
  void priceBox() {
    QFETCH(QString, previous);
    QFETCH(QString, typed);
    QFETCH(bool, per100g);
    QFETCH(QString, shown);
    QCOMPARE(priceDigitsFormatted(previous, typed, per100g), shown);
  }

  void theSamePenceReadInTheOtherMode() {
    // The digits 2495 stay and only the point moves, so switching there and back gives the first
    // price again.
    QCOMPARE(priceReformatted(QStringLiteral("24.95"), true), QStringLiteral("2.495"));
    QCOMPARE(priceReformatted(QStringLiteral("2.495"), false), QStringLiteral("24.95"));
    QCOMPARE(priceReformatted(QString(), true), QString());
    // At most eight digits are used: the 9 is dropped, and 12345678 gets its point before the last
    // three.
    QCOMPARE(per100gFromDigits(QStringLiteral("123456789")), QStringLiteral("12345.678"));
  }

  void aPriceWithoutANonZeroDigitIsMissing() {
    QVERIFY(priceMissing(QString()));
    QVERIFY(priceMissing(QStringLiteral("0.00")));
    QVERIFY(!priceMissing(QStringLiteral("0.05")));
  }

  void guardedBoxesAreReadOnlyOnAFormThatMayNotChange() {
    // The third flag is the guard and the fourth says whether the form may change. A guarded box
    // is locked only without that permission, an unguarded one stays open without it, and the
    // second flag locks the box whatever the fourth says.
    QVERIFY(effectivelyReadOnly(false, false, true, false));
    QVERIFY(!effectivelyReadOnly(false, false, true, true));
    QVERIFY(!effectivelyReadOnly(false, false, false, false));
    QVERIFY(effectivelyReadOnly(false, true, false, true));
  }
};

QTEST_GUILESS_MAIN(TestProductFormRules)
#include "tst_product_form_rules.moc"
