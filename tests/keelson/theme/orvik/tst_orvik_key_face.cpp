// Orvik key faces: the body and ink of every kind in each look, explicit
// colours, the faded olive ink, the classic word shadow, and the colours and
// kind a product key takes from its tints and department.
#include <QTest>

#include "keelson/theme/orvik_key_face.h"

// The data tables hold these optionals in columns, which QTest keeps as QVariant values, so each
// type is declared to Qt's metatype system.
Q_DECLARE_METATYPE(std::optional<KeyColours>)
Q_DECLARE_METATYPE(std::optional<KeyTint>)
Q_DECLARE_METATYPE(std::optional<QColor>)

namespace {
// Three looks from two flags: the first flag is classic, the second modern, and the defaults give
// plain.
const OrvikStyle kPlain{};
const OrvikStyle kClassic{true, false};
const OrvikStyle kModern{false, true};

// Opaque colours print as #rrggbb and others as #aarrggbb, so a changed alpha shows up in a
// comparison instead of being dropped. The faded olive ink #613a3300, for example, is #3a3300 with
// alpha 0x61, about 38 %.
QString hex(const QColor& colour) { return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb); }

QStringList hexes(const QList<QColor>& colours) {
  QStringList names;
  for (const QColor& colour : colours) names.append(hex(colour));
  return names;
}

KeyColours tint(KeyTint which) { return keyTintColors(which); }

// The members are border, fill and ink in that order. The three differ from one another, so a face
// that mixes up border and fill fails.
const KeyColours kCustom{QColor(0x20, 0x40, 0x80), QColor(0xC0, 0x40, 0x20), QColor(0xFF, 0xFF, 0xFF)};
// The stops of the four-colour classic faces, one per fill. The middle two are only 0.04 apart,
// which makes the sharp break across the middle of the key.
const QList<double> kGloss{0, 0.48, 0.52, 1};

// Sets only the id and the tint; the rest of the item keeps its defaults. Pass std::nullopt for a
// key without a tint of its own.
LayoutItem productItem(const QString& id, std::optional<KeyTint> own) {
  LayoutItem item;
  item.id = id;
  item.tint = own;
  return item;
}
}  // namespace

// The large table covers body, ink and edge for each look, and a separate test pins radius and
// shadows, which the table leaves out or only notes as present. The last test checks the step
// before painting: which colours and kind a product key hands on. No state is shared between the
// tests, so they can run in any order.
class TestOrvikKeyFace : public QObject {
  Q_OBJECT
 private slots:
  // Each row names look, kind, explicit colours and the lit flag, then the expected face. Fills
  // and stops must have the same length, because each stop places one fill. A cell must have
  // exactly its column's type, so edges are written 1.0 and not 1; string literals are stored as
  // QString.
  void faceOfEachKindInEachLook_data() {
    QTest::addColumn<OrvikStyle>("style");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<KeyColours>>("colours");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("border");
    QTest::addColumn<QStringList>("fills");
    QTest::addColumn<QList<double>>("stops");
    QTest::addColumn<QString>("ink");
    QTest::addColumn<double>("edge");
    QTest::addColumn<bool>("wordsShadowed");

    // A typed empty optional: a bare std::nullopt has another type than the column and would be
    // refused.
    const std::optional<KeyColours> none;
    const QString white = QStringLiteral("#ffffff");
    // Classic: glossy faces with the plain look's inks and a heavy edge on coloured keys.
    QTest::newRow("classic top") << kClassic << "top" << none << true << "#9a9ea4"
                                 << QStringList{"#fbfbfb", "#ececec", "#d6d6d6"} << QList<double>{0, 0.55, 1}
                                 << "#1b2a4e" << 1.0 << false;
    // White words on a coloured classic key get a shadow; the dark inks of yellow, olive and
    // stripe go without.
    QTest::newRow("classic note is blue")
        << kClassic << "note" << none << true << "#0a3488" << QStringList{"#5d9cf5", "#2a6ee6", "#0b49c6", "#0a3fae"}
        << kGloss << white << 2.0 << true;
    QTest::newRow("classic cash is red") << kClassic << "cash" << none << true << "#8a0f0a"
                                         << QStringList{"#f2645a", "#e0322a", "#c41a12", "#a8140e"} << kGloss << white
                                         << 2.0 << true;
    QTest::newRow("classic card is green")
        << kClassic << "card" << none << true << "#16701a" << QStringList{"#6fd060", "#3fb33a", "#239a20", "#1c851a"}
        << kGloss << white << 2.0 << true;
    QTest::newRow("classic voucher is green")
        << kClassic << "voucher" << none << true << "#16701a" << QStringList{"#6fd060", "#3fb33a", "#239a20", "#1c851a"}
        << kGloss << white << 2.0 << true;
    QTest::newRow("classic orange") << kClassic << "orange" << none << true << "#9a4503"
                                    << QStringList{"#ffa54d", "#f08414", "#d96a06", "#c25c04"} << kGloss << white << 2.0
                                    << true;
    QTest::newRow("classic yellow has no word shadow")
        << kClassic << "yellow" << none << true << "#b5b31a" << QStringList{"#f2f04a", "#e1df2a"} << QList<double>{0, 1}
        << "#3e3800" << 2.0 << false;
    QTest::newRow("classic dept") << kClassic << "dept" << none << true << "#aab6bf"
                                  << QStringList{"#f3f6f8", "#e3e9ed"} << QList<double>{0, 1} << "#16202e" << 1.0
                                  << false;
    QTest::newRow("classic stripe") << kClassic << "stripe" << none << true << "#3f9a2c"
                                    << QStringList{"#63c64a", "#53b83c"} << QList<double>{0, 1} << "#163a0c" << 2.0
                                    << false;
    QTest::newRow("classic olive lit") << kClassic << "olive" << none << true << "#8a7a10"
                                       << QStringList{"#e2d454", "#cfbf30", "#bba81c", "#a99616"} << kGloss << "#3a3300"
                                       << 2.0 << false;
    // Body and edge are the same as in the lit row; being unlit changes only the ink's alpha.
    QTest::newRow("classic olive unlit fades its ink")
        << kClassic << "olive" << none << false << "#8a7a10" << QStringList{"#e2d454", "#cfbf30", "#bba81c", "#a99616"}
        << kGloss << "#613a3300" << 2.0 << false;
    // The face is worked out from kCustom. The border is a quarter darker (0x20 to 0x18, 0x80 to
    // 0x60); the fills run from 45 % towards white (0xC0 to 0xDC), through the fill itself, to 8 %
    // darker (0xC0 to 0xB1), which is used for the last two stops.
    QTest::newRow("classic explicit colours: glossy, thin edge, no word shadow")
        << kClassic << "red" << std::optional(kCustom) << true << "#183060"
        << QStringList{"#dc9684", "#c04020", "#b13b1d", "#b13b1d"} << kGloss << white << 1.0 << false;
    // Fading belongs to olive's built-in ink. Explicit colours bring their own ink, so the lit
    // flag changes nothing here.
    QTest::newRow("classic explicit olive keeps its ink unlit")
        << kClassic << "olive" << std::optional(kCustom) << false << "#183060"
        << QStringList{"#dc9684", "#c04020", "#b13b1d", "#b13b1d"} << kGloss << white << 1.0 << false;

    // Plain: two-stop faces, edges only on light and explicit keys.
    QTest::newRow("plain top") << kPlain << "top" << none << true << "#cbd9e6" << QStringList{white, white}
                               << QList<double>{0, 1} << "#1b2a4e" << 1.0 << false;
    // The border colour is still given although the edge is 0 wide, because the key's solid base
    // takes its colour from it.
    QTest::newRow("plain note is blue") << kPlain << "note" << none << true << "#1548ad"
                                        << QStringList{"#3d86f7", "#1f62dc"} << QList<double>{0, 1} << white << 0.0
                                        << false;
    QTest::newRow("plain card is green") << kPlain << "card" << none << true << "#177a35"
                                         << QStringList{"#3cc463", "#1f9c45"} << QList<double>{0, 1} << white << 0.0
                                         << false;
    QTest::newRow("plain red") << kPlain << "red" << none << true << "#a51b14" << QStringList{"#f2564b", "#d8291f"}
                               << QList<double>{0, 1} << white << 0.0 << false;
    QTest::newRow("plain dept") << kPlain << "dept" << none << true << "#cfdbe6" << QStringList{"#fbfdff", "#f1f5f9"}
                                << QList<double>{0, 1} << "#16202e" << 1.0 << false;
    QTest::newRow("plain yellow") << kPlain << "yellow" << none << true << "#b5a91a"
                                  << QStringList{"#f5ea4c", "#e6d92c"} << QList<double>{0, 1} << "#3e3800" << 0.0
                                  << false;
    QTest::newRow("plain orange") << kPlain << "orange" << none << true << "#b45309"
                                  << QStringList{"#fb9a3c", "#e8760c"} << QList<double>{0, 1} << white << 0.0 << false;
    QTest::newRow("plain olive unlit") << kPlain << "olive" << none << false << "#a9961a"
                                       << QStringList{"#ecd94f", "#d6c026"} << QList<double>{0, 1} << "#613a3300" << 0.0
                                       << false;
    // Each channel moves 30 % of the way to 255: 0xC0 is 192, and 192 + 0.3 * 63 is about 211, or
    // 0xD3. Unlike classic, the border is used as given.
    QTest::newRow("plain explicit colours run from 30 % lighter to the fill")
        << kPlain << "blue" << std::optional(kCustom) << true << "#204080" << QStringList{"#d37963", "#c04020"}
        << QList<double>{0, 1} << white << 1.0 << false;

    // Modern: flat faces, always a thin edge; the pay and note kinds have faces of their own.
    const KeyColours green = tint(KeyTint::green);
    // The tinted modern rows take their expected colours from the tint palette, so they follow a
    // palette change. Cash and card have literal colours and don't. Olive uses amber, since no
    // olive tint is involved.
    const KeyColours amber = tint(KeyTint::amber);
    QTest::newRow("modern top") << kModern << "top" << none << true << "#d9d6ce" << QStringList{white}
                                << QList<double>{0} << "#0f1b2e" << 1.0 << false;
    QTest::newRow("modern voucher") << kModern << "voucher" << none << true << "#d9d6ce" << QStringList{white}
                                    << QList<double>{0} << "#0f1b2e" << 1.0 << false;
    QTest::newRow("modern dept") << kModern << "dept" << none << true << "#e3e0d8" << QStringList{white}
                                 << QList<double>{0} << "#0f1b2e" << 1.0 << false;
    QTest::newRow("modern note wears the green tint")
        << kModern << "note" << none << true << hex(green.border) << QStringList{hex(green.fill)} << QList<double>{0}
        << hex(green.ink) << 1.0 << false;
    QTest::newRow("modern red wears the red tint")
        << kModern << "red" << none << true << hex(tint(KeyTint::red).border)
        << QStringList{hex(tint(KeyTint::red).fill)} << QList<double>{0} << hex(tint(KeyTint::red).ink) << 1.0 << false;
    QTest::newRow("modern yellow wears the yellow tint")
        << kModern << "yellow" << none << true << hex(tint(KeyTint::yellow).border)
        << QStringList{hex(tint(KeyTint::yellow).fill)} << QList<double>{0} << hex(tint(KeyTint::yellow).ink) << 1.0
        << false;
    QTest::newRow("modern olive unlit keeps the amber ink")
        << kModern << "olive" << none << false << hex(amber.border) << QStringList{hex(amber.fill)} << QList<double>{0}
        << hex(amber.ink) << 1.0 << false;
    QTest::newRow("modern cash") << kModern << "cash" << none << true << "#17643a" << QStringList{"#1e7b45"}
                                 << QList<double>{0} << white << 1.0 << false;
    QTest::newRow("modern card") << kModern << "card" << none << true << "#214f96" << QStringList{"#2a62b8"}
                                 << QList<double>{0} << white << 1.0 << false;
    // The kind's name misleads here: a modern green key shares the blue face of card, while the
    // green face belongs to cash.
    QTest::newRow("modern green is the card blue")
        << kModern << "green" << none << true << "#214f96" << QStringList{"#2a62b8"} << QList<double>{0} << white << 1.0
        << false;
    QTest::newRow("modern explicit colours are flat")
        << kModern << "dept" << std::optional(kCustom) << true << "#204080" << QStringList{"#c04020"}
        << QList<double>{0} << white << 1.0 << false;
  }
  void faceOfEachKindInEachLook() {
    QFETCH(OrvikStyle, style);
    QFETCH(QString, kind);
    QFETCH(std::optional<KeyColours>, colours);
    QFETCH(bool, lit);
    // The kind is read from an optional without a check, so a data row may only use one of the
    // names listed in kindNamesRoundTrip.
    const OrvikKeyFace face = orvikKeyFace(style, *orvikKeyKindNamed(kind), colours, lit);
    QTEST(hex(face.body.border), "border");
    QTEST(hexes(face.body.fills), "fills");
    QTEST(face.body.stops, "stops");
    QTEST(hex(face.ink), "ink");
    QTEST(face.body.borderWidth, "edge");
    // Only the presence of the word shadow is checked here; its colour and offset are pinned for
    // classic in the next test.
    QTEST(face.textShadow.has_value(), "wordsShadowed");
  }

  // Red stands for all kinds here. It has a word shadow in classic and a border of its own in
  // plain, so both kinds of shadow can be checked with it.
  void eachLookHasItsCornersAndShadows() {
    const OrvikKeyFace classic = orvikKeyFace(kClassic, OrvikKeyKind::red, std::nullopt, true);
    QCOMPARE(classic.body.radius, 4.0);
    // QColor::fromRgba is needed because constructing a QColor from the number alone ignores its
    // alpha. Here 0x59 is 89 of 255, about 35 % black. The outer parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    QCOMPARE(classic.body.shadows, (QList<OrvikShadow>{{QColor::fromRgba(0x59000000), QPointF(2, 2), 3}}));
    QCOMPARE(classic.textShadow, (OrvikShadow{QColor::fromRgba(0x99000028), QPointF(2, 2), 2}));

    // The plain key stands on a solid base in its own edge colour.
    const OrvikKeyFace plain = orvikKeyFace(kPlain, OrvikKeyKind::red, std::nullopt, true);
    QCOMPARE(plain.body.radius, 14.0);
    // The first shadow repeats the border #a51b14 of the plain red row above, so the two values
    // must change together. The list's order is compared as well: base first, then the soft
    // shadow.
    QCOMPARE(plain.body.shadows, (QList<OrvikShadow>{{QColor(0xA5, 0x1B, 0x14), QPointF(0, 4), 0},
                                                     {QColor::fromRgba(0x1F143C6E), QPointF(0, 8), 14}}));

    const OrvikKeyFace modern = orvikKeyFace(kModern, OrvikKeyKind::red, std::nullopt, true);
    QCOMPARE(modern.body.radius, 12.0);
    QVERIFY(modern.body.shadows.isEmpty());
  }

  // Two spellings are in use: the bare name, read by orvikKeyKindNamed, and the form with the
  // "OrvikKeyKind." prefix, written by toString and read by orvikKeyKindFromString. A new kind
  // should be added to this list.
  void kindNamesRoundTrip() {
    for (const char* name : {"top", "blue", "red", "green", "olive", "dept", "stripe", "yellow", "orange", "note",
                             "cash", "card", "voucher"}) {
      const auto kind = orvikKeyKindNamed(QString::fromLatin1(name));
      // This must pass before the optional is read below; on failure the message is the name that
      // wasn't found.
      QVERIFY2(kind, name);
      QCOMPARE(toString(*kind), QStringLiteral("OrvikKeyKind.") + QString::fromLatin1(name));
      QCOMPARE(orvikKeyKindFromString(toString(*kind)), kind);
    }
    // The readers don't stand in for each other: without its prefix a valid kind is refused, and
    // an unknown name gives an empty optional, not a default kind.
    QCOMPARE(orvikKeyKindFromString(QStringLiteral("top")), std::nullopt);
    QCOMPARE(orvikKeyKindNamed(QStringLiteral("purple")), std::nullopt);
  }

  // The sources rank from the button tint, through the key's own tint and the department colour,
  // down to the arrangement's default for that id. Green, green solid and yellow become kinds with
  // faces of their own and pass no colours; purple and teal become explicit colours on a dept key.
  void productLookTakesTheFirstColourSource_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<std::optional<KeyTint>>("ownTint");
    QTest::addColumn<std::optional<QColor>>("department");
    QTest::addColumn<std::optional<KeyTint>>("buttonTint");
    QTest::addColumn<std::optional<KeyColours>>("colours");
    QTest::addColumn<QString>("kind");

    const std::optional<KeyTint> noTint;
    const std::optional<QColor> noColour;
    const std::optional<KeyColours> noColours;
    const QColor dairy(0x2A, 0x62, 0xB8);
    QTest::newRow("arrangement default green")
        << "product-1" << std::optional(KeyTint::green) << noColour << noTint << noColours << "stripe";
    QTest::newRow("arrangement default yellow") << "product-2" << noTint << noColour << noTint << noColours << "yellow";
    // Green is what the arrangement gives product-1 anyway, so it doesn't count as the key's own
    // choice and the department wins. Purple on the same key, in the next row, does count.
    QTest::newRow("department colour beats the default")
        << "product-1" << std::optional(KeyTint::green) << std::optional(dairy) << noTint
        << std::optional(keyColoursFor(dairy)) << "dept";
    QTest::newRow("own purple tint") << "product-1" << std::optional(KeyTint::purple) << std::optional(dairy) << noTint
                                     << std::optional(keyTintColors(KeyTint::purple)) << "dept";
    QTest::newRow("own yellow tint") << "product-1" << std::optional(KeyTint::yellow) << std::optional(dairy) << noTint
                                     << noColours << "yellow";
    // Neutral is a choice, not a missing tint: it stops the search and leaves a plain dept key,
    // without the department's colour.
    QTest::newRow("neutral button tint beats the department")
        << "product-1" << std::optional(KeyTint::green) << std::optional(dairy) << std::optional(KeyTint::neutral)
        << noColours << "dept";
    QTest::newRow("button tint green solid is a stripe")
        << "product-7" << noTint << std::optional(dairy) << std::optional(KeyTint::greenSolid) << noColours << "stripe";
    QTest::newRow("button tint teal") << "product-7" << noTint << noColour << std::optional(KeyTint::teal)
                                      << std::optional(keyTintColors(KeyTint::teal)) << "dept";
    // With no source left the result is still usable: no colours and the dept kind, whose built-in
    // face is then used.
    QTest::newRow("a place outside the arrangement with nothing is a plain dept key")
        << "product-7" << noTint << noColour << noTint << noColours << "dept";
  }
  void productLookTakesTheFirstColourSource() {
    QFETCH(QString, id);
    QFETCH(std::optional<KeyTint>, ownTint);
    QFETCH(std::optional<QColor>, department);
    QFETCH(std::optional<KeyTint>, buttonTint);
    const auto [colours, kind] = orvikProductLook(productItem(id, ownTint), department, buttonTint);
    QTEST(colours, "colours");
    QTEST(orvikKeyKindName(kind), "kind");
  }
};

// These tests handle colours as plain values and open no window, so a core application without a
// display is enough.
QTEST_GUILESS_MAIN(TestOrvikKeyFace)
#include "tst_orvik_key_face.moc"
