// File names the till saves carry the product's name once.
#include <QTest>

#include "keelson/brand.h"

// Checks that the name of a saved file is trimmed and gets the product name and a space in front,
// unless it already begins with both.
class TestBrand : public QObject {
  Q_OBJECT
 private slots:
  void fileNameHasTheProductNameOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain name, spaces around") << "  Receipt 12.pdf \t"
                                               << "Vantrel Receipt 12.pdf";
    QTest::newRow("already named") << "Vantrel Receipt 12.pdf"
                                   << "Vantrel Receipt 12.pdf";
    QTest::newRow("already named, spaces around") << " Vantrel Z report.pdf "
                                                  << "Vantrel Z report.pdf";
    // The product name counts as present just when a space follows it, so a name that runs on from
    // it still gets the prefix. The next row shows that case matters too.
    QTest::newRow("name glued to the product name") << "VantrelReceipt.pdf"
                                                    << "Vantrel VantrelReceipt.pdf";
    QTest::newRow("other case") << "vantrel receipt.pdf"
                                << "Vantrel vantrel receipt.pdf";
  }
  void fileNameHasTheProductNameOnce() {
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QCOMPARE(Brand::fileName(name), fileName);
  }
};

QTEST_GUILESS_MAIN(TestBrand)
#include "tst_brand.moc"
