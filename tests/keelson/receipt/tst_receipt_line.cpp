// Printable lines: the column counts of the text sizes, the paper width read
// back from a finished list, text made safe for the printer, names cut in the
// middle, and the two JSON forms printed reports are kept in.
#include <QTest>

#include "keelson/receipt/receipt_line.h"

using Json = nlohmann::ordered_json;

namespace {

// Each line is a run of dashes whose length is the given number of characters, whatever the text
// size.
ReceiptLines linesOf(std::initializer_list<std::pair<int, ReceiptSize>> widths) {
  ReceiptLines lines;
  for (const auto& [width, size] : widths) lines.append(ReceiptLine(QString(width, u'-'), {.size = size}));
  return lines;
}

// An ordered JSON object is walked in the order its keys were written, so comparing this list
// checks the order as well as which keys are there.
QStringList keysOf(const Json& json) {
  QStringList keys;
  for (const auto& item : json.items()) keys.append(QString::fromStdString(item.key()));
  return keys;
}

}  // namespace

// The cases run from the widths of a line, through cleaning and shortening its text, to writing it
// out and reading it back.
class TestReceiptLine : public QObject {
  Q_OBJECT
 private slots:
  // Large text takes twice the width, so the columns halve: 32 to 16 and 42 to 21. The small
  // counts agree with four thirds of the normal ones, rounded down: 32 gives 42 and 42 gives 56.
  void columnsForEachSizeAndPaper_data() {
    QTest::addColumn<ReceiptSize>("size");
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("columns");
    QTest::newRow("small on 58 mm") << ReceiptSize::small << 32 << 42;
    QTest::newRow("normal on 58 mm") << ReceiptSize::normal << 32 << 32;
    QTest::newRow("large on 58 mm") << ReceiptSize::large << 32 << 16;
    QTest::newRow("small on 80 mm") << ReceiptSize::small << 42 << 56;
    QTest::newRow("normal on 80 mm") << ReceiptSize::normal << 42 << 42;
    QTest::newRow("large on 80 mm") << ReceiptSize::large << 42 << 21;
  }
  void columnsForEachSizeAndPaper() {
    QFETCH(ReceiptSize, size);
    QFETCH(int, paper);
    QFETCH(int, columns);
    QCOMPARE(columnsFor(size, paper), columns);
  }

  void paperWidthIsReadFromTheWidestNormalLine_data() {
    QTest::addColumn<ReceiptLines>("lines");
    QTest::addColumn<int>("columns");
    QTest::newRow("32 wide rule") << linesOf({{32, ReceiptSize::normal}, {10, ReceiptSize::normal}}) << 32;
    QTest::newRow("42 wide rule") << linesOf({{42, ReceiptSize::normal}, {32, ReceiptSize::normal}}) << 42;
    // One character short of 32 is not taken as the narrow paper, so the answer is the wider 42,
    // the same as for an empty list.
    QTest::newRow("widest is 31") << linesOf({{31, ReceiptSize::normal}}) << 42;
    // Small and large lines have other column counts, so their length says nothing about the paper
    // and they are passed over.
    QTest::newRow("32 only in small and large") << linesOf({{32, ReceiptSize::small}, {32, ReceiptSize::large}}) << 42;
    QTest::newRow("empty list") << ReceiptLines{} << 42;
    QTest::newRow("a QR line does not count")
        << ReceiptLines{ReceiptLine(QString(32, u'-')), ReceiptLine::qr(QString(40, u'x'), ReceiptAlign::center)} << 32;
  }
  void paperWidthIsReadFromTheWidestNormalLine() {
    QFETCH(ReceiptLines, lines);
    QFETCH(int, columns);
    QCOMPARE(receiptColumnsOf(lines), columns);
  }

  void textLineAlignment() {
    QCOMPARE(ReceiptLine("a").align(), ReceiptAlign::left);
    QCOMPARE(ReceiptLine("a", {.center = true}).align(), ReceiptAlign::center);
    // An explicit alignment wins over the centre flag when both are given.
    QCOMPARE(ReceiptLine("a", {.center = true, .align = ReceiptAlign::right}).align(), ReceiptAlign::right);
    const ReceiptLine logo = ReceiptLine::logo("https://example.test/logo.png", ReceiptPart::logo);
    QCOMPARE(logo.align(), ReceiptAlign::center);
    QCOMPARE(logo.kind(), ReceiptLineKind::logo);
    // The logo's address is not part of its text, so it cannot be printed as words or widen the
    // line.
    QVERIFY(logo.text().isEmpty());
  }

  // Every control byte a printer could take as a command (ESC, GS, a paper
  // cut or a drawer kick) is taken out of outside text; tab, line feed and
  // carriage return become a space.
  void printSafeTakesOutEveryControlByte_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    // Covers each value from 0 to 31. Byte 0 works as well, since a QString stores its length and
    // does not end at a zero character.
    for (int c = 0; c < 32; ++c) {
      const bool space = c == 9 || c == 10 || c == 13;
      QTest::addRow("byte %d", c) << (QStringLiteral("A") + QChar(c) + QStringLiteral("B"))
                                  << (space ? QStringLiteral("A B") : QStringLiteral("AB"));
    }
    // The literal is split after \x7F because a hex escape takes in every hex digit that follows,
    // and the B would otherwise become part of it.
    QTest::newRow("DEL") << QStringLiteral(
                                "A\x7F"
                                "B")
                         << QStringLiteral("AB");
    // Only the control characters go: ESC, the zero byte and 0x19 vanish, while the p and the ú
    // after them stay as ordinary text. Without its ESC the p no longer starts a command.
    QTest::newRow("ESC command in a name") << QStringLiteral(
                                                  "Milk\x1B"
                                                  "p\x00\x19\xFA")
                                           << QStringLiteral("Milkp\u00FA");
  }
  void printSafeTakesOutEveryControlByte() {
    QFETCH(QString, text);
    QFETCH(QString, safe);
    const QString result = printSafe(text);
    QCOMPARE(result, safe);
    // Checks the rule on the result itself, apart from the expected text, so a mistake in a row
    // cannot let a control byte through.
    for (const QChar c : result) QVERIFY(c.unicode() >= 32 && c.unicode() != 127);
  }

  void printSafeKeepsWhatTheCodePagePrints_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("safe");
    QTest::newRow("tab between words") << QStringLiteral("Tea\tbags") << QStringLiteral("Tea bags");
    QTest::newRow("no-break space") << QStringLiteral("Tea\u00A0bags") << QStringLiteral("Tea bags");
    QTest::newRow("Latin-1 accents stay") << QStringLiteral("Crème brûlée") << QStringLiteral("Crème brûlée");
    QTest::newRow("pound and euro stay") << QStringLiteral("£2 €3 – “ok”") << QStringLiteral("£2 €3 – “ok”");
    // Control characters from the upper range turn into a question mark, where those below 32 are
    // removed or become a space.
    QTest::newRow("C1 controls become ?") << QStringLiteral("a\u0085b") << QStringLiteral("a?b");
    // Only the letters that cannot be printed are changed: Ł and ź lose their marks, but ó is
    // kept.
    QTest::newRow("Polish letters lose accents") << QStringLiteral("Łódź") << QStringLiteral("Lódz");
    QTest::newRow("primes") << QStringLiteral("5\u2032 6\u2033") << QStringLiteral("5' 6\"");
    // Each character with no substitute becomes its own question mark, so the loss can be seen on
    // the receipt.
    QTest::newRow("Chinese characters") << QStringLiteral("茶叶") << QStringLiteral("??");
    // An emoji is removed without a question mark. Its neighbours would leave three spaces in a
    // row, and these close up to one.
    QTest::newRow("emoji gap closes") << QStringLiteral("Cake \U0001F382  slice") << QStringLiteral("Cake slice");
    QTest::newRow("emoji and two spaces") << QStringLiteral("a\U0001F600  b") << QStringLiteral("a b");
    // Spaces are closed up only where something was removed, so double spaces in ordinary text
    // survive.
    QTest::newRow("two spaces kept without a loss") << QStringLiteral("a  b") << QStringLiteral("a  b");
    QTest::newRow("variation selector and joiner")
        << QStringLiteral("Hot\u2615\uFE0F\u200Ddrink") << QStringLiteral("Hotdrink");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QStringLiteral("?");
  }
  void printSafeKeepsWhatTheCodePagePrints() {
    QFETCH(QString, text);
    QFETCH(QString, safe);
    QCOMPARE(printSafe(text), safe);
  }

  // The two dots count towards the length. Cutting to 10 leaves 8 characters, four from each end;
  // cutting to 5 leaves 3, and the odd one goes to the front, giving "Ab" and "j". At 2 or fewer
  // there is no room for dots and the text is simply cut off.
  void middleCutShortensInTheMiddle_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("cut");
    QTest::newRow("twenty to ten") << "Chocolate digestives" << 10 << "Choc..ives";
    QTest::newRow("ten to five") << "Abcdefghij" << 5 << "Ab..j";
    QTest::newRow("three to two") << "Abc" << 2 << "Ab";
    QTest::newRow("to one") << "Abc" << 1 << "A";
    QTest::newRow("to zero") << "Abc" << 0 << "";
    QTest::newRow("fits") << "Abc" << 3 << "Abc";
  }
  void middleCutShortensInTheMiddle() {
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, cut);
    QCOMPARE(middleCut(text, n), cut);
  }

  void shortJsonWritesOnlyWhatDiffers() {
    // Centring set by the flag is written as "center", while the right alignment below is written
    // as "align", so a reader of the short form has to know both keys.
    const Json rich = ReceiptLine("TOTAL", {.bold = true, .center = true, .size = ReceiptSize::large}).toJson();
    QCOMPARE(keysOf(rich), QStringList({"text", "bold", "center", "size"}));
    QCOMPARE(rich["size"].get<std::string>(), std::string("large"));
    // Values left at their defaults are not written, so a plain line is only its text.
    QCOMPARE(keysOf(ReceiptLine("plain").toJson()), QStringList({"text"}));
    QCOMPARE(ReceiptLine("r", {.align = ReceiptAlign::right}).toJson().dump(), R"({"text":"r","align":"right"})");
  }

  // One row for each kind of line, plus a text line with no part, since an unset part must also
  // survive the trip.
  void storedFormRoundTrips_data() {
    QTest::addColumn<ReceiptLine>("line");
    QTest::newRow("text") << ReceiptLine(
        "Receipt T1-42",
        {.bold = true, .align = ReceiptAlign::right, .size = ReceiptSize::small, .part = ReceiptPart::receiptNumber});
    QTest::newRow("text without part") << ReceiptLine(QString(42, u'-'));
    QTest::newRow("qr") << ReceiptLine::qr("https://example.test/r/abc", ReceiptAlign::right, ReceiptPart::qrCode);
    QTest::newRow("barcode") << ReceiptLine::barcode("5012345678900", ReceiptBarcodeType::code39, ReceiptAlign::center,
                                                     ReceiptPart::items);
    QTest::newRow("logo") << ReceiptLine::logo("https://example.test/logo.png", ReceiptPart::logo);
  }
  void storedFormRoundTrips() {
    QFETCH(ReceiptLine, line);
    const Json stored = line.toPrinted();
    // Unlike the short form, this one has the same eight keys for every kind, including those that
    // kind has no use for.
    QCOMPARE(keysOf(stored), QStringList({"kind", "text", "bold", "align", "size", "part", "data", "barcodeType"}));
    // Through text, as the report copy is kept.
    QCOMPARE(ReceiptLine::fromPrinted(Json::parse(stored.dump())), line);
  }

  void storedFormFallsBackForMissingValues() {
    // A logo's alignment and weight are fixed: the stored values changed here are ignored, and the
    // result equals a fresh logo.
    Json logo = ReceiptLine::logo("x").toPrinted();
    logo["align"] = "right";
    logo["bold"] = true;
    QCOMPARE(ReceiptLine::fromPrinted(logo), ReceiptLine::logo("x"));

    // A barcode with no stored type reads as code128, and one with no alignment as left.
    const ReceiptLine barcode = ReceiptLine::fromPrinted(Json{{"kind", "barcode"}, {"data", "123"}});
    QCOMPARE(barcode, ReceiptLine::barcode("123", ReceiptBarcodeType::code128, ReceiptAlign::left));

    QCOMPARE(ReceiptLine::fromPrinted(Json::object()), ReceiptLine());
    // An unknown kind reads as a text line, and each value that is not recognised falls back on
    // its own without costing the line its text. The number 1 does not count as true for bold, and
    // "centre" is not an accepted spelling.
    const ReceiptLine odd = ReceiptLine::fromPrinted(
        Json{{"kind", "banner"}, {"text", "Hi"}, {"bold", 1}, {"size", "huge"}, {"part", "nope"}, {"align", "centre"}});
    QCOMPARE(odd, ReceiptLine("Hi"));
  }
};

// As these tests need only strings and JSON, a main without a GUI application is enough.
QTEST_GUILESS_MAIN(TestReceiptLine)
#include "tst_receipt_line.moc"
