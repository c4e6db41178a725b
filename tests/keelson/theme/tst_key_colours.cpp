// Key colours: tints, custom and department colours, pay keys, the standard
// tint and icon of each action, and the hex and luminance conversions.
#include <QTest>

#include "keelson/theme/key_colours.h"
#include "keelson/theme/pos_color.h"

// Pins the colour rules of the till's keys as tables of exact values: what a tint gives, how a
// free colour becomes border, fill and ink, and which source wins when a key has several. Tints
// and custom colours are checked against literals first; the tests for tiles and layout items then
// use keyTintColors() and keyColoursFor() to build many of their expected values. The remaining
// tests cover action icons, hex text, luminance and tint names. The metatype lines let optional
// values serve as table columns.
Q_DECLARE_METATYPE(std::optional<KeyTint>)
Q_DECLARE_METATYPE(std::optional<QColor>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<TillAction>)

namespace QTest {
// Lets a failed QCOMPARE print border, fill and ink in that order. The text must come from qstrdup
// because Qt Test frees it with delete[]. The specialisation has to stand before the first
// comparison of KeyColours, or the general template would already be in use.
template <>
char* toString(const KeyColours& colours) {
  return qstrdup(qPrintable(colours.border.name(QColor::HexArgb) + ' ' + colours.fill.name(QColor::HexArgb) + ' ' +
                            colours.ink.name(QColor::HexArgb)));
}
}  // namespace QTest

namespace {
// Values are 0xAARRGGBB and keep their alpha through fromRgba, so the leading FF must be written;
// without it the colour would be fully transparent and fail to match.
KeyColours rgb(QRgb border, QRgb fill, QRgb ink) {
  return {QColor::fromRgba(border), QColor::fromRgba(fill), QColor::fromRgba(ink)};
}
// Sets the kind alone and leaves tint, action and tender at their defaults, which is what the rows
// about missing values rely on.
LayoutItem item(ItemKind kind) {
  LayoutItem result;
  result.kind = kind;
  return result;
}
}  // namespace

class TestKeyColours : public QObject {
  Q_OBJECT
 private slots:
  void tintsGiveTheirThreeColours_data() {
    QTest::addColumn<std::optional<KeyTint>>("tint");
    QTest::addColumn<KeyColours>("expected");
    // A missing tint and the neutral tint must give the same three colours, so callers need not
    // handle an empty optional first.
    QTest::newRow("no tint is neutral") << std::optional<KeyTint>() << rgb(0xFFE4E4E1, 0xFFFFFFFF, 0xFF0A0A0A);
    QTest::newRow("neutral") << std::optional(KeyTint::neutral) << rgb(0xFFE4E4E1, 0xFFFFFFFF, 0xFF0A0A0A);
    QTest::newRow("grey") << std::optional(KeyTint::grey) << rgb(0xFFCDD2D6, 0xFFE3E6E8, 0xFF2F373D);
    QTest::newRow("amber") << std::optional(KeyTint::amber) << rgb(0xFFEDCB96, 0xFFF8E0BC, 0xFF6E4300);
    QTest::newRow("yellow") << std::optional(KeyTint::yellow) << rgb(0xFFEEDC72, 0xFFFAEFA6, 0xFF4D4000);
    QTest::newRow("green") << std::optional(KeyTint::green) << rgb(0xFFB0D8BC, 0xFFCFE9D7, 0xFF14532D);
    QTest::newRow("red") << std::optional(KeyTint::red) << rgb(0xFFEBB7B0, 0xFFF6D3CF, 0xFF7A1F17);
    QTest::newRow("blue") << std::optional(KeyTint::blue) << rgb(0xFFB7CDEB, 0xFFD5E3F5, 0xFF1A4580);
    QTest::newRow("purple") << std::optional(KeyTint::purple) << rgb(0xFFCDBBEB, 0xFFE4D8F5, 0xFF4A2780);
    QTest::newRow("teal") << std::optional(KeyTint::teal) << rgb(0xFFA9DAD3, 0xFFCBEAE6, 0xFF0F5A54);
    QTest::newRow("pink") << std::optional(KeyTint::pink) << rgb(0xFFEBBAD1, 0xFFF6D6E5, 0xFF7A2450);
    // The solid tints are separate members of KeyTint, but they give exactly the colours of their
    // plain namesakes.
    QTest::newRow("green solid looks green")
        << std::optional(KeyTint::greenSolid) << rgb(0xFFB0D8BC, 0xFFCFE9D7, 0xFF14532D);
    QTest::newRow("amber solid looks amber")
        << std::optional(KeyTint::amberSolid) << rgb(0xFFEDCB96, 0xFFF8E0BC, 0xFF6E4300);
    // The ink tint is the one dark tint: border and fill are the same colour, and the writing is
    // white.
    QTest::newRow("ink") << std::optional(KeyTint::ink) << rgb(0xFF3A3A36, 0xFF3A3A36, 0xFFFFFFFF);
  }
  void tintsGiveTheirThreeColours() {
    QFETCH(std::optional<KeyTint>, tint);
    QFETCH(KeyColours, expected);
    QCOMPARE(keyTintColors(tint), expected);
  }

  void customColourDarkensBorderAndPicksReadableInk_data() {
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<KeyColours>("expected");
    // 0xFFE08A is light (luminance above 0.45): ink is each channel times 0.2.
    QTest::newRow("light yellow") << QRgb(0xFFFFE08A) << rgb(0xFFCCB36E, 0xFFFFE08A, 0xFF332D1C);
    QTest::newRow("card blue is dark") << QRgb(0xFF2A62B8) << rgb(0xFF224E93, 0xFF2A62B8, 0xFFFFFFFF);
    QTest::newRow("held red") << QRgb(0xFFD8291F) << rgb(0xFFAD2119, 0xFFD8291F, 0xFFFFFFFF);
    // White is light, so its ink is a dark grey, 255 times 0.2 = 51 or 33 in hex, and not black.
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << rgb(0xFFCCCCCC, 0xFFFFFFFF, 0xFF333333);
    // Black cannot get any darker, so border and fill are the same and only the white ink stands
    // out.
    QTest::newRow("black") << QRgb(0xFF000000) << rgb(0xFF000000, 0xFF000000, 0xFFFFFFFF);
  }
  void customColourDarkensBorderAndPicksReadableInk() {
    QFETCH(QRgb, colour);
    QFETCH(KeyColours, expected);
    QCOMPARE(keyColoursFor(QColor::fromRgba(colour)), expected);
  }

  // The held key has no colours of its own making: it must equal the custom key for this red,
  // whose literal values are in the "held red" row above.
  void heldKeyIsTheRedCustomKey() { QCOMPARE(heldKeyColours(), keyColoursFor(QColor::fromRgba(0xFFD8291F))); }

  void productTileTakesTheFirstColourPresent_data() {
    QTest::addColumn<std::optional<KeyTint>>("fallback");
    QTest::addColumn<std::optional<QColor>>("department");
    QTest::addColumn<std::optional<KeyTint>>("tile");
    QTest::addColumn<std::optional<KeyTint>>("product");
    QTest::addColumn<KeyColours>("expected");
    const std::optional<QColor> dept = QColor::fromRgba(0xFF2A62B8);
    const std::optional<KeyTint> none;
    // All four sources are set here, and each later row takes the winner away, so the rows
    // together prove the order tile, product, department, fallback.
    QTest::newRow("tile tint wins") << std::optional(KeyTint::red) << dept << std::optional(KeyTint::teal)
                                    << std::optional(KeyTint::pink) << keyTintColors(KeyTint::teal);
    QTest::newRow("then the product's") << std::optional(KeyTint::red) << dept << none << std::optional(KeyTint::pink)
                                        << keyTintColors(KeyTint::pink);
    // A department brings a free colour instead of a tint, so it goes through keyColoursFor and
    // gets a computed border and ink.
    QTest::newRow("then the department's")
        << std::optional(KeyTint::red) << dept << none << none << keyColoursFor(*dept);
    QTest::newRow("then the fallback") << std::optional(KeyTint::red) << std::optional<QColor>() << none << none
                                       << keyTintColors(KeyTint::red);
    QTest::newRow("nothing is neutral") << none << std::optional<QColor>() << none << none
                                        << keyTintColors(KeyTint::neutral);
  }
  void productTileTakesTheFirstColourPresent() {
    QFETCH(std::optional<KeyTint>, fallback);
    QFETCH(std::optional<QColor>, department);
    QFETCH(std::optional<KeyTint>, tile);
    QFETCH(std::optional<KeyTint>, product);
    QFETCH(KeyColours, expected);
    // The arguments are not in order of priority: fallback and department come first, though tile
    // and product win over them. Three of the four are optional tints, so a mix-up would compile.
    QCOMPARE(productKeyColours(fallback, department, tile, product), expected);
  }

  void layoutItemsTakeTheirKindsColours_data() {
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<KeyColours>("expected");
    LayoutItem voidLine = item(ItemKind::action);
    voidLine.action = TillAction::voidLine;
    // The item has no tint of its own, so red comes from the standard tint of voidLine.
    QTest::newRow("action without tint takes its standard tint") << voidLine << keyTintColors(KeyTint::red);
    LayoutItem tealVoid = voidLine;
    tealVoid.tint = KeyTint::teal;
    QTest::newRow("own tint wins over the action's") << tealVoid << keyTintColors(KeyTint::teal);
    // An action item with no action falls to grey, not to the neutral used for other items without
    // a tint.
    QTest::newRow("action item without action is grey") << item(ItemKind::action) << keyTintColors(KeyTint::grey);
    // The cash border 17643A is not 0.8 times the fill, which would be 186237. Pay keys have
    // colours of their own and cannot be replaced by keyColoursFor.
    QTest::newRow("tender without tender is cash") << item(ItemKind::tender) << rgb(0xFF17643A, 0xFF1E7B45, 0xFFFFFFFF);
    LayoutItem card = item(ItemKind::tender);
    card.tender = TenderKind::card;
    // The pink is set to prove that it is ignored; the row below still expects the card blue.
    card.tint = KeyTint::pink;  // a pay key is always drawn by its tender
    QTest::newRow("card key") << card << rgb(0xFF214F96, 0xFF2A62B8, 0xFFFFFFFF);
    LayoutItem voucher = item(ItemKind::tender);
    voucher.tender = TenderKind::voucher;
    QTest::newRow("voucher key is neutral") << voucher << keyTintColors(KeyTint::neutral);
    QTest::newRow("cash note is green") << item(ItemKind::cashNote) << keyTintColors(KeyTint::green);
    QTest::newRow("other items are neutral") << item(ItemKind::clock) << keyTintColors(KeyTint::neutral);
  }
  void layoutItemsTakeTheirKindsColours() {
    QFETCH(LayoutItem, item);
    QFETCH(KeyColours, expected);
    QCOMPARE(buttonColours(item), expected);
  }

  void actionsHaveTheirStandardTintAndIcon_data() {
    QTest::addColumn<std::optional<TillAction>>("action");
    QTest::addColumn<KeyTint>("tint");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("outlined");
    QTest::newRow("no sale") << std::optional(TillAction::noSale) << KeyTint::grey << "point_of_sale" << true;
    QTest::newRow("refund") << std::optional(TillAction::refund) << KeyTint::red << "currency_exchange" << true;
    QTest::newRow("park") << std::optional(TillAction::park) << KeyTint::amber << "pause_circle_outline" << false;
    QTest::newRow("wastage") << std::optional(TillAction::wastage) << KeyTint::pink << "delete_outline" << false;
    QTest::newRow("z read") << std::optional(TillAction::zRead) << KeyTint::grey << "lock_clock" << true;
    QTest::newRow("menu") << std::optional(TillAction::menu) << KeyTint::ink << "menu" << false;
    QTest::newRow("line down") << std::optional(TillAction::lineDown) << KeyTint::yellow << "arrow_downward" << false;
    QTest::newRow("discount") << std::optional(TillAction::lineDiscount) << KeyTint::purple << "percent" << false;
    QTest::newRow("exit") << std::optional(TillAction::exit) << KeyTint::red << "cancel" << false;
    // Without an action there is still a tint, grey, but no icon. The empty text in the icon
    // column stands for that missing icon.
    QTest::newRow("no action") << std::optional<TillAction>() << KeyTint::grey << "" << false;
  }
  void actionsHaveTheirStandardTintAndIcon() {
    QFETCH(std::optional<TillAction>, action);
    QFETCH(KeyTint, tint);
    QFETCH(QString, icon);
    QFETCH(bool, outlined);
    // Tints are compared by their names, so that a failure prints words and not bare enum numbers.
    QCOMPARE(toText(standardActionTint(action)), toText(tint));
    const std::optional<ActionIcon> found = tillActionIcon(action);
    // This check comes first because the one below is skipped when no icon is found; alone, that
    // would let a missing icon pass.
    QCOMPARE(found.has_value(), !icon.isEmpty());
    if (found) QCOMPARE(*found, (ActionIcon{icon, outlined}));
  }

  void hexTextReadsOnlyHashAndSixDigits_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<QColor>>("expected");
    const std::optional<QColor> none;
    // Spaces round the text are trimmed and either case of digit is read; the result is opaque.
    QTest::newRow("mixed case, spaces around")
        << std::optional<QString>(" #1a2B3c ") << std::optional(QColor::fromRgba(0xFF1A2B3C));
    QTest::newRow("five digits") << std::optional<QString>("#1A2B3") << none;
    QTest::newRow("no hash") << std::optional<QString>("1A2B3C") << none;
    // Eight digits are refused outright, so an alpha value cannot come in through the text.
    QTest::newRow("eight digits") << std::optional<QString>("#1A2B3C4D") << none;
    QTest::newRow("not hex") << std::optional<QString>("#GGGGGG") << none;
    // Trimming stops at the ends: a space after the hash makes the text invalid.
    QTest::newRow("space inside") << std::optional<QString>("# 1A2B3C") << none;
    QTest::newRow("empty") << std::optional<QString>("") << none;
    QTest::newRow("no text") << std::optional<QString>() << none;
  }
  void hexTextReadsOnlyHashAndSixDigits() {
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<QColor>, expected);
    QCOMPARE(colourFromHex(text), expected);
  }

  void colourWritesAsUpperCaseHex_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("expected");
    QTest::newRow("opaque") << QColor::fromRgba(0xFF1A2B3C) << "#1A2B3C";
    // Half transparent and opaque give the same text, so alpha is lost when a colour is written.
    QTest::newRow("alpha ignored") << QColor::fromRgba(0x801A2B3C) << "#1A2B3C";
    // Half of 255 is 127.5, which goes up to 128 and is written as 80.
    QTest::newRow("fractions round half away") << QColor::fromRgbF(0.5f, 1.0f, 0.0f) << "#80FF00";
    QTest::newRow("black") << QColor(Qt::black) << "#000000";
  }
  void colourWritesAsUpperCaseHex() {
    QFETCH(QColor, colour);
    QFETCH(QString, expected);
    QCOMPARE(colourHex(colour), expected);
    // The written text must read back as the same colour. rgb() leaves alpha out on both sides, so
    // the half transparent row passes too.
    QCOMPARE(colourFromHex(colourHex(colour))->rgb(), colour.rgb());
  }

  void wordsOnABackgroundFollowItsLuminance_data() {
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<double>("luminance");
    QTest::addColumn<QRgb>("words");
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 1.0 << PosColor::ink.value;
    QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << QRgb(0xFFFFFFFF);
    QTest::newRow("cash green") << QRgb(0xFF1E7B45) << 0.1487 << QRgb(0xFFFFFFFF);
    QTest::newRow("caution yellow") << QRgb(0xFFFFE08A) << 0.7641 << PosColor::ink.value;
    // This row and the next sit on either side of the 0.45 limit: one step of grey, from B2 to B3,
    // moves the luminance from 0.4452 to 0.4508 and turns the words from white to ink.
    QTest::newRow("mid grey stays white") << QRgb(0xFFB2B2B2) << 0.4452 << QRgb(0xFFFFFFFF);
    QTest::newRow("just lighter takes ink") << QRgb(0xFFB3B3B3) << 0.4508 << PosColor::ink.value;
  }
  void wordsOnABackgroundFollowItsLuminance() {
    QFETCH(QRgb, background);
    QFETCH(double, luminance);
    QFETCH(QRgb, words);
    // The expected luminances are rounded to four places, so a tolerance of 0.0005 is enough. It
    // is also far smaller than the gap of 0.0056 between the two greys at the limit.
    QVERIFY2(qAbs(relativeLuminance(QColor::fromRgba(background)) - luminance) < 5e-4,
             qPrintable(QString::number(relativeLuminance(QColor::fromRgba(background)))));
    // rgba() compares alpha as well, so the words must be fully opaque.
    QCOMPARE(textOn(QColor::fromRgba(background)).rgba(), words);
  }

  void tintNamesReadOnlyExactMembers() {
    QVERIFY(keyTintFromText(QStringLiteral("greenSolid")) == KeyTint::greenSolid);
    // Names are case-sensitive: "Green" gives nothing although "green" is a tint.
    QVERIFY(!keyTintFromText(QStringLiteral("Green")));
    // Button colours read one name differently: "grey" means neutral here, while keyTintFromText
    // gives the grey tint for it, as the loop below requires.
    QVERIFY(keyTintFromButtonColour(QStringLiteral("grey")) == KeyTint::neutral);
    QVERIFY(keyTintFromButtonColour(QStringLiteral("teal")) == KeyTint::teal);
    // The loop relies on ink being the last member and on values without gaps. A tint added after
    // ink would not be checked, so new ones belong before it.
    for (int i = 0; i <= static_cast<int>(KeyTint::ink); ++i) {
      const auto tint = static_cast<KeyTint>(i);
      QVERIFY(keyTintFromText(toText(tint)) == tint);
    }
  }
};

// QColor works without a GUI application, so these tests also run where there is no display.
QTEST_GUILESS_MAIN(TestKeyColours)
#include "tst_key_colours.moc"
