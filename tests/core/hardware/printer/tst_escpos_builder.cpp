// The ESC/POS commands byte for byte, the Windows-1252 text encoder, and the
// symbols whose data would break the printer's length fields: those write
// nothing at all rather than a stream the printer misreads.
#include <QTest>

#include <functional>

#include "core/hardware/printer/escpos_builder.h"

namespace {

// Both sides of a comparison go through this form, so a failing QCOMPARE prints readable hex pairs
// instead of raw control bytes.
QString hex(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ').toUpper()); }
// fromHex skips characters that are not hex digits, so spacing in an expected string is free: the
// double spaces between the QR commands below vanish before the comparison.
QString hex(const char* spaced) { return hex(QByteArray::fromHex(spaced)); }

// These run during static initialisation, so PrinterProfile::byId has to work before main starts.
const PrinterProfile kWide = PrinterProfile::byId(QStringLiteral("epson-tm-t20"));
const PrinterProfile kNarrow = PrinterProfile::byId(QStringLiteral("generic-58"));

using Command = std::function<void(EscPosBuilder&)>;

}  // namespace

// Lets a std::function travel in a test data column. The macro specialises a Qt template, so it
// must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class TestEscPosBuilder : public QObject {
  Q_OBJECT

 private slots:
  void commandsWriteTheirBytes_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("bytes");
    // The Command parameter converts each lambda to the exact type the column was declared with; a
    // bare lambda streamed into newRow would have a type of its own.
    auto row = [](const char* name, Command command, const char* bytes) {
      QTest::newRow(name) << command << hex(bytes);
    };
    // ESC @ resets the printer, then ESC t 16 selects the Windows-1252 page. The reset has to come
    // first, as it would undo the selection.
    row(
        "init", [](EscPosBuilder& b) { b.init(); }, "1B 40 1B 74 10");
    row(
        "align centre", [](EscPosBuilder& b) { b.align(1); }, "1B 61 01");
    row(
        "bold on then off",
        [](EscPosBuilder& b) {
          b.bold(true);
          b.bold(false);
        },
        "1B 45 01 1B 45 00");
    row(
        "size 1x1", [](EscPosBuilder& b) { b.size(); }, "1D 21 00");
    // One byte holds both factors, each less one: width in the high half, height in the low half.
    // Width 2 and height 1 give 10, both doubled give 11.
    row(
        "size 2x1", [](EscPosBuilder& b) { b.size({.width = 2, .height = 1}); }, "1D 21 10");
    row(
        "size 1x2", [](EscPosBuilder& b) { b.size({.width = 1, .height = 2}); }, "1D 21 01");
    row(
        "size 2x2", [](EscPosBuilder& b) { b.size({.width = 2, .height = 2}); }, "1D 21 11");
    // ESC d 4 feeds four lines ahead of the GS V cut, so the last printed lines are moved on
    // before the paper is cut.
    row(
        "cut feeds first", [](EscPosBuilder& b) { b.cut(); }, "1B 64 04 1D 56 42 00");
    row(
        "line ends in LF", [](EscPosBuilder& b) { b.line(QStringLiteral("Hi")); }, "48 69 0A");
    row(
        "empty line", [](EscPosBuilder& b) { b.line(); }, "0A");
    row(
        "text has no line end", [](EscPosBuilder& b) { b.text(QStringLiteral("Hi")); }, "48 69");
    // The last two bytes are pulse times in units of 2 ms: 19 hex is 25, so 50 ms on, and FA is
    // 250, so 500 ms off.
    row(
        "kick drawer", [](EscPosBuilder& b) { b.kickDrawer(); }, "1B 70 00 19 FA");
    // Height, module width and readable text are set before the symbol. The count 04 covers the
    // code set prefix 7B 42 as well as the two characters.
    row(
        "code 128 of AB", [](EscPosBuilder& b) { b.code128(QStringLiteral("AB")); },
        "1D 68 50 1D 77 02 1D 48 02 1D 6B 49 04 7B 42 41 42");
    row(
        "code 128 keeps case, low without digits",
        [](EscPosBuilder& b) { b.code128(QStringLiteral("ab1"), {.height = 40, .hri = false}); },
        "1D 68 28 1D 77 02 1D 48 00 1D 6B 49 05 7B 42 61 62 31");
    // A brace introduces a code set or function in the data, so a literal one is sent twice. The
    // count follows the bytes sent: 2 for the prefix plus 4 for A{{B is 6.
    row(
        "code 128 doubles its escape character", [](EscPosBuilder& b) { b.code128(QStringLiteral("A{B")); },
        "1D 68 50 1D 77 02 1D 48 02 1D 6B 49 06 7B 42 41 7B 7B 42");
    // Code 39 has no code set prefix, so the count is just the four characters.
    row(
        "code 39 upper-cases", [](EscPosBuilder& b) { b.code39(QStringLiteral("ab-1")); },
        "1D 68 50 1D 77 02 1D 48 02 1D 6B 45 04 41 42 2D 31");
    // Model, module size and error correction come before the data is stored, and printing comes
    // last. The store length 05 is the two data bytes plus the three bytes 31 50 30.
    row(
        "qr", [](EscPosBuilder& b) { b.qr(QStringLiteral("AB")); },
        "1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 31"
        "  1D 28 6B 05 00 31 50 30 41 42  1D 28 6B 03 00 31 51 30");
  }

  void commandsWriteTheirBytes() {
    QFETCH(Command, command);
    QFETCH(QString, bytes);
    EscPosBuilder builder(kWide);
    command(builder);
    QCOMPARE(hex(builder.bytes()), bytes);
  }

  // The wide profile's "init" row above expects the same bytes without the closing ESC M 1, so the
  // two tests together pin both sides of the choice.
  void initSwitchesToFontBOnlyForSmallFontProfiles() {
    EscPosBuilder narrow(kNarrow);
    narrow.init();
    QCOMPARE(hex(narrow.bytes()), hex("1B 40 1B 74 10 1B 4D 01"));
  }

  void drawerKickIsFiveBytesWithoutInitOrCut() {
    for (const PrinterProfile& profile : PrinterProfile::builtIn()) {
      QCOMPARE(hex(drawerKickBytes(profile)), hex("1B 70 00 19 FA"));
    }
  }

  void qrStoresItsLengthLowByteFirst_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("storeHead");
    // The length counts three command bytes too: 10 + 3 is 0D 00, and 300 + 3 is 303, or 012F,
    // stored as 2F 01.
    QTest::newRow("10 bytes") << QString(10, QLatin1Char('x')) << hex("1D 28 6B 0D 00 31 50 30");
    QTest::newRow("300 bytes") << QString(300, QLatin1Char('x')) << hex("1D 28 6B 2F 01 31 50 30");
    // Counted in UTF-8 bytes, not characters: £ is two.
    QTest::newRow("utf-8") << QStringLiteral("£1") << hex("1D 28 6B 06 00 31 50 30");
  }

  void qrStoresItsLengthLowByteFirst() {
    QFETCH(QString, data);
    QFETCH(QString, storeHead);
    EscPosBuilder builder(kWide);
    QVERIFY(builder.qr(data));
    // The three setup commands take 9 + 8 + 8 = 25 bytes, so the store command's eight-byte head
    // starts at offset 25.
    QCOMPARE(hex(builder.bytes().mid(25, 8)), storeHead);
    QCOMPARE(builder.bytes().size(), 25 + 8 + data.toUtf8().size() + 8);
  }

  void cp1252EncodesWhatThePrinterCanShow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bytes");
    QTest::newRow("euro") << QStringLiteral("€5") << hex("80 35");
    QTest::newRow("pound and latin-1") << QStringLiteral("£é") << hex("A3 E9");
    QTest::newRow("quotes and dashes") << QStringLiteral("‘’“”–—…") << hex("91 92 93 94 96 97 85");
    QTest::newRow("controls pass") << QStringLiteral("a\tb") << hex("61 09 62");
    QTest::newRow("check mark") << QStringLiteral("\u2713") << hex("3F");
    // The emoji is two UTF-16 units but must give a single question mark.
    QTest::newRow("emoji is one ?") << QStringLiteral("a\U0001F600b") << hex("61 3F 62");
    // U+0085 is a control character, while byte 85 in Windows-1252 is the ellipsis; copying the
    // value straight through would print the wrong character.
    QTest::newRow("C1 control") << QString(QChar(0x85)) << hex("3F");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << hex("3F 78");
    QTest::newRow("unused 1252 place") << QString(QChar(0x81)) << hex("3F");
  }

  void cp1252EncodesWhatThePrinterCanShow() {
    QFETCH(QString, text);
    QFETCH(QString, bytes);
    QCOMPARE(hex(cp1252(text)), bytes);
  }

  void unsafeSymbolsWriteNothing_data() {
    QTest::addColumn<EscPosSymbol>("symbol");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("safe");
    // The count is one byte and includes the two-byte prefix: 253 + 2 = 255 just fits, 254 + 2 =
    // 256 does not.
    QTest::newRow("code 128 at 253") << EscPosSymbol::code128 << QString(253, QLatin1Char('7')) << true;
    QTest::newRow("code 128 at 254") << EscPosSymbol::code128 << QString(254, QLatin1Char('7')) << false;
    // 127 braces become 254 bytes, and the prefix makes 256, although the text is only half the
    // plain limit.
    QTest::newRow("code 128 braces counted twice") << EscPosSymbol::code128 << QString(127, QLatin1Char('{')) << false;
    QTest::newRow("code 128 non-ascii") << EscPosSymbol::code128 << QStringLiteral("5012345678900é") << false;
    QTest::newRow("code 128 control") << EscPosSymbol::code128 << QStringLiteral("12\n34") << false;
    QTest::newRow("code 128 DEL is in set B") << EscPosSymbol::code128 << QStringLiteral("~") + QChar(0x7F) << true;
    QTest::newRow("code 128 empty") << EscPosSymbol::code128 << QString() << false;
    // Without a prefix, all 255 values of the count are free for characters.
    QTest::newRow("code 39 at 255") << EscPosSymbol::code39 << QString(255, QLatin1Char('A')) << true;
    QTest::newRow("code 39 at 256") << EscPosSymbol::code39 << QString(256, QLatin1Char('A')) << false;
    QTest::newRow("code 39 non-ascii") << EscPosSymbol::code39 << QStringLiteral("ÄB") << false;
    QTest::newRow("qr at capacity") << EscPosSymbol::qr << QString(kMaxQrBytes, QLatin1Char('x')) << true;
    QTest::newRow("qr over capacity") << EscPosSymbol::qr << QString(kMaxQrBytes + 1, QLatin1Char('x')) << false;
    // Each é takes two bytes in UTF-8, so half the limit plus one character is already too much.
    QTest::newRow("qr over capacity in utf-8")
        << EscPosSymbol::qr << QString(kMaxQrBytes / 2 + 1, QChar(0xE9)) << false;
    QTest::newRow("qr takes any text") << EscPosSymbol::qr << QStringLiteral("Café €") << true;
  }

  void unsafeSymbolsWriteNothing() {
    QFETCH(EscPosSymbol, symbol);
    QFETCH(QString, data);
    QFETCH(bool, safe);
    // The check and the builder must agree: text that symbolProblem objects to is also refused
    // below.
    QCOMPARE(!symbolProblem(symbol, data), safe);
    EscPosBuilder builder(kWide);
    const bool written = symbol == EscPosSymbol::qr       ? builder.qr(data)
                         : symbol == EscPosSymbol::code39 ? builder.code39(data)
                                                          : builder.code128(data);
    QCOMPARE(written, safe);
    // A refusal must come before the height and width commands are written, or the builder would
    // not be empty here.
    QCOMPARE(builder.bytes().isEmpty(), !safe);
    if (safe && symbol != EscPosSymbol::qr) {
      // The count byte matches what follows it.
      const QByteArray& bytes = builder.bytes();
      // Nine setup bytes and 1D 6B 49 or 45 put the count at index 12, with data from 13. The
      // quint8 cast keeps 255 from reading as -1 where char is signed.
      QCOMPARE(int(quint8(bytes.at(12))), int(bytes.size()) - 13);
    }
  }
};

QTEST_GUILESS_MAIN(TestEscPosBuilder)
#include "tst_escpos_builder.moc"
