// The spellings a scanned code is looked up under in the shared catalogue.
#include <QTest>

#include "keelson/format/barcode_forms.h"

// Feeds each scanned code to barcodeForms and compares the whole list, so order counts as well as
// content: the code as scanned, then without leading zeros, then zero-padded to 8, 12, 13 and 14
// digits, with no spelling given twice.
class TestBarcodeForms : public QObject {
  Q_OBJECT
 private slots:
  void forms_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("forms");
    QTest::newRow("7 digits, padded to every width")
        << "5012345" << QStringList{"5012345", "05012345", "000005012345", "0000005012345", "00000005012345"};
    // Stripping leaves 13 digits; padding that to 14 gives the scanned code again, so two forms
    // remain.
    QTest::newRow("14 digits with one leading zero")
        << "05012345678900" << QStringList{"05012345678900", "5012345678900"};
    QTest::newRow("leading zeros stripped, then padded")
        << "00123" << QStringList{"00123", "123", "00000123", "000000000123", "0000000000123", "00000000000123"};
    QTest::newRow("an 8-digit code gives itself once")
        << "12345678" << QStringList{"12345678", "000012345678", "0000012345678", "00000012345678"};
    QTest::newRow("longer than every width") << "123456789012345" << QStringList{"123456789012345"};
    // Stripping would leave nothing, so no empty or padded form follows.
    QTest::newRow("only zeros") << "0000" << QStringList{"0000"};
    QTest::newRow("empty") << "" << QStringList{""};
  }
  void forms() {
    QFETCH(QString, code);
    QTEST(barcodeForms(code), "forms");
  }
};

QTEST_GUILESS_MAIN(TestBarcodeForms)
#include "tst_barcode_forms.moc"
