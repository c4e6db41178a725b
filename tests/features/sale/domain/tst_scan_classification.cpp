// Sorting scanned and typed text before the catalogue is asked: member codes,
// receipts, links and other codes that are no product, barcodes and words;
// doubled bursts, pasted lists, and the same code scanned twice in 500 ms.
#include <QTest>

#include "features/sale/domain/scan_classification.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;
using Codes = std::optional<QList<QString>>;

// Checks the steps scanned or typed text goes through: cleaning a burst, sorting it by kind,
// splitting a paste and spotting an accidental second scan. Qt Test runs each private slot as a
// test and first calls the slot of the same name ending in _data, whose rows it then feeds to the
// test one at a time. Columns are fetched by name and type, so a table and its test must change
// together. The first three functions are judged by one call per row, while DoubleScanGuard
// remembers the scan before, so its tests depend on the order of calls.
class TestScanClassification : public QObject {
  Q_OBJECT
 private slots:
  void scansAreSortedByTheFirstRuleThatApplies_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<ScanKind>("kind");
    QTest::newRow("member code") << "PRK1.u42.a.b" << ScanKind::member;
    QTest::newRow("member code with blanks around") << "  PRK1.u42.a.b\n" << ScanKind::member;
    QTest::newRow("member code with digits only") << "PRK1.12345678.9.0" << ScanKind::member;
    // Two parts follow PRK1 here, where the accepted codes have three. The prefix still keeps it
    // from being searched as words.
    QTest::newRow("broken member code") << "PRK1.u42.a" << ScanKind::notAProduct;
    // Lower case and blanks inside the number must not matter, since a receipt number may be typed
    // by hand.
    QTest::newRow("receipt number") << " a1234 t2 r-ab12cd " << ScanKind::receipt;
    QTest::newRow("older receipt number") << "12-00042" << ScanKind::receipt;
    QTest::newRow("refund number") << "3-R00001" << ScanKind::receipt;
    // A receipt link also begins like a web link, so the receipt rule has to be tried before the
    // one for links.
    QTest::newRow("receipt link") << "https://receipts.example.co.uk/r/AbC_12-xy/" << ScanKind::receipt;
    // Built like the receipt number above but with W in place of R, so that one letter must
    // decide.
    QTest::newRow("wastage slip number") << "A1234T2WAB12CD" << ScanKind::words;
    QTest::newRow("web link in capitals") << "HTTPS://EXAMPLE.COM/OFFER" << ScanKind::notAProduct;
    QTest::newRow("app link") << "shop-app+v2.x://open" << ScanKind::notAProduct;
    QTest::newRow("www") << "www.example.co.uk" << ScanKind::notAProduct;
    QTest::newRow("wifi in capitals") << "WIFI:S:Shop;T:WPA;P:secret;;" << ScanKind::notAProduct;
    QTest::newRow("phone number link") << "tel:+447700900123" << ScanKind::notAProduct;
    QTest::newRow("contact card") << "BEGIN:VCARD" << ScanKind::notAProduct;
    QTest::newRow("link inside text") << "see ftp://files" << ScanKind::notAProduct;
    QTest::newRow("65 characters without a blank") << QString(65, 'x') << ScanKind::notAProduct;
    // 32 + 1 + 32 is also 65 characters, so with the row before it this shows that the blank
    // decides, not the length alone.
    QTest::newRow("65 characters with a blank") << QString(32, 'x') + ' ' + QString(32, 'x') << ScanKind::words;
    QTest::newRow("64 characters without a blank") << QString(64, 'x') << ScanKind::words;
    QTest::newRow("EAN-8") << "96385074" << ScanKind::productBarcode;
    QTest::newRow("EAN-13") << "5012345678900" << ScanKind::productBarcode;
    QTest::newRow("14 digits") << "15012345678907" << ScanKind::productBarcode;
    // One digit beyond the longest barcode accepted here; the next row is one digit below the
    // shortest, 8.
    QTest::newRow("15 digits") << "501234567890012" << ScanKind::words;
    QTest::newRow("7 digits") << "1234567" << ScanKind::words;
    QTest::newRow("PLU") << "0042" << ScanKind::words;
    QTest::newRow("search words") << "baked beans" << ScanKind::words;
    QTest::newRow("empty") << "" << ScanKind::words;
  }
  void scansAreSortedByTheFirstRuleThatApplies() {
    // QFETCH stops the test run if the name or type differs from the column added in the _data
    // slot.
    QFETCH(QString, code);
    QFETCH(ScanKind, kind);
    QCOMPARE(classifyScan(code), kind);
  }

  void doubledBurstsCollapseToOneCode_data() {
    QTest::addColumn<QString>("scanned");
    QTest::addColumn<QString>("code");
    const QString ean = "5012345678900";
    QTest::newRow("13 digits twice") << ean + ean << ean;
    QTest::newRow("8 digits twice") << "9638507496385074"
                                    << "96385074";
    // 24 digits can be 2 x 12 or 3 x 8, so both splits must be tried. Here the two halves agree.
    QTest::newRow("12 digits twice") << "012345678905012345678905"
                                     << "012345678905";
    // Also 24 digits, but the halves 123456781234 and 567812345678 differ; the thirds agree and
    // give the code.
    QTest::newRow("8 digits three times") << "123456781234567812345678"
                                          << "12345678";
    // The thirds agree, yet a 6-digit piece is too short to count as a code, so the text stays
    // whole.
    QTest::newRow("6 digits three times") << "123456123456123456"
                                          << "123456123456123456";
    QTest::newRow("15 digits") << "501234567890012"
                               << "501234567890012";
    // 13 digits followed by the first 12 of them again: a second burst cut short is left as it
    // came.
    QTest::newRow("not a repeat") << "5012345678900501234567890"
                                  << "5012345678900501234567890";
    QTest::newRow("not all digits") << ean + "x" + ean << ean + "x" + ean;
    // The line break has to go before the halves are compared, or 27 characters would not split
    // evenly.
    QTest::newRow("13 digits twice and Enter") << ean + ean + "\n" << ean;
    QTest::newRow("one code and Enter") << ean + "\r\n" << ean;
    QTest::newRow("words and a line break") << " baked beans\n"
                                            << "baked beans";
  }
  void doubledBurstsCollapseToOneCode() {
    QFETCH(QString, scanned);
    QFETCH(QString, code);
    QCOMPARE(collapseRepeatedScan(scanned), code);
  }

  void pastedListsAreSplitIntoCodes_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<Codes>("codes");
    QTest::newRow("two codes into an empty box")
        << ""
        << "5012345678900, 5098765432109" << Codes(QList<QString>{"5012345678900", "5098765432109"});
    QTest::newRow("code and a word") << ""
                                     << "5012345678900 beans" << Codes();
    // A single added character is typing, not a paste, even when it completes a 13-digit code.
    QTest::newRow("one more character") << "501234567890"
                                        << "5012345678900" << Codes();
    // The shared start "a" and shared end "b" are taken off, and what lies between them is split
    // at blanks, tabs and semicolons.
    QTest::newRow("pasted in the middle") << "ab"
                                          << "a 96385074;\t12345678;b" << Codes(QList<QString>{"96385074", "12345678"});
    // Two zeros match at the start and two at the end, which uses up the old text; the 9 digits
    // between are the paste. One code is enough for a list.
    QTest::newRow("pasted between equal characters") << "0000"
                                                     << "0012345678900" << Codes(QList<QString>{"123456789"});
    QTest::newRow("short pieces") << ""
                                  << "1234567, 1234567" << Codes();
    // Nothing left after splitting gives no value, which is not the same as an empty list.
    QTest::newRow("separators only") << ""
                                     << " , ;;  , " << Codes();
  }
  void pastedListsAreSplitIntoCodes() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(Codes, codes);
    QCOMPARE(pastedCodes(before, after), codes);
  }

  void theSameCodeWithin500msIsARepeat_data() {
    QTest::addColumn<QList<QString>>("codes");
    QTest::addColumn<QList<int>>("gapsMs");  // before each scan
    QTest::addColumn<QList<bool>>("repeats");
    QTest::newRow("499 ms apart") << QList<QString>{"A", "A"} << QList<int>{0, 499} << QList<bool>{false, true};
    QTest::newRow("500 ms apart") << QList<QString>{"A", "A"} << QList<int>{0, 500} << QList<bool>{false, false};
    // Scans fall at 0, 100 and 200 ms. The second A is within 500 ms of the first, but B has
    // replaced it as the remembered code.
    QTest::newRow("after another code") << QList<QString>{"A", "B", "A"} << QList<int>{0, 100, 100}
                                        << QList<bool>{false, false, false};
    // Scans fall at 0, 400, 800 and 1400 ms. The third is 800 ms after the first but 400 ms after
    // the second, so a repeat must renew the remembered time.
    QTest::newRow("each repeat restarts the window")
        << QList<QString>{"A", "A", "A", "A"} << QList<int>{0, 400, 400, 600} << QList<bool>{false, true, true, false};
  }
  void theSameCodeWithin500msIsARepeat() {
    QFETCH(QList<QString>, codes);
    QFETCH(QList<int>, gapsMs);
    QFETCH(QList<bool>, repeats);
    // Clock and guard are new for each row, so no code or time carries over from the row before.
    FakeClock clock;
    DoubleScanGuard guard;
    for (qsizetype i = 0; i < codes.size(); ++i) {
      clock.advance(std::chrono::milliseconds(gapsMs[i]));
      QCOMPARE(guard.isRepeat(codes[i]), repeats[i]);
    }
  }

  // The second scan is at 9.999 s, a gap of -1 ms. That is below 500 ms too, so the guard must
  // rule out negative gaps and not just compare with the upper limit.
  void aScanTimedBeforeTheLastIsNoRepeat() {
    DoubleScanGuard guard;
    const DoubleScanGuard::TimePoint at{10s};
    QVERIFY(!guard.isRepeat("A", at));
    QVERIFY(!guard.isRepeat("A", at - 1ms));
    // The earlier time is remembered, so a scan just after it is a repeat.
    QVERIFY(guard.isRepeat("A", at));
  }
};

// Runs without a GUI application. The include below brings in the moc output that a Q_OBJECT class
// defined in a .cpp needs.
QTEST_GUILESS_MAIN(TestScanClassification)
#include "tst_scan_classification.moc"
