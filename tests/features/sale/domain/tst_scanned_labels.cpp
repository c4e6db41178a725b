// Codes that are more than a barcode: add-ons after a barcode, in-store scale
// labels with their check digit and what they sell, and reduced-price labels.
#include <QTest>

#include "features/sale/domain/scanned_labels.h"

using Number = std::optional<std::int64_t>;
using Sale = std::optional<ScaleSale>;

namespace {

// A 13-digit scale label with the right check digit after the 12 given digits.
QString withCheckDigit(const QString& twelve) {
  // Expects at least 12 characters, all digits: digitValue() gives -1 for anything else and would
  // spoil the sum.
  int sum = 0;
  // Weights go 1, 3, 1, 3 from the left. For 201234500250 that is 16 + 3 x 8 = 40.
  for (int i = 0; i < 12; ++i) sum += twelve.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
  // The outer % 10 turns 10 into 0 when the sum ends in 0: a sum of 40 gives 0, while 67 gives 3.
  return twelve + QString::number((10 - sum % 10) % 10);
}

// Sets the unit that decides how a label's value is read, plus an id; the other fields keep their
// defaults.
Product soldBy(SaleUnit unit) {
  Product p;
  p.id = QStringLiteral("p");
  p.saleUnit = unit;
  return p;
}

}  // namespace

// Follows a scale label from its 13 digits to a sale: readScaleLabel yields an item code and a
// value, pluCodes turns the item code into codes to look up, and saleOf reads the value by the
// unit of the product. Add-ons and reduced-price labels are separate functions with tables of
// their own.
class TestScannedLabels : public QObject {
  Q_OBJECT
 private slots:
  void addOnsAreStrippedAfterThirteenDigits_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("bare");
    QTest::newRow("2-digit add-on") << "501234567890012"
                                    << "5012345678900";
    QTest::newRow("5-digit add-on") << "501234567890012345"
                                    << "5012345678900";
    // Just 13 + 2 and 13 + 5 digits count as a barcode with an add-on, so totals of 14 and 16 stay
    // whole.
    QTest::newRow("14 digits stay") << "50123456789001"
                                    << "50123456789001";
    QTest::newRow("16 digits stay") << "5012345678900123"
                                    << "5012345678900123";
    QTest::newRow("13 digits stay") << "5012345678900"
                                    << "5012345678900";
    // 15 characters, the right length for a 2-digit add-on, but the letter at the end rules it
    // out.
    QTest::newRow("letters stay") << "50123456789001A"
                                  << "50123456789001A";
  }
  void addOnsAreStrippedAfterThirteenDigits() {
    QFETCH(QString, code);
    QTEST(withoutAddOn(code), "bare");
  }

  void scaleLabelsNeedTheirPrefixAndCheckDigit_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isLabel");
    QTest::addColumn<QString>("itemCode");
    QTest::addColumn<int>("value");
    // Digits 3 to 7 are the item code, 12345, and digits 8 to 12 the value, 00250. The check digit
    // comes out as 0.
    const QString good = withCheckDigit("201234500250");
    QTest::newRow("good label") << good << true << "12345" << 250;
    QTest::newRow("any second digit") << withCheckDigit("291234500250") << true << "12345" << 250;
    QString wrong = good;
    // Adds one to the check digit, here 0 to 1; % 10 would wrap a 9 to 0, so it stays one digit
    // and is always wrong.
    wrong[12] = QChar(u'0' + (good.at(12).digitValue() + 1) % 10);
    QTest::newRow("wrong check digit") << wrong << false << "" << 0;
    // The check digit is right for these digits, so the first digit alone must cause the refusal.
    QTest::newRow("begins with 3") << withCheckDigit("301234500250") << false << "" << 0;
    QTest::newRow("12 digits") << good.left(12) << false << "" << 0;
    // Works on a copy because replace() changes the string in place. The length stays 13, so the
    // blank itself has to be noticed.
    QTest::newRow("blank inside") << QString(good).replace(5, 1, ' ') << false << "" << 0;
    QTest::newRow("largest value") << withCheckDigit("200000199999") << true << "00001" << 99999;
  }
  void scaleLabelsNeedTheirPrefixAndCheckDigit() {
    QFETCH(QString, code);
    QFETCH(bool, isLabel);
    const std::optional<ScaleLabel> label = readScaleLabel(code);
    QCOMPARE(label.has_value(), isLabel);
    // Rows that are no label end here, so their itemCode and value columns are not compared.
    if (!label) return;
    QCOMPARE(label->code, code);
    QTEST(label->itemCode, "itemCode");
    QTEST(label->value, "value");
  }

  void scaleLabelSellsPriceOrQuantity_data() {
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<int>("value");
    QTest::addColumn<Sale>("sale");
    QTest::newRow("each: a price") << SaleUnit::each << 250 << Sale(ScaleSale{.pricePence = 250});
    // Thousandths of the selling unit: 250 g is 250 thousandths of a kilogram, so the value passes
    // through unchanged.
    QTest::newRow("kilogram: grams") << SaleUnit::kg << 250 << Sale(ScaleSale{.milli = 250});
    QTest::newRow("litre: millilitres") << SaleUnit::litre << 1500 << Sale(ScaleSale{.milli = 1500});
    // Sold by the gram, the value counts whole units, so it is multiplied by 1000: 250 becomes
    // 250,000 thousandths.
    QTest::newRow("gram: whole grams") << SaleUnit::g << 250 << Sale(ScaleSale{.milli = 250'000});
    QTest::newRow("10,000 g is the most") << SaleUnit::g << 10'000 << Sale(ScaleSale{.milli = 10'000'000});
    // Beyond 10,000 whole units there is no sale at all; the value is not cut down to the limit.
    QTest::newRow("above 10,000 g") << SaleUnit::g << 10'001 << Sale();
    QTest::newRow("millilitre above") << SaleUnit::ml << 99'999 << Sale();
  }
  void scaleLabelSellsPriceOrQuantity() {
    QFETCH(SaleUnit, unit);
    QFETCH(int, value);
    const ScaleLabel label{QStringLiteral("2000000000000"), QStringLiteral("00000"), value};
    QTEST(label.saleOf(soldBy(unit)), "sale");
  }

  // The order counts, as the lists are compared item by item: the code as printed, then without
  // leading zeros, then the other zero-padded lengths up to six digits. An item code of zeros
  // alone gives nothing to look up.
  void scaleLabelItemCodeIsLookedUpAsPlu() {
    QCOMPARE((ScaleLabel{{}, QStringLiteral("00042"), 0}.pluCodes()),
             (QList<QString>{"00042", "42", "042", "0042", "000042"}));
    QCOMPARE((ScaleLabel{{}, QStringLiteral("00000"), 0}.pluCodes()), QList<QString>{});
  }

  void reducedLabelsArePrefixAndSixToNineDigits_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<Number>("number");
    QTest::newRow("six digits") << "R000123"
                                << "R" << Number(123);
    QTest::newRow("nine digits") << "R123456789"
                                 << "R" << Number(123456789);
    QTest::newRow("lower case") << "r000123"
                                << "R" << Number(123);
    // Case is ignored on both sides: here the prefix is the one in lower case, in the row above it
    // is the code.
    QTest::newRow("lower-case prefix") << "RD000123"
                                       << "rd" << Number(123);
    QTest::newRow("blanks around") << "  R000123 "
                                   << "R" << Number(123);
    QTest::newRow("five digits") << "R00123"
                                 << "R" << Number();
    // The value would be 123 again, so it is the count of digits that refuses it, not the size of
    // the number.
    QTest::newRow("ten digits") << "R0000000123"
                                << "R" << Number();
    QTest::newRow("other prefix") << "X000123"
                                  << "R" << Number();
    // Used unescaped in a regular expression, the dot would match the A. It has to be taken
    // literally, as the next row shows.
    QTest::newRow("prefix is plain text") << "RA000123"
                                          << "R." << Number();
    QTest::newRow("dot prefix") << "R.000123"
                                << "R." << Number(123);
    QTest::newRow("letter among digits") << "R000A23"
                                         << "R" << Number();
  }
  void reducedLabelsArePrefixAndSixToNineDigits() {
    QFETCH(QString, code);
    QFETCH(QString, prefix);
    // QTEST compares with the named column of the current row; an empty optional there means the
    // text is no reduced-price label.
    QTEST(reducedLabelNumber(code, prefix), "number");
  }
};

QTEST_GUILESS_MAIN(TestScannedLabels)
#include "tst_scanned_labels.moc"
