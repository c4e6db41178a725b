// Receipt and refund numbers and receipt-link tokens found in scanned or
// typed text, and the till and kind read back from a number found.
#include <QTest>

#include "features/sale/domain/receipt_number_scan.h"

using Text = std::optional<QString>;

// Two steps are checked apart: receiptNumberIn searches raw text and normalises what it finds, and
// tillNumberOf and isRefundNumber read a number already in that form. Link tokens take a separate
// path.
class TestReceiptNumberScan : public QObject {
  Q_OBJECT
 private slots:
  void receiptNumbersAreFoundAndNormalised_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Text>("number");
    // In the newer form blanks and the hyphen go and letters become capitals; the older form keeps
    // its hyphen, as 12-R00042 does.
    QTest::newRow("spaced and lower case") << "  a1234 t2 r-ab12cd " << Text("A1234T2RAB12CD");
    QTest::newRow("refund, training till") << "A1234P17F0Z9XYA" << Text("A1234P17F0Z9XYA");
    QTest::newRow("five-digit shop code") << "B12345T3R000000" << Text("B12345T3R000000");
    QTest::newRow("I is not a code character") << "A1234T2RAB12CI" << Text();
    // A W after the till marks a wastage slip, which is neither receipt nor refund, though
    // tillNumberOf still reads till 2 from it.
    QTest::newRow("wastage slip") << "A1234T2WAB12CD" << Text();
    QTest::newRow("code too short") << "A1234T2RAB12C" << Text();
    QTest::newRow("older receipt") << "12-00042" << Text("12-00042");
    QTest::newRow("older refund, lower case") << " 12-r00042 " << Text("12-R00042");
    QTest::newRow("four-digit till") << "1234-00042" << Text();
    QTest::newRow("four-digit sequence") << "12-0042" << Text();
    QTest::newRow("barcode") << "5012345678900" << Text();
    // This row and the three after it hold Unicode blanks outside ASCII, so they fail if only
    // ASCII blanks are taken out.
    QTest::newRow("no-break spaces") << QStringLiteral("A1234\u00A0T2\u00A0RAB12CD") << Text("A1234T2RAB12CD");
    QTest::newRow("ideographic space") << QStringLiteral("A1234\u3000T2RAB12CD") << Text("A1234T2RAB12CD");
    QTest::newRow("thin and narrow no-break spaces")
        << QStringLiteral("A1234\u2009T2\u202FR-AB12CD") << Text("A1234T2RAB12CD");
    QTest::newRow("next-line character") << QStringLiteral("A1234T2\u0085RAB12CD") << Text("A1234T2RAB12CD");
    QTest::newRow("tab and line break inside") << "A1234\tT2\nRAB12CD" << Text("A1234T2RAB12CD");
  }
  void receiptNumbersAreFoundAndNormalised() {
    QFETCH(QString, text);
    QFETCH(Text, number);
    QCOMPARE(receiptNumberIn(text), number);
  }

  void tillAndKindAreReadFromNumbers_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<std::optional<int>>("till");
    QTest::addColumn<bool>("refund");
    QTest::newRow("training refund") << "A1234P17F0Z9XYA" << std::optional<int>(17) << true;
    QTest::newRow("receipt") << "A1234T2RAB12CD" << std::optional<int>(2) << false;
    QTest::newRow("wastage slip") << "A1234T2WAB12CD" << std::optional<int>(2) << false;
    QTest::newRow("older refund") << "3-R00001" << std::optional<int>(3) << true;
    QTest::newRow("older receipt") << "12-00042" << std::optional<int>(12) << false;
    // 99999999999 is more than a 32-bit int can hold (2147483647), so the till must come back
    // empty, not wrapped or cut.
    QTest::newRow("till digits beyond a number") << "A1234T99999999999RAB12CD" << std::optional<int>() << false;
    QTest::newRow("not normalised") << "a1234 t2 f-ab12cd" << std::optional<int>() << false;
    // The kind is the letter straight after the till digits, here R; an F later in the code must
    // not turn the receipt into a refund.
    QTest::newRow("F inside a receipt's code") << "A1234T2RABF2CD" << std::optional<int>(2) << false;
    QTest::newRow("no number") << "5012345678900" << std::optional<int>() << false;
  }
  void tillAndKindAreReadFromNumbers() {
    QFETCH(QString, number);
    QFETCH(std::optional<int>, till);
    QFETCH(bool, refund);
    QCOMPARE(tillNumberOf(number), till);
    QCOMPARE(isRefundNumber(number), refund);
  }

  // A token follows /r/ and ends the text, apart from a closing slash, which is dropped. Eight
  // characters are enough and five are too few.
  void linkTokensAreFound_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Text>("token");
    QTest::newRow("full link") << "https://receipts.example.co.uk/r/AbC_12-xy/" << Text("AbC_12-xy");
    QTest::newRow("path only") << "/r/abcdefgh" << Text("abcdefgh");
    QTest::newRow("too short") << "https://x.example/r/short" << Text();
    QTest::newRow("more after the token") << "https://x.example/r/abcdefgh/more" << Text();
    QTest::newRow("no link") << "abcdefgh" << Text();
  }
  void linkTokensAreFound() {
    QFETCH(QString, text);
    QFETCH(Text, token);
    QCOMPARE(receiptTokenIn(text), token);
  }
};

QTEST_GUILESS_MAIN(TestReceiptNumberScan)
#include "tst_receipt_number_scan.moc"
