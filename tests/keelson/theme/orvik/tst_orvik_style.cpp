// The orvik looks' fixed attributes: which look a layout's look gives, the
// faces each look asks for and what stands in for missing ones, and the
// card, ground and field frame of each look.
#include <QTest>

#include "keelson/theme/orvik_style.h"
#include "keelson/theme/pos_fonts.h"

// Pins the fixed attributes of each orvik look as exact values, so a change to a shared default
// shows which look it touched. The first test goes from a layout's look to a style, and the others
// ask that style, or the free functions that take it, for faces, text styles, boxes, grounds and
// field frames. The face choice is tested on lists given by hand and does not depend on the fonts
// of the machine.
Q_DECLARE_METATYPE(std::optional<OrvikStyle>)

namespace {
const OrvikStyle kPlain{};
const OrvikStyle kClassic{true, false};
const OrvikStyle kModern{false, true};
}  // namespace

class TestOrvikStyle : public QObject {
  Q_OBJECT
 private slots:
  void layoutLookGivesTheStyle_data() {
    QTest::addColumn<LayoutLook>("look");
    QTest::addColumn<std::optional<OrvikStyle>>("style");
    // The standard look gives an empty optional, not a plain style, so callers must check for a
    // value before they use it.
    QTest::newRow("standard has none") << LayoutLook::standard << std::optional<OrvikStyle>();
    QTest::newRow("plain") << LayoutLook::orvik << std::optional(kPlain);
    QTest::newRow("classic") << LayoutLook::orvikClassic << std::optional(kClassic);
    QTest::newRow("modern") << LayoutLook::orvikModern << std::optional(kModern);
  }
  void layoutLookGivesTheStyle() {
    QFETCH(LayoutLook, look);
    QTEST(OrvikStyle::forLook(look), "style");
  }

  void nearestFaceStandsInForMissingWindowsFaces_data() {
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("face");
    const QStringList classicUi{"Tahoma", "Verdana", "Arial", "Instrument Sans"};
    const QStringList classicBig{"Arial Black", "Arial", "Instrument Sans"};
    const QStringList debian{"DejaVu Sans", "Liberation Sans", "Instrument Sans"};
    QTest::newRow("Tahoma when installed") << classicUi << QStringList{"Verdana", "Tahoma", "Arial"} << "Tahoma";
    QTest::newRow("next wanted face before any stand-in")
        << classicUi << QStringList{"Arial", "DejaVu Sans"} << "Arial";
    // The result has the spelling of the wanted list, "Arial Black", not that of the installed
    // one.
    QTest::newRow("case of the installed name does not matter")
        << classicBig << QStringList{"arial black"} << "Arial Black";
    QTest::newRow("DejaVu Sans stands in for Tahoma") << classicUi << debian << "DejaVu Sans";
    QTest::newRow("Liberation Sans stands in for Arial Black") << classicBig << debian << "Liberation Sans";
    QTest::newRow("no Windows face and no stand-in: the till's own face")
        << classicBig << QStringList{"Instrument Sans"} << "Instrument Sans";
    // An empty list of installed faces still gives a name, the last wanted one, so the result is
    // never blank in these rows.
    QTest::newRow("nothing installed: the last wanted face") << classicUi << QStringList{} << "Instrument Sans";
  }
  void nearestFaceStandsInForMissingWindowsFaces() {
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, installed);
    QTEST(nearestFace(wanted, installed), "face");
  }

  void textStylesOfEachLook() {
    // Only the classic look leaves the interface face.
    for (const OrvikStyle& style : {kPlain, kModern}) {
      const PosTextStyle ui = style.ui(20);
      QCOMPARE(ui.family, kInterfaceFamily);
      QCOMPARE(ui.weight, 700);
      QCOMPARE(ui.height, 1.1);
      QCOMPARE(ui.color, QColor(0x0F, 0x1B, 0x2E));
      const PosTextStyle big = style.big(80);
      QCOMPARE(big.family, kTabularFamily);
      QCOMPARE(big.weight, 700);
      QCOMPARE(big.height, 1.0);
      QVERIFY(big.tabularFigures);
    }
    // The classic look draws its big figures at 900 where the others use 700.
    QCOMPARE(kClassic.big(34).weight, 900);
    QVERIFY(kClassic.big(34).tabularFigures);
    // Without a colour the words take the colour around them.
    QCOMPARE(kClassic.ui(20, std::nullopt, 500).color, std::nullopt);
    // The third argument replaces the default weight of 700 without touching the missing colour.
    QCOMPARE(kClassic.ui(20, std::nullopt, 500).weight, 500);
  }

  void cardOfEachLook() {
    const OrvikBox classic = orvikCard(kClassic);
    QCOMPARE(classic.radius, 0.0);
    QCOMPARE(classic.borderWidth, 2.0);
    QCOMPARE(classic.border, QColor(0x7B, 0x93, 0xAD));
    QVERIFY(classic.shadows.isEmpty());

    const OrvikBox plain = orvikCard(kPlain);
    QCOMPARE(plain.radius, 16.0);
    QCOMPARE(plain.borderWidth, 0.0);
    // The shadow colour is written with alpha first: 0x1A is 26 of 255, about a tenth opaque.
    // fromRgba is needed to keep it, as the QColor constructor for a QRgb ignores alpha.
    QCOMPARE(plain.shadows, (QList<OrvikShadow>{{QColor::fromRgba(0x1A143C6E), QPointF(0, 6), 18}}));

    const OrvikBox modern = orvikCard(kModern);
    QCOMPARE(modern.radius, 14.0);
    QCOMPARE(modern.borderWidth, 1.0);
    QCOMPARE(modern.border, QColor(0xE4, 0xE4, 0xE1));
    // The looks differ in corners, border and shadow, but the fill is one white layer in all
    // three.
    for (const OrvikBox& card : {classic, plain, modern}) QCOMPARE(card.fills, QList<QColor>{Qt::white});
  }

  void groundOfEachLook() {
    const OrvikGradient classic = orvikSaleGround(kClassic);
    QCOMPARE(classic.colours.size(), 5);
    QCOMPARE(classic.colours.first(), QColor(0xA9, 0xD6, 0xF6));
    // Begin and end mirror each other about (0, 0), which gives a slightly slanted run from top to
    // bottom.
    QCOMPARE(classic.begin, QPointF(-0.3, -1));
    QCOMPARE(classic.end, QPointF(0.3, 1));
    const OrvikGradient plain = orvikSaleGround(kPlain);
    QCOMPARE(plain.colours,
             (QList<QColor>{QColor(0xD3, 0xEB, 0xFC), QColor(0xB4, 0xDB, 0xF7), QColor(0xA3, 0xD1, 0xF4)}));
    QCOMPARE(plain.begin, QPointF(-0.4, -1));
    // The modern ground is flat: two stops of one colour.
    QCOMPARE(orvikSaleGround(kModern).colours, (QList<QColor>{QColor(0xEC, 0xEA, 0xE6), QColor(0xEC, 0xEA, 0xE6)}));
  }

  void fieldFrameOfEachLook() {
    // The frame is filled by position, so reordering OrvikFieldFrame's members would change what
    // these numbers mean. Classic and plain differ only in the first value, 0 against 10.
    QCOMPARE(orvikFieldDecoration(kClassic),
             (OrvikFieldFrame{0, 1.5, QColor(0x9F, 0xB6, 0xCC), 2, QColor(0x1F, 0x62, 0xDC), Qt::white}));
    QCOMPARE(orvikFieldDecoration(kPlain),
             (OrvikFieldFrame{10, 1.5, QColor(0x9F, 0xB6, 0xCC), 2, QColor(0x1F, 0x62, 0xDC), Qt::white}));
    QCOMPARE(orvikFieldDecoration(kModern),
             (OrvikFieldFrame{10, 1, QColor(0xDE, 0xDB, 0xD6), 2, QColor(0x0F, 0x1B, 0x2E), Qt::white}));
  }
};

// Unlike the guiless main, this starts a GUI application, which Qt's font database needs before it
// can be asked for faces.
QTEST_MAIN(TestOrvikStyle)
#include "tst_orvik_style.moc"
