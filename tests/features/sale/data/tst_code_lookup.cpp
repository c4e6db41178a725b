// Finding the product of a scanned or keyed code in the till database: a
// barcode, an extra barcode, a PLU in any spelling, a barcode with an add-on;
// switched-off products by name; pack sizes; scale labels and reduced-price
// labels with what is left under the reduction.
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "features/sale/data/catalogue_db_fixture.h"

namespace {

// A 13-digit scale label for the item code and value, with its check digit.
QString scaleLabel(const QString& itemCode, int value) {
  // The item code must have five digits and the value at most five: 2 + 5 + 5 makes twelve. A
  // longer value is not cut, and the label would come out too long.
  const QString twelve = QStringLiteral("20") + itemCode + QString::number(value).rightJustified(5, u'0');
  int sum = 0;
  // Digits at even places count once and those at odd places three times. For 01234 and 250 the
  // twelve digits are 200123400250, the sum is 13 + 3 x 6 = 31, and the check digit is 10 - 1 = 9.
  for (int i = 0; i < 12; ++i) sum += twelve.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
  // The outer remainder turns 10 into 0 when the sum is already a multiple of ten.
  return twelve + QString::number((10 - sum % 10) % 10);
}

// The one stock of goods behind the tests of scanned codes, names and pack sizes. The rows depend
// on each other: the barcode of offaddon is that of bar13 with 12 behind it, and a product without
// an active flag stands beside those switched off. Changing a code here changes what several data
// rows mean.
void keepShop(CatalogueDbFixture& till) {
  till.keepRows(
      parse("{'brands':["
            "{'id':'b1','name':'Dale Farm'}],'products':["
            "{'id':'bar13','name':'Beans','barcode':'5012345678900','active':1,'price_pence':100},"
            "{'id':'twelve','name':'Twelve','barcode':'012345678905','active':1},"
            "{'id':'plu0042','name':'Apples','plu_code':'0042','active':1},"
            "{'id':'plu77','name':'Pears','plu_code':'77','active':1},"
            "{'id':'extra','name':'Cola','barcode':'5000000000000','active':1},"
            "{'id':'off','name':'Old milk','brand_id':'b1','barcode':'5099999999996','plu_code':'555',"
            "'active':0},"
            "{'id':'gone','name':'Gone','barcode':'5088888888880','active':1,"
            "'deleted_at':'2025-01-01T00:00:00Z'},"
            "{'id':'noflag','name':'No flag','barcode':'5077777777770'},"
            "{'id':'offaddon','name':'Beans with add-on','barcode':'501234567890012','active':0},"
            "{'id':'offextra','name':'Lemonade','active':0}],"
            "'product_barcodes':["
            "{'id':'pb1','product_id':'extra','barcode':'5000000000017','pack_qty':6},"
            "{'id':'pb2','product_id':'extra','barcode':'5000000000024','pack_qty':0},"
            "{'id':'pb3','product_id':'offextra','barcode':'5000000000031'}]}"));
}

}  // namespace

// Each test fills its own till and waits for one lookup at a time, so the data rows do not affect
// each other.
class TestCodeLookup : public QObject {
  Q_OBJECT
 private slots:
  // The last column is the code the lookup ended on. It differs from the code given just where an
  // add-on was cut off; blanks and leading zeros stay in it as typed.
  void findScannedCodeForms_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("productId");  // empty for none
    QTest::addColumn<QString>("lookedUp");
    QTest::newRow("barcode") << "5012345678900"
                             << "bar13"
                             << "5012345678900";
    QTest::newRow("blanks around") << " 5012345678900 "
                                   << "bar13"
                                   << " 5012345678900 ";
    // 15 digits are 13 and an add-on of 2. The full code is unknown, so the first 13 are looked
    // up, and that shorter code is the one handed back.
    QTest::newRow("2-digit add-on") << "501234567890099"
                                    << "bar13"
                                    << "5012345678900";
    QTest::newRow("5-digit add-on") << "501234567890012345"
                                    << "bar13"
                                    << "5012345678900";
    // One digit more than a barcode is no add-on, so nothing is cut off and bar13 is not found.
    QTest::newRow("14 digits stay as typed") << "50123456789001"
                                             << ""
                                             << "50123456789001";
    // The stored barcode is 012345678905. Barcodes must match digit for digit, so one zero more,
    // or one less as in the next row, finds nothing; the leniency about zeros is for PLUs.
    QTest::newRow("no leading zero added") << "0012345678905"
                                           << ""
                                           << "0012345678905";
    QTest::newRow("no leading zero removed") << "12345678905"
                                             << ""
                                             << "12345678905";
    QTest::newRow("extra barcode") << "5000000000017"
                                   << "extra"
                                   << "5000000000017";
    // A pack quantity of 0 does not stop the extra barcode from finding its product; the pack size
    // test shows it then counts as 1.
    QTest::newRow("extra barcode of 0") << "5000000000024"
                                        << "extra"
                                        << "5000000000024";
    QTest::newRow("extra barcode with an add-on") << "500000000001712"
                                                  << "extra"
                                                  << "5000000000017";
    QTest::newRow("PLU 0042 as stored") << "0042"
                                        << "plu0042"
                                        << "0042";
    // Leading zeros do not matter in a PLU: 42, 042 and 000042 all find the one stored as 0042,
    // and further down 0077 finds the one stored as 77.
    QTest::newRow("PLU 0042 keyed 42") << "42"
                                       << "plu0042"
                                       << "42";
    QTest::newRow("PLU 0042 keyed 042") << "042"
                                        << "plu0042"
                                        << "042";
    QTest::newRow("PLU 0042 keyed 000042") << "000042"
                                           << "plu0042"
                                           << "000042";
    // Six digits are the most a PLU may have. 000042 in the row above still finds the apples, and
    // one more zero does not.
    QTest::newRow("seven digits are no PLU") << "0000042"
                                             << ""
                                             << "0000042";
    QTest::newRow("PLU 77 keyed 0077") << "0077"
                                       << "plu77"
                                       << "0077";
    QTest::newRow("switched off") << "5099999999996"
                                  << ""
                                  << "5099999999996";
    QTest::newRow("deleted") << "5088888888880"
                             << ""
                             << "5088888888880";
    // A product without the flag counts as switched off, not as for sale.
    QTest::newRow("no active flag") << "5077777777770"
                                    << ""
                                    << "5077777777770";
    QTest::newRow("switched-off PLU") << "0555"
                                      << ""
                                      << "0555";
    // The first 13 digits are the barcode of bar13, which is for sale. The full code belongs to a
    // switched-off product, though, and that must stop the add-on from being cut off, or the wrong
    // product would be sold.
    QTest::newRow("switched off with its add-on stays switched off") << "501234567890012"
                                                                     << ""
                                                                     << "501234567890012";
    QTest::newRow("extra barcode of a switched-off product") << "5000000000031"
                                                             << ""
                                                             << "5000000000031";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << ""
                            << "   ";
    // The whole text has to be taken as one value to compare with. Were it to become part of the
    // SQL, its OR would match every row.
    QTest::newRow("quote in the code") << "5012345678900' OR '1'='1"
                                       << ""
                                       << "5012345678900' OR '1'='1";
  }
  void findScannedCodeForms() {
    QFETCH(QString, code);
    QFETCH(QString, productId);
    CatalogueDbFixture till;
    keepShop(till);
    const ScannedProduct found = awaitTask(findScanned(till.catalogue, code));
    // No product turns into an empty string, which is how the data rows write it.
    QCOMPARE(found.product ? found.product->id : QString(), productId);
    QTEST(found.code, "lookedUp");
    // A scan reads the product and its code's pack size together, and
    // finds just what the two reads find.
    const ScannedProduct sold = awaitTask(findScannedForSale(till.catalogue, code));
    QCOMPARE(sold.product, found.product);
    QCOMPARE(sold.code, found.code);
    // The pack size is compared for the code the lookup ended on, not the one typed:
    // 500000000001712 must give the 6 kept for 5000000000017. Without a product there is no pack
    // to compare.
    if (found.product) QCOMPARE(sold.pack, std::optional(awaitTask(till.catalogue.packSize(found.code))));
  }

  // A name comes back when the code belongs to a product that cannot be sold, with the brand in
  // front where it has one. A product for sale and an unknown code both give nothing, so an empty
  // answer alone does not tell the two apart.
  void notForSaleNames_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::optional<QString>>("name");
    QTest::newRow("switched-off barcode") << "5099999999996" << std::optional<QString>("Dale Farm Old milk");
    QTest::newRow("switched-off PLU") << "555" << std::optional<QString>("Dale Farm Old milk");
    QTest::newRow("switched-off PLU spelt 000555") << "000555" << std::optional<QString>("Dale Farm Old milk");
    QTest::newRow("deleted") << " 5088888888880" << std::optional<QString>("Gone");
    QTest::newRow("no active flag") << "5077777777770" << std::optional<QString>("No flag");
    QTest::newRow("extra barcode") << "5000000000031" << std::optional<QString>("Lemonade");
    // The full code is looked for here as well; its first 13 digits would lead to beans that are
    // for sale, and so to no name.
    QTest::newRow("with its add-on") << "501234567890012" << std::optional<QString>("Beans with add-on");
    QTest::newRow("for sale") << "5012345678900" << std::optional<QString>();
    QTest::newRow("unknown") << "5000000009999" << std::optional<QString>();
    QTest::newRow("empty") << "" << std::optional<QString>();
  }
  void notForSaleNames() {
    QFETCH(QString, code);
    CatalogueDbFixture till;
    keepShop(till);
    QTEST(awaitTask(till.catalogue.notForSaleName(code)), "name");
  }

  // The result is a multiplier, so it is 1 wherever no useful quantity is stored: a product's own
  // barcode, an extra barcode without a quantity, and one with 0.
  void packSizes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<std::int64_t>("pack");
    QTest::newRow("plain barcode") << "5012345678900" << std::int64_t(1);
    QTest::newRow("extra barcode of 6") << "5000000000017" << std::int64_t(6);
    QTest::newRow("pack of 0") << "5000000000024" << std::int64_t(1);
    QTest::newRow("no pack quantity") << "5000000000031" << std::int64_t(1);
    QTest::newRow("blanks around") << " 5000000000017 " << std::int64_t(6);
  }
  void packSizes() {
    QFETCH(QString, code);
    CatalogueDbFixture till;
    keepShop(till);
    QTEST(awaitTask(till.catalogue.packSize(code)), "pack");
  }

  void scaleLabelsFindTheirItemCodeAsPlu() {
    CatalogueDbFixture till;
    till.keepRows(
        parse("{'products':["
              "{'id':'cheese','name':'Cheddar','plu_code':'1234','sale_unit':'kg','active':1,'price_pence':1200},"
              "{'id':'pie','name':'Pie','plu_code':'00777','active':1,'price_pence':350},"
              "{'id':'oldpie','name':'Old pie','plu_code':'777','active':0},"
              "{'id':'ham','name':'Ham','plu_code':'555','active':0}]}"));
    // The item code 01234 finds the product stored with PLU 1234, as leading zeros are ignored
    // here too.
    const ScaleScan cheese = *awaitTask(till.catalogue.findScaleLabel(scaleLabel("01234", 250)));
    QCOMPARE(cheese.label.itemCode, QStringLiteral("01234"));
    QCOMPARE(cheese.product->id, QStringLiteral("cheese"));
    // Cheddar is sold by the kg, so the label's value of 250 is read as a weight in thousandths
    // and not as a price.
    QCOMPARE(cheese.label.saleOf(*cheese.product), std::optional<ScaleSale>(ScaleSale{.milli = 250}));
    QCOMPARE(cheese.notForSaleName, std::optional<QString>());

    // A product for sale and a switched-off one under two spellings of one PLU.
    const ScaleScan pie = *awaitTask(till.catalogue.findScaleLabel(scaleLabel("00777", 350)));
    // The PLUs 00777 and 777 are the same number. The product for sale is found and the
    // switched-off one is named beside it, so one scan can carry both.
    QCOMPARE(pie.product->id, QStringLiteral("pie"));
    QCOMPARE(pie.notForSaleName, std::optional<QString>("Old pie"));

    // The leading blank must not keep the label from being read. With the product switched off,
    // the scan still has its label and a name but no product.
    const ScaleScan ham = *awaitTask(till.catalogue.findScaleLabel(" " + scaleLabel("00555", 100)));
    QCOMPARE(ham.product, std::optional<Product>());
    QCOMPARE(ham.notForSaleName, std::optional<QString>("Ham"));

    // No product has this item code, yet the result is a scan with both parts empty: the code is a
    // proper scale label, unlike the two codes at the end of this test.
    const ScaleScan noItem = *awaitTask(till.catalogue.findScaleLabel(scaleLabel("00000", 100)));
    QCOMPARE(noItem.product, std::optional<Product>());
    QCOMPARE(noItem.notForSaleName, std::optional<QString>());

    QString wrong = scaleLabel("01234", 250);
    // Place 12 is the check digit. Adding one and keeping the last digit gives a different digit
    // in each case, here 0 instead of 9.
    wrong[12] = QChar(u'0' + (wrong.at(12).digitValue() + 1) % 10);
    QCOMPARE(awaitTask(till.catalogue.findScaleLabel(wrong)), std::optional<ScaleScan>());
    // The check digit of this barcode is right, as its sum is 90, so it is the beginning, 50 and
    // not 20, that rules it out as a scale label.
    QCOMPARE(awaitTask(till.catalogue.findScaleLabel("5012345678900")), std::optional<ScaleScan>());
  }

  // A reduction covers a limited quantity, and what is left is worked out from the sale lines that
  // name it. The rows hold lines that count and lines that do not, and reductions that have ended
  // for different reasons.
  void reducedLabelsTellWhatIsLeft() {
    CatalogueDbFixture till;
    till.keepRows(
        parse("{'products':["
              "{'id':'bread','name':'Bread','active':1,'price_pence':150},"
              "{'id':'cake','name':'Cake','active':0,'price_pence':300}],"
              "'reductions':["
              "{'id':'r1','product_id':'bread','number':123,'quantity_milli':5000,'price_pence':75},"
              "{'id':'r2','product_id':'bread','number':124,'quantity_milli':1000,'price_pence':75,"
              "'deleted_at':'2025-03-01T00:00:00Z'},"
              "{'id':'r3','product_id':'cake','number':125,'quantity_milli':1000,'price_pence':100},"
              "{'id':'r4','product_id':'bread','number':126,'quantity_milli':1000}],"
              "'sale_lines':["
              "{'id':'l1','sale_id':'s1','reduction_id':'r1','quantity':2},"
              "{'id':'l2','sale_id':'s2','reduction_id':'r1','quantity':1,'quantity_milli':500},"
              "{'id':'l3','sale_id':'s2','reduction_id':'r1','quantity':1,'parent_line_id':'l9'},"
              "{'id':'l4','sale_id':'s3','reduction_id':'r1','quantity':1},"
              "{'id':'l5','sale_id':'s4','reduction_id':'r2','quantity':1}],"
              "'sale_voids':["
              "{'id':'v1','sale_id':'s3'}]}"));
    // The prefix is matched in either case, and the digits are read as a number, so 000123 finds
    // the reduction numbered 123.
    const std::optional<ReducedScan> bread = awaitTask(till.catalogue.findReduction("r000123"));
    // Checked first because std::get throws when the scan holds the other kind of answer.
    QVERIFY(bread && std::holds_alternative<ReducedLabel>(*bread));
    const ReducedLabel& label = std::get<ReducedLabel>(*bread);
    QCOMPARE(label.id, QStringLiteral("r1"));
    QCOMPARE(label.product.id, QStringLiteral("bread"));
    QCOMPARE(label.pricePence, std::int64_t(75));
    // 2 units and 500 thousandths sold; the part of a kit and the voided sale do not count.
    QCOMPARE(label.leftMilli, std::int64_t(2500));
    QCOMPARE(awaitTask(till.catalogue.reductionLeftMilli("r1")), std::int64_t(2500));

    // Voiding a sale gives its units back to the reduction.
    till.keep("sale_voids", "v2", parse("{'sale_id':'s1'}"));
    // The two units of sale s1 come back: 2500 + 2000 = 4500. The figure is worked out anew at
    // each call.
    QCOMPARE(awaitTask(till.catalogue.reductionLeftMilli("r1")), std::int64_t(4500));

    const ReducedScan ended{ReducedLabelEnded{}};
    // Four ways to be ended: the reduction is deleted, its product is switched off, no such number
    // exists, or it has no price. The code still has the form of a reduced label, so the answer
    // says ended and is not empty.
    QCOMPARE(awaitTask(till.catalogue.findReduction("R000124")), std::optional<ReducedScan>(ended));
    QCOMPARE(awaitTask(till.catalogue.findReduction("R000125")), std::optional<ReducedScan>(ended));
    QCOMPARE(awaitTask(till.catalogue.findReduction("R999999")), std::optional<ReducedScan>(ended));
    QCOMPARE(awaitTask(till.catalogue.findReduction("R000126")), std::optional<ReducedScan>(ended));
    // Five digits are too few and the ten of the next code too many, so neither has the form of a
    // reduced label and the result is empty instead of ended.
    QCOMPARE(awaitTask(till.catalogue.findReduction("R00123")), std::optional<ReducedScan>());
    QCOMPARE(awaitTask(till.catalogue.findReduction("R0000000123")), std::optional<ReducedScan>());
    // The single unit of r2 was sold in line l5, which leaves 1000 - 1000 = 0. An id without a
    // reduction also gives 0 and no failure.
    QCOMPARE(awaitTask(till.catalogue.reductionLeftMilli("r2")), std::int64_t(0));
    QCOMPARE(awaitTask(till.catalogue.reductionLeftMilli("none")), std::int64_t(0));
  }

  void reducedLabelPrefixComesFromTheSettings_data() {
    QTest::addColumn<QJsonValue>("prefix");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("isLabel");
    QTest::newRow("shop prefix") << QJsonValue("RD") << "RD000123" << true;
    QTest::newRow("shop prefix, lower case") << QJsonValue("RD") << "rd000123" << true;
    // The shop's prefix replaces the default one and is not added to it, so a label starting with
    // R is no longer read.
    QTest::newRow("default prefix no longer") << QJsonValue("RD") << "R000123" << false;
    QTest::newRow("no prefix set") << QJsonValue() << "R000123" << true;
    // A prefix of blanks counts as none set, and the default R applies.
    QTest::newRow("blank prefix") << QJsonValue("  ") << "R000123" << true;
    // Taken literally, a blank prefix would make any run of digits of the right length a reduced
    // label, and ordinary codes would be caught by it.
    QTest::newRow("blank prefix: plain digits are no label") << QJsonValue("") << "00012345" << false;
  }
  void reducedLabelPrefixComesFromTheSettings() {
    QFETCH(QJsonValue, prefix);
    QFETCH(QString, code);
    CatalogueDbFixture till;
    till.keep("organisation_settings", "o1", QJsonObject{{"reduced_barcode_prefix", prefix}});
    // No reductions are stored here, so a code with the right prefix comes back as ended. That is
    // still a value, and having one is what shows that the prefix was accepted.
    QTEST(awaitTask(till.catalogue.findReduction(code)).has_value(), "isLabel");
  }
};

QTEST_GUILESS_MAIN(TestCodeLookup)
#include "tst_code_lookup.moc"
