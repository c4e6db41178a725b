// Receipt streams byte for byte on every printer model: styles, centring
// indent, logos, QR codes and barcodes, and the cut; a symbol or logo that
// would corrupt the stream is left out and reported while the rest prints.
#include <QTest>

#include <stdexcept>

#include "core/hardware/printer/escpos_builder.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "keelson/errors.h"

namespace {

QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }
// Brings a hand-written stream to the same form as real output. fromHex skips characters that are
// not hex digits, so spacing and letter case in the expected strings do not matter.
QString hex(const QString& spaced) { return hex(QByteArray::fromHex(spaced.toLatin1())); }

ReceiptLine text(const QString& text, ReceiptAlign align = ReceiptAlign::left, ReceiptSize size = ReceiptSize::normal,
                 bool bold = false) {
  return ReceiptLine(text, {.bold = bold, .align = align, .size = size});
}

// The rule's length is how a test sets the receipt's width: receiptBytes is given no width, and
// the indent tests vary only this line.
ReceiptLine rule(int width) { return text(QString(width, QLatin1Char('-'))); }

ReceiptLine qr(const QString& data, ReceiptAlign align) { return ReceiptLine::qr(data, align); }

// The part marks the receipt's own barcode, which prints without digits under the bars; left out,
// the digits are printed.
ReceiptLine barcode(const QString& data, ReceiptAlign align, ReceiptBarcodeType type = ReceiptBarcodeType::code128,
                    std::optional<ReceiptPart> part = std::nullopt) {
  return ReceiptLine::barcode(data, type, align, part);
}

ReceiptLine logo(const QString& address) { return ReceiptLine::logo(address); }

// The two layouts under test: 48 columns in font A here, and below it 42 columns in font B for the
// whole receipt.
const PrinterProfile kWide = PrinterProfile::byId(QStringLiteral("epson-tm-t20"));
const PrinterProfile kNarrow = PrinterProfile::byId(QStringLiteral("generic-58"));

// The receipt the golden streams print: a 42-column layout.
QList<ReceiptLine> goldenReceipt() {
  return {
      text(QStringLiteral("Corner Shop"), ReceiptAlign::center, ReceiptSize::large, true),
      rule(42),
      text(QStringLiteral("Milk 2L")),
      text(QStringLiteral("TOTAL £1.20"), ReceiptAlign::left, ReceiptSize::large, true),
      text(QStringLiteral("VAT 123"), ReceiptAlign::left, ReceiptSize::small),
      qr(QStringLiteral("https://r.example/r/AB"), ReceiptAlign::center),
      // A product's EAN-13 number.
      barcode(QStringLiteral("5012345678900"), ReceiptAlign::left),
      barcode(QStringLiteral("ab12"), ReceiptAlign::right, ReceiptBarcodeType::code39),
      barcode(QStringLiteral("S42"), ReceiptAlign::center, ReceiptBarcodeType::code128, ReceiptPart::receiptBarcode),
      text(QStringLiteral(" Thanks "), ReceiptAlign::right),
  };
}

// The expected bytes depend on the printer only through its font. At 42 columns the narrow printer
// is as wide as the receipt and needs no indent; the 48-column printers centre the layout with
// spaces. Centred and right-aligned lines use the printer's own alignment command, so they carry
// no indent, and the blanks around "Thanks" are gone.
QString goldenStream(bool narrow) {
  // (48 - 42) / 2 = 3 spaces, written as hex 20.
  const QString indent = narrow ? QString() : QStringLiteral("20 20 20 ");
  // A double-size character covers two columns, so three columns of indent become 3 / 2 = 1 space.
  const QString halfIndent = narrow ? QString() : QStringLiteral("20 ");
  const QString dashes = QStringLiteral("2D ").repeated(42);
  // Symbol lengths count more than the data. The QR store command has 19 00, low byte first: 25,
  // made of 22 bytes of address and 3 of command. The Code 128 commands have 0F, which is 13
  // digits and the two characters "{B", and 05 for S42. Code 39 has no such prefix, so its 04 is
  // just the data, raised to capitals. The small line switches to font B and back only on the wide
  // printers, as the narrow one is in font B already.
  QStringList stream{
      narrow ? QStringLiteral("1B 40 1B 74 10 1B 4D 01") : QStringLiteral("1B 40 1B 74 10"),
      // Corner Shop: double size, bold, centred.
      "1D 21 11 1B 45 01 1B 61 01 43 6F 72 6E 65 72 20 53 68 6F 70 0A 1B 61 00 1B 45 00 1D 21 00",
      indent + dashes + "0A",
      indent + "4D 69 6C 6B 20 32 4C 0A",
      "1D 21 11 1B 45 01 " + halfIndent + "54 4F 54 41 4C 20 A3 31 2E 32 30 0A 1B 45 00 1D 21 00",
      narrow ? QStringLiteral("56 41 54 20 31 32 33 0A")
             : QStringLiteral("1B 4D 01 20 20 20 20 56 41 54 20 31 32 33 0A 1B 4D 00"),
      "1B 61 01 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 31"
      " 1D 28 6B 19 00 31 50 30 68 74 74 70 73 3A 2F 2F 72 2E 65 78 61 6D 70 6C 65 2F 72 2F 41 42"
      " 1D 28 6B 03 00 31 51 30 0A 1B 61 00",
      // Left-aligned: 40 dots high, digits under the bars.
      "1B 61 00 1D 68 28 1D 77 02 1D 48 02 1D 6B 49 0F 7B 42 35 30 31 32 33 34 35 36 37 38 39 30 30 1B 61 00",
      "1B 61 02 1D 68 50 1D 77 02 1D 48 02 1D 6B 45 04 41 42 31 32 1B 61 00",
      // The receipt's own barcode: no digits.
      "1B 61 01 1D 68 50 1D 77 02 1D 48 00 1D 6B 49 05 7B 42 53 34 32 1B 61 00",
      "1B 61 02 54 68 61 6E 6B 73 0A 1B 61 00",
      "1B 64 04 1D 56 42 00",
  };
  return hex(stream.join(QLatin1Char(' ')));
}

// The spaces in front of the first "X" line.
int spacesBefore(const QByteArray& bytes) {
  // The line feed in the search makes it match the end of a line, not an X inside other text.
  const qsizetype at = bytes.indexOf("X\n");
  qsizetype start = at;
  while (start > 0 && bytes.at(start - 1) == ' ') --start;
  // The count works because the style commands come before the indent, which leaves the spaces
  // directly in front of the text. With no "X" line at all the answer is 0.
  return int(at - start);
}

QByteArray afterInit(const QByteArray& bytes, const PrinterProfile& profile) {
  // The opening is 1B 40 1B 74 10, five bytes; the small font adds 1B 4D 01 and makes it eight.
  const int init = profile.smallFont ? 8 : 5;
  // The last seven bytes are the feed, 1B 64 04, and the cut, 1D 56 42 00. What is left is the
  // receipt's lines alone.
  return bytes.mid(init, bytes.size() - init - 7);
}

}  // namespace

// Lets the data tables below carry a ReceiptLine in a column.
Q_DECLARE_METATYPE(ReceiptLine)

class TestReceiptBytes : public QObject {
  Q_OBJECT

  QStringList _reports;

 private slots:
  // Runs before every test and every data row, so the counts of reports below start from zero each
  // time.
  void init() {
    _reports.clear();
    // The listener holds this object and stays registered until cleanup removes it.
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      _reports << where + QStringLiteral(": ") + errorText(error);
    });
  }

  // Without this each row would add one more listener, and a single failure would be counted
  // several times over.
  void cleanup() { errorListeners().clear(); }

  void receiptPrintsTheGoldenStream_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("stream");
    for (const PrinterProfile& profile : PrinterProfile::builtIn()) {
      // One row for each built-in model, with the stream chosen by font alone: all the font A
      // models must print identical bytes.
      QTest::newRow(qPrintable(profile.id)) << profile.id << goldenStream(profile.smallFont);
    }
  }

  void receiptPrintsTheGoldenStream() {
    QFETCH(QString, profile);
    QFETCH(QString, stream);
    QCOMPARE(hex(receiptBytes(goldenReceipt(), PrinterProfile::byId(profile), {})), stream);
    QVERIFY(_reports.isEmpty());
  }

  // A receipt without lines is no error: the printer is still set up, fed and cut.
  void emptyReceiptIsInitAndCut_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<QString>("stream");
    QTest::newRow("font A") << kWide.id << hex(QStringLiteral("1B 40 1B 74 10 1B 64 04 1D 56 42 00"));
    QTest::newRow("font B") << kNarrow.id << hex(QStringLiteral("1B 40 1B 74 10 1B 4D 01 1B 64 04 1D 56 42 00"));
  }

  void emptyReceiptIsInitAndCut() {
    QFETCH(QString, profile);
    QFETCH(QString, stream);
    QCOMPARE(hex(receiptBytes({}, PrinterProfile::byId(profile), {})), stream);
  }

  // The plain indent is half the spare columns: (48 - 32) / 2 = 8. Large lines halve it, 8 / 2 =
  // 4. Small lines on a font A printer need more spaces for the same distance: 8 x 12 dots = 96,
  // and 96 / 9 gives 10 whole font B spaces. Fractions are dropped, so on the narrow printer (42 -
  // 32) / 2 = 5 becomes 2 for a large line.
  void narrowerReceiptIsCentredByIndent_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("receiptColumns");
    QTest::addColumn<ReceiptSize>("size");
    QTest::addColumn<int>("spaces");
    QTest::newRow("42 on 48, normal") << kWide.id << 42 << ReceiptSize::normal << 3;
    QTest::newRow("42 on 48, large") << kWide.id << 42 << ReceiptSize::large << 1;
    QTest::newRow("42 on 48, small") << kWide.id << 42 << ReceiptSize::small << 4;
    QTest::newRow("32 on 48, normal") << kWide.id << 32 << ReceiptSize::normal << 8;
    QTest::newRow("32 on 48, large") << kWide.id << 32 << ReceiptSize::large << 4;
    QTest::newRow("32 on 48, small") << kWide.id << 32 << ReceiptSize::small << 10;
    // Font B is already on for the whole receipt: small lines take the plain indent.
    QTest::newRow("32 on 42 font B, small") << kNarrow.id << 32 << ReceiptSize::small << 5;
    QTest::newRow("32 on 42 font B, large") << kNarrow.id << 32 << ReceiptSize::large << 2;
    QTest::newRow("as wide as the printer") << kNarrow.id << 42 << ReceiptSize::normal << 0;
  }

  void narrowerReceiptIsCentredByIndent() {
    QFETCH(QString, profile);
    QFETCH(int, receiptColumns);
    QFETCH(ReceiptSize, size);
    QFETCH(int, spaces);
    // The rule sets the receipt's width and the X line shows the indent; only the X line takes the
    // size under test.
    const QByteArray bytes = receiptBytes({rule(receiptColumns), text(QStringLiteral("X"), ReceiptAlign::left, size)},
                                          PrinterProfile::byId(profile), {});
    QCOMPARE(spacesBefore(bytes), spaces);
    // The rule itself is indented the same as a normal line.
    const int ruleSpaces = int(afterInit(bytes, PrinterProfile::byId(profile)).indexOf('-'));
    // The rule is the first line and has no style commands, so the position of its first dash is
    // the number of spaces before it.
    QCOMPARE(ruleSpaces, std::max(0, (PrinterProfile::byId(profile).columns - receiptColumns) / 2));
  }

  void emptyLeftLineIsOnlyALineFeed() {
    const QByteArray bytes = receiptBytes({rule(42), text(QString())}, kWide, {});
    // No indent is written for an empty line, although 42 on 48 columns would call for three
    // spaces. The length 10 is given because the stream ends in a zero byte, which would otherwise
    // be taken for the end of the string.
    QVERIFY(bytes.endsWith(QByteArray("-\n\n\x1B\x64\x04\x1D\x56\x42\x00", 10)));
  }

  void centredBlankLineIsTrimmed() {
    const QByteArray bytes = receiptBytes({text(QStringLiteral("   "), ReceiptAlign::center)}, kWide, {});
    // The three blanks are dropped, yet the line feed stays, so the blank line keeps its height on
    // paper.
    QCOMPARE(hex(afterInit(bytes, kWide)), hex(QStringLiteral("1B 61 01 0A 1B 61 00")));
  }

  void boldLargeLineTakesHalfTheIndent() {
    const QByteArray bytes =
        receiptBytes({rule(42), text(QStringLiteral("X"), ReceiptAlign::left, ReceiptSize::large, true)}, kWide, {});
    // The leading 0A ends the rule. Size and bold come on before the one space of indent and go
    // off in reverse order after the line feed, so nothing carries into the next line.
    QVERIFY(hex(bytes).contains(hex(QStringLiteral("0A 1D 21 11 1B 45 01 20 58 0A 1B 45 00 1D 21 00"))));
  }

  void logoPrintsItsRasterCentred() {
    // Three rows of two bytes make six. The length is spelled out because the last byte is zero.
    const Raster raster{.bits = QByteArray("\xF0\x0F\xAA\x55\xFF\x00", 6), .height = 3, .widthBytes = 2};
    const QByteArray bytes = receiptBytes({logo(QStringLiteral("https://logo/a.png"))}, kWide,
                                          {{QStringLiteral("https://logo/a.png"), raster}});
    // After 1D 76 30 00 come the width in bytes, 02 00, and the height in rows, 03 00, both low
    // byte first; then the rows unchanged and a line feed, all within the centring commands.
    QCOMPARE(hex(afterInit(bytes, kWide)),
             hex(QStringLiteral("1B 61 01 1D 76 30 00 02 00 03 00 F0 0F AA 55 FF 00 0A 1B 61 00")));
  }

  void logoWithoutRasterIsLeftOutSilently() {
    const QByteArray bytes =
        receiptBytes({logo(QStringLiteral("https://logo/a.png")), text(QStringLiteral("Hi"))}, kWide, {});
    // Without a rule the receipt still counts as 42 columns wide, hence the three spaces before
    // "Hi".
    QCOMPARE(hex(afterInit(bytes, kWide)), hex(QStringLiteral("20 20 20 48 69 0A")));
    QVERIFY(_reports.isEmpty());
  }

  // Width is counted in bytes of eight dots: 72 x 8 = 576 fills the wide paper and 48 x 8 = 384
  // the narrow. The bits must be exactly width times height, so for 2 x 3 both 5 and 7 bytes are
  // refused: with too few the printer would take following text as picture, and extra ones would
  // be read as text or commands.
  void rasterThatDoesNotFitIsLeftOutAndReported_data() {
    QTest::addColumn<QString>("profile");
    QTest::addColumn<int>("widthBytes");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<bool>("prints");
    QTest::newRow("full 80 mm width") << kWide.id << 72 << 2 << 144 << true;
    QTest::newRow("wider than 80 mm paper") << kWide.id << 73 << 2 << 146 << false;
    QTest::newRow("full 58 mm width") << kNarrow.id << 48 << 2 << 96 << true;
    QTest::newRow("wider than 58 mm paper") << kNarrow.id << 49 << 2 << 98 << false;
    QTest::newRow("no rows") << kWide.id << 2 << 0 << 0 << false;
    QTest::newRow("no width") << kWide.id << 0 << 2 << 0 << false;
    QTest::newRow("tallest") << kWide.id << 1 << kMaxRasterHeight << kMaxRasterHeight << true;
    QTest::newRow("too tall") << kWide.id << 1 << kMaxRasterHeight + 1 << kMaxRasterHeight + 1 << false;
    QTest::newRow("bits short of the size") << kWide.id << 2 << 3 << 5 << false;
    QTest::newRow("bits beyond the size") << kWide.id << 2 << 3 << 7 << false;
  }

  void rasterThatDoesNotFitIsLeftOutAndReported() {
    QFETCH(QString, profile);
    QFETCH(int, widthBytes);
    QFETCH(int, height);
    QFETCH(int, bitCount);
    QFETCH(bool, prints);
    const Raster raster{.bits = QByteArray(bitCount, '\x55'), .height = height, .widthBytes = widthBytes};
    const PrinterProfile printer = PrinterProfile::byId(profile);
    const QByteArray bytes =
        receiptBytes({logo(QStringLiteral("l")), text(QStringLiteral("Hi"))}, printer, {{QStringLiteral("l"), raster}});
    // The text after the logo must print whether or not the logo does.
    QCOMPARE(afterInit(bytes, printer).endsWith("Hi\n"), true);
    QCOMPARE(bytes.contains(QByteArray("\x1D\x76\x30", 3)), prints);
    QCOMPARE(_reports.size(), prints ? 0 : 1);
    // The report is read only when one is expected, as first needs a list that is not empty.
    if (!prints) QVERIFY(_reports.first().startsWith(QStringLiteral("receipt bytes: logo left out")));
  }

  // A product code with a stray accent, an over-long barcode or QR text must
  // not lose the whole receipt nor shift the printer into reading receipt
  // text as barcode data.
  void unsafeSymbolIsLeftOutAndTheRestPrints_data() {
    QTest::addColumn<ReceiptLine>("line");
    QTest::newRow("code 128 non-ascii") << barcode(QStringLiteral("50123é"), ReceiptAlign::left);
    // The length byte holds at most 255 and also counts "{B", which leaves 253 characters for the
    // data.
    QTest::newRow("code 128 over 253") << barcode(QString(254, QLatin1Char('1')), ReceiptAlign::center);
    QTest::newRow("code 39 non-ascii") << barcode(QStringLiteral("ÄB"), ReceiptAlign::left, ReceiptBarcodeType::code39);
    // Code 39 sends no prefix, so all 255 are available and 256 is the first length too many.
    QTest::newRow("code 39 over 255") << barcode(QString(256, QLatin1Char('A')), ReceiptAlign::left,
                                                 ReceiptBarcodeType::code39);
    QTest::newRow("qr over capacity") << qr(QString(kMaxQrBytes + 1, QLatin1Char('x')), ReceiptAlign::center);
  }

  void unsafeSymbolIsLeftOutAndTheRestPrints() {
    QFETCH(ReceiptLine, line);
    QList<ReceiptLine> lines = goldenReceipt();
    const QByteArray expected = receiptBytes(lines, kWide, {});
    // Index 6 falls between the QR code and the first barcode, so the refused symbol has printing
    // symbols on both sides.
    lines.insert(6, line);
    // Equal to the receipt without the symbol, so not even its alignment commands may remain.
    QCOMPARE(hex(receiptBytes(lines, kWide, {})), hex(expected));
    QCOMPARE(_reports.size(), 1);
    QVERIFY2(_reports.first().startsWith(QStringLiteral("receipt bytes: ")) &&
                 _reports.first().contains(QStringLiteral("left out of the receipt")),
             qPrintable(_reports.first()));
  }

  void aReceiptTooLongToSendIsCutAfterItsLastWholeLine_data() {
    QTest::addColumn<QString>("profile");
    QTest::newRow("80 mm") << "epson-tm-t20";
    QTest::newRow("58 mm, small font") << "generic-58";
  }
  void aReceiptTooLongToSendIsCutAfterItsLastWholeLine() {
    QFETCH(QString, profile);
    const PrinterProfile printer = PrinterProfile::byId(profile);
    // Bold lines among plain ones and a barcode every so often: wherever the
    // cut falls, the printer is left in its plain state.
    QList<ReceiptLine> lines;
    for (int i = 0; i < 20000; ++i) {
      lines << (i % 50 == 7 ? barcode(QStringLiteral("S%1").arg(i), ReceiptAlign::center)
                            : text(QStringLiteral("Thank you for shopping with us %1").arg(i), ReceiptAlign::left,
                                   ReceiptSize::normal, i % 3 == 0));
    }
    const ReceiptStream stream = receiptStream(lines, printer, {});

    QVERIFY(stream.bytes.size() <= kMaxReceiptBytes);
    // The longest line here is well under 200 bytes, so ending further below the limit would mean
    // that a line was dropped although it fitted.
    QVERIFY(stream.bytes.size() > kMaxReceiptBytes - 200);
    // A plain line takes at least 33 bytes: 31 characters of wording, a digit and the line feed.
    // Some 2000 lines fill 65536 bytes, so far more than 15000 of the 20000 must be missing.
    QVERIFY(stream.linesLeftOut > 15000);
    // The lines that fit print exactly as they would alone, then the words
    // saying the rest is missing, then the cut.
    const QByteArray whole = receiptBytes(lines.mid(0, lines.size() - stream.linesLeftOut), printer, {});
    const QByteArray cut = QByteArray::fromHex("1B6404 1D564200");
    QVERIFY(whole.endsWith(cut));
    const QByteArray closing = QByteArray::fromHex("1B4501 1B6101") + "The rest was too long to print\n" +
                               QByteArray::fromHex("1B6100 1B4500");
    // The closing words go in front of the final feed and cut, so the seven cut bytes are taken
    // off the whole receipt and put back after them.
    QCOMPARE(hex(stream.bytes), hex(whole.chopped(cut.size()) + closing + cut));
    QCOMPARE(_reports, QStringList{QStringLiteral("receipt bytes: receipt cut to 65536 bytes: %1 of its 20000 lines "
                                                  "left out")
                                       .arg(stream.linesLeftOut)});

    // What fits goes whole, and says nothing.
    _reports.clear();
    // Exactly the lines that were kept, sent again: with none missing there are no closing words
    // and no report.
    QCOMPARE(receiptStream(lines.mid(0, lines.size() - stream.linesLeftOut), printer, {}).linesLeftOut, 0);
    QCOMPARE(_reports, QStringList());
  }

  void symbolWithoutDataFailsTheReceipt_data() {
    QTest::addColumn<ReceiptLine>("line");
    QTest::newRow("qr, empty") << qr(QString(), ReceiptAlign::center);
    QTest::newRow("barcode, empty") << barcode(QString(), ReceiptAlign::left);
  }

  void symbolWithoutDataFailsTheReceipt() {
    QFETCH(ReceiptLine, line);
    // Unlike a symbol that is too long or has foreign letters, one without data is the caller's
    // mistake: it throws, and the "Hi" before it is not printed either.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, (void)receiptBytes({text(QStringLiteral("Hi")), line}, kWide, {}));
  }
};

QTEST_GUILESS_MAIN(TestReceiptBytes)
#include "tst_receipt_bytes.moc"
