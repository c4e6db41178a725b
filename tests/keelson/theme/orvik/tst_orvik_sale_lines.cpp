// The orvik sale lines and totals: each line's colours and borders by its
// state, the search row's words, and the texts of the totals block.
#include <QTest>

#include "keelson/format/money.h"
#include "keelson/theme/key_colours.h"
#include "keelson/theme/orvik_sale_lines.h"

// Checks the look of an orvik sale line and the words around the sale without painting anything: a
// style and a line state go in as plain values, and the colours, widths and texts that come back
// are compared. The line tests build their input with state(), pass it to orvikLineLook() and turn
// the resulting colours to text with hex(), so that a failure prints readable values. Three
// constant styles are shared by the tests, and the currency is reset before each one because the
// totals texts carry a pound sign.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// Both flags off is the plain look. The two styles below fill the flags by position, classic first
// and modern second, so swapping those members in OrvikStyle would swap the looks without a
// compile error.
const OrvikStyle kPlain{};
const OrvikStyle kClassic{true, false};
const OrvikStyle kModern{false, true};

// An invalid colour becomes "none", which the tables use for a frame, line or pill that is not
// drawn. An opaque colour gives six lower-case digits and any other alpha gives eight with alpha
// first, so an unexpected transparency shows up as a mismatch.
QString hex(const QColor& colour) {
  if (!colour.isValid()) return QStringLiteral("none");
  return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// A state written as words: "waiting selected voided reduced promoted odd
// over note stepper".
OrvikLineState state(const QString& words) {
  // Words are matched whole and in any order, and an empty string raises no flag. A misspelt word
  // is silently ignored, so its row would test another state than its name claims.
  const QStringList flags = words.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  OrvikLineState line;
  // The word and the field differ here: "waiting" sets needsPrice, just as "over" below sets
  // overLimit.
  line.needsPrice = flags.contains(QStringLiteral("waiting"));
  line.selected = flags.contains(QStringLiteral("selected"));
  line.voided = flags.contains(QStringLiteral("voided"));
  line.reduced = flags.contains(QStringLiteral("reduced"));
  line.promoted = flags.contains(QStringLiteral("promoted"));
  line.odd = flags.contains(QStringLiteral("odd"));
  line.overLimit = flags.contains(QStringLiteral("over"));
  line.hasNote = flags.contains(QStringLiteral("note"));
  line.stepper = flags.contains(QStringLiteral("stepper"));
  return line;
}
}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test itself: it fills the table, and the slot of the same name without the ending then runs once
// for each row.
class TestOrvikSaleLines : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test and again before each data row, so no row depends on a
  // currency left behind by an earlier one.
  void init() { resetCurrencyForTests(); }

  // The note colour is expected even on lines without a note. In these rows the total has the
  // text's colour until the line has a note, and then it takes the note's colour.
  void lineColoursByState_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("total");

    QTest::newRow("plain line") << kPlain << ""
                                << "#0f1b2e"
                                << "#ffffff"
                                << "#15803d"
                                << "#0f1b2e";
    // Read this with the next row: the same odd flag gives #f2f6fa on the classic look and stays
    // #ffffff on the plain one.
    QTest::newRow("classic odd line is striped") << kClassic << "odd"
                                                 << "#0f1b2e"
                                                 << "#f2f6fa"
                                                 << "#15803d"
                                                 << "#0f1b2e";
    QTest::newRow("plain odd line is not striped") << kPlain << "odd"
                                                   << "#0f1b2e"
                                                   << "#ffffff"
                                                   << "#15803d"
                                                   << "#0f1b2e";
    // Selection beats the stripe: the line is odd, yet the background is the selected blue. The
    // note turns from #15803d to the light #a7f3c0 because the row is now dark.
    QTest::newRow("classic selected is white on blue") << kClassic << "selected odd"
                                                       << "#ffffff"
                                                       << "#1c4fb0"
                                                       << "#a7f3c0"
                                                       << "#ffffff";
    QTest::newRow("plain selected") << kPlain << "selected"
                                    << "#ffffff"
                                    << "#1f62dc"
                                    << "#a7f3c0"
                                    << "#ffffff";
    // The modern selected row is light, so text and note keep the dark colours of an unselected
    // line.
    QTest::newRow("modern selected stays dark") << kModern << "selected"
                                                << "#0f1b2e"
                                                << "#f4f3f0"
                                                << "#15803d"
                                                << "#0f1b2e";
    QTest::newRow("waiting for a price") << kPlain << "waiting"
                                         << "#5a3600"
                                         << "#ffe08a"
                                         << "#15803d"
                                         << "#5a3600";
    // Text and background stay amber, but the note colour is already the one for a selected row.
    // Selection shows in the frame instead, which lineBordersAndHeight covers.
    QTest::newRow("waiting keeps its colours when selected") << kClassic << "waiting selected"
                                                             << "#5a3600"
                                                             << "#ffe08a"
                                                             << "#a7f3c0"
                                                             << "#5a3600";
    QTest::newRow("voided is grey") << kPlain << "voided"
                                    << "#4a5b70"
                                    << "#ffffff"
                                    << "#15803d"
                                    << "#4a5b70";
    // Voided outranks waiting: with both flags set, the four colours are the same as for voided
    // alone.
    QTest::newRow("voided waiting line is not waiting") << kPlain << "voided waiting"
                                                        << "#4a5b70"
                                                        << "#ffffff"
                                                        << "#15803d"
                                                        << "#4a5b70";
    QTest::newRow("reduced with a note") << kPlain << "reduced note"
                                         << "#0f1b2e"
                                         << "#fff7d6"
                                         << "#7a5200"
                                         << "#7a5200";
    // Selection replaces the reduced background #fff7d6, but the reduction still shows in the
    // note: #ffd84d instead of the #a7f3c0 of other selected lines.
    QTest::newRow("reduced selected note") << kPlain << "reduced selected note"
                                           << "#ffffff"
                                           << "#1f62dc"
                                           << "#ffd84d"
                                           << "#ffd84d";
    // The promoted background wins over the stripe, since an odd classic line would otherwise be
    // #f2f6fa.
    QTest::newRow("promoted with a note") << kClassic << "promoted note odd"
                                          << "#0f1b2e"
                                          << "#eff8f1"
                                          << "#15803d"
                                          << "#15803d";
  }
  void lineColoursByState() {
    QFETCH(OrvikStyle, style);
    QFETCH(QString, flags);
    const OrvikLineLook look = orvikLineLook(style, state(flags));
    // QTEST compares with the column of that name in the current row, so the string must match an
    // addColumn name exactly and the types must agree.
    QTEST(hex(look.text), "text");
    QTEST(hex(look.background), "background");
    QTEST(hex(look.note), "note");
    QTEST(hex(look.total), "total");
  }

  // The numeric columns hold double, and Qt Test checks each value's type against its column only
  // at run time. Writing 0 for 0.0 would compile and then stop the test.
  void lineBordersAndHeight_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<double>("frameWidth");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("bottomLine");
    QTest::addColumn<double>("leftBar");
    QTest::addColumn<double>("height");
    QTest::newRow("plain line: bottom line") << kPlain << "" << 0.0 << "none"
                                             << "#e6edf3" << 0.0 << 50.0;
    QTest::newRow("modern line: its own bottom line") << kModern << "" << 0.0 << "none"
                                                      << "#e4e4e1" << 0.0 << 50.0;
    QTest::newRow("modern selected: dark bar on the left") << kModern << "selected" << 0.0 << "none"
                                                           << "#e4e4e1" << 4.0 << 50.0;
    QTest::newRow("classic selected: no bar") << kClassic << "selected" << 0.0 << "none"
                                              << "#e6edf3" << 0.0 << 50.0;
    // The frame replaces the bottom line, so a framed row expects "none" there.
    QTest::newRow("waiting: amber frame") << kPlain << "waiting" << 2.0 << "#d9960f"
                                          << "none" << 0.0 << 50.0;
    // Selecting a waiting line widens the frame from 2 to 4 and turns it blue. The left bar of a
    // modern selected line goes away, so the two marks are not shown together.
    QTest::newRow("waiting selected: thick blue frame") << kModern << "waiting selected" << 4.0 << "#1f62dc"
                                                        << "none" << 0.0 << 50.0;
    // A note adds 18 to the row: 50 becomes 68.
    QTest::newRow("a note makes the row taller") << kPlain << "note" << 0.0 << "none"
                                                 << "#e6edf3" << 0.0 << 68.0;
  }
  void lineBordersAndHeight() {
    QFETCH(OrvikStyle, style);
    QFETCH(QString, flags);
    const OrvikLineLook look = orvikLineLook(style, state(flags));
    QTEST(look.frameWidth, "frameWidth");
    QTEST(hex(look.frame), "frame");
    QTEST(hex(look.bottomLine), "bottomLine");
    QTEST(look.leftBar, "leftBar");
    QTEST(look.height, "height");
  }

  // An empty strike means that no line is drawn through the text. When it is set, its colour
  // follows the row: dark red on the light row and white on the selected blue one, where the text
  // gives up its voided grey for white as well.
  void voidedLinesAreStruckThrough() {
    QCOMPARE(orvikLineLook(kPlain, state("voided")).strike, std::optional(QColor(0x8E, 0x2A, 0x1F)));
    QCOMPARE(orvikLineLook(kPlain, state("voided selected")).strike, std::optional(QColor(Qt::white)));
    QCOMPARE(orvikLineLook(kPlain, state("voided selected")).text, QColor(Qt::white));
    QCOMPARE(orvikLineLook(kPlain, state("selected")).strike, std::nullopt);
  }

  void overLimitQuantity_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("pill");
    // A quantity within the limit takes the normal text colour at weight 500; each row over the
    // limit below expects 800.
    QTest::newRow("within the limit") << kPlain << ""
                                      << "#0f1b2e" << 500 << "none";
    QTest::newRow("over the limit is red and heavy") << kPlain << "over"
                                                     << "#8e2a1f" << 800 << "none";
    // On a dark selected row the digits must be white, so the red that marks the excess moves from
    // the digits to a pill behind them.
    QTest::newRow("inverted row without a stepper: white on a red pill") << kClassic << "over selected"
                                                                         << "#ffffff" << 800 << "#8e2a1f";
    // With a stepper the pill is left out, and the heavier weight is what still marks the excess
    // in the fields compared here.
    QTest::newRow("inverted row with a stepper: white, no pill") << kClassic << "over selected stepper"
                                                                 << "#ffffff" << 800 << "none";
    // The modern selected row is light, so red digits stay readable and no pill is needed.
    QTest::newRow("modern selected is not inverted") << kModern << "over selected"
                                                     << "#8e2a1f" << 800 << "none";
  }
  void overLimitQuantity() {
    QFETCH(OrvikStyle, style);
    QFETCH(QString, flags);
    const OrvikLineLook look = orvikLineLook(style, state(flags));
    QTEST(hex(look.quantity), "quantity");
    QTEST(look.quantityWeight, "weight");
    // quantityPill is optional and may only be read when set; an absent pill becomes the same
    // "none" that hex() gives for an invalid colour.
    QTEST(look.quantityPill ? hex(*look.quantityPill) : QStringLiteral("none"), "pill");
  }

  void givenColoursWin() {
    OrvikLineState cash = state("selected note");
    // Colours set on the state itself replace those the look would choose, even on a selected row,
    // where the text would otherwise be white.
    cash.colour = QColor(0xC0, 0x00, 0x00);
    cash.noteColour = QColor(0xFF, 0xC0, 0xC0);
    const OrvikLineLook look = orvikLineLook(kClassic, cash);
    QCOMPARE(look.text, QColor(0xC0, 0x00, 0x00));
    QCOMPARE(look.note, QColor(0xFF, 0xC0, 0xC0));
    // The total of a line with a note keeps the default note colour.
    QCOMPARE(look.total, QColor(0xA7, 0xF3, 0xC0));
  }

  // A note colour chosen for a dark selected row stays as given there, and is
  // darkened on the modern look's light selected row until it reads.
  void givenNoteColourStaysReadable_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QColor>("given");
    QTest::addColumn<bool>("kept");
    // On the blue row #1c4fb0 this amber has a contrast of about 5.4, well over the 3 needed to
    // keep it.
    QTest::newRow("light amber on the classic blue row") << kClassic << QColor(0xFF, 0xD8, 0x4D) << true;
    QTest::newRow("light amber on the plain blue row") << kPlain << QColor(0xFF, 0xD8, 0x4D) << true;
    // The same amber on the light row #f4f3f0 has a contrast of only about 1.2, so it must be
    // changed.
    QTest::newRow("light amber on the modern light row") << kModern << QColor(0xFF, 0xD8, 0x4D) << false;
    QTest::newRow("light red on the modern light row") << kModern << QColor(0xFF, 0x8A, 0x80) << false;
    // Dark red already reaches about 5.1 on the light row. This guards against darkening every
    // given colour on the modern look.
    QTest::newRow("dark red on the modern light row") << kModern << QColor(0xC6, 0x28, 0x28) << true;
  }
  void givenNoteColourStaysReadable() {
    QFETCH(OrvikStyle, style);
    QFETCH(QColor, given);
    QFETCH(bool, kept);
    OrvikLineState line = state("selected note");
    line.noteColour = given;
    const OrvikLineLook look = orvikLineLook(style, line);
    QCOMPARE(look.note == given, kept);
    // The two limits differ on purpose: a given colour is kept from a ratio of 3, but one that has
    // to be changed must then reach 4.5.
    QVERIFY2(contrastRatio(look.note, look.background) >= 3, qPrintable(hex(look.note)));
    if (!kept) {
      QVERIFY(contrastRatio(look.note, look.background) >= 4.5);
      // hslHueF() runs from 0 to 1 for a full circle, so 0.02 allows a shift of about 7 degrees.
      // Without this check plain black would pass as a readable note.
      QCOMPARE_LE(std::abs(look.note.hslHueF() - given.hslHueF()), 0.02);  // still the same hue
    }
  }

  void defaultNoteColoursAreKept() {
    // The look's own note colours all read on their rows as they are.
    for (const OrvikStyle& style : {kPlain, kClassic, kModern})
      for (const char* words : {"note", "selected note", "reduced note", "selected reduced note", "promoted note"}) {
        // Three looks with five states each make fifteen combinations, and a new default note
        // colour has to pass on each row background it can meet here.
        const OrvikLineLook look = orvikLineLook(style, state(QString::fromLatin1(words)));
        QCOMPARE_GE(contrastRatio(look.note, look.background), 3.0);
        // With no colour given, note and total agree. They part only when noteColour is set, as
        // givenColoursWin shows.
        QCOMPARE(look.note, look.total);
      }
  }

  void searchRowWords() {
    // The label size steps from 14 to 18 exactly at 680, so both sides of the limit are checked.
    QCOMPARE(orvikQuantityRowLabelSize(679), 14.0);
    QCOMPARE(orvikQuantityRowLabelSize(680), 18.0);
    QCOMPARE(orvikCustomerLabel(kClassic), QStringLiteral("Customer"));
    QCOMPARE(orvikCustomerLabel(kModern), QStringLiteral("CUSTOMER"));
    QCOMPARE(orvikBarcodeLabel(kClassic), QStringLiteral("Barcode / PLU"));
    QCOMPARE(orvikBarcodeLabel(kPlain), QStringLiteral("BARCODE / PLU"));
    // A quantity of one gives an empty text; the number with its multiplication sign starts at
    // two.
    QCOMPARE(orvikQuantityText(1), QString());
    QCOMPARE(orvikQuantityText(2), QStringLiteral("2 \u00D7"));
    // The parentheses round the list keep its commas from being read as extra macro arguments.
    QCOMPARE(orvikLineHeadings(kClassic), (QStringList{"Qty", "Name", "Price", "Total"}));
    QCOMPARE(orvikLineHeadings(kModern), (QStringList{"QTY", "NAME", "PRICE", "TOTAL"}));
  }

  void itemCountWords() {
    QCOMPARE(orvikItemCountText(0), QStringLiteral("0 items"));
    // The singular is for exactly one; zero takes the plural.
    QCOMPARE(orvikItemCountText(1), QStringLiteral("1 item"));
    QCOMPARE(orvikItemCountText(2), QStringLiteral("2 items"));
  }

  void totalsTexts_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("change");
    QTest::addColumn<std::optional<qint64>>("left");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("rightLabel");
    QTest::addColumn<QString>("rightText");
    QTest::addColumn<bool>("isChange");
    // An empty optional means nothing is left to pay. The rows that use it expect the change on
    // the right-hand side.
    const std::optional<qint64> paid;
    // Amounts are whole pence, so 1000 reads £10.00. The qint64 casts are needed because a bare
    // int would not match the column's type at run time.
    QTest::newRow("money owed") << kPlain << qint64(1000) << qint64(0) << std::optional<qint64>(600) << "£10.00"
                                << "LEFT TO PAY"
                                << "£6.00" << false;
    QTest::newRow("paid in full") << kModern << qint64(1000) << qint64(200) << paid << "£10.00"
                                  << "CHANGE"
                                  << "£2.00" << true;
    // A change of zero still shows CHANGE: the label depends on whether an amount left to pay is
    // present, not on the size of the change.
    QTest::newRow("zero change") << kPlain << qint64(0) << qint64(0) << paid << "£0.00"
                                 << "CHANGE"
                                 << "£0.00" << true;
    // Only the classic total loses its sign: 123456 becomes 1,234.56 with the thousands comma
    // kept, while the change beside it is still £8.00.
    QTest::newRow("classic total drops the pound sign only there")
        << kClassic << qint64(123456) << qint64(800) << paid << "1,234.56"
        << "CHANGE"
        << "£8.00" << true;
    QTest::newRow("classic left to pay keeps its sign")
        << kClassic << qint64(1200) << qint64(0) << std::optional<qint64>(700) << "12.00"
        << "LEFT TO PAY"
        << "£7.00" << false;
    // Dropping the pound sign must not take the minus with it.
    QTest::newRow("classic negative total") << kClassic << qint64(-500) << qint64(0) << paid << "-5.00"
                                            << "CHANGE"
                                            << "£0.00" << true;
  }
  void totalsTexts() {
    QFETCH(OrvikStyle, style);
    QFETCH(qint64, total);
    QFETCH(qint64, change);
    QFETCH(std::optional<qint64>, left);
    // The item count 3 and the 2000 pence tendered are the same for each row, which is why they
    // are checked against fixed texts below. The tendered amount keeps its pound sign on the
    // classic look too.
    const OrvikTotalsTexts texts = orvikTotalsTexts(style, total, change, 3, 2000, left);
    QCOMPARE(texts.totalLabel, QStringLiteral("TOTAL"));
    QTEST(texts.total, "totalText");
    QTEST(texts.rightLabel, "rightLabel");
    QTEST(texts.right, "rightText");
    QTEST(texts.change, "isChange");
    QCOMPARE(texts.items, QStringLiteral("3"));
    QCOMPARE(texts.tendered, QStringLiteral("£20.00"));
  }
};

// Colours and texts need no window system, so a core application is enough here. The moc include
// below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOrvikSaleLines)
#include "tst_orvik_sale_lines.moc"
