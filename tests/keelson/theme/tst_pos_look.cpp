// The palette, the type scale and the bundled faces: the values the whole till
// is drawn with.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

#include "keelson/theme/pos_color.h"
#include "keelson/theme/pos_fonts.h"
#include "keelson/theme/pos_text.h"
#include "keelson/theme/pos_theme.h"

// Checks the fixed values the till is drawn with: colours by token and palette, text styles,
// registered font faces, and the theme built from them. initTestCase registers the bundled fonts
// first, and QTest skips the rest if that fails, because later checks look families up by name.
// The theme test installs a theme for the whole application and puts the standard one back at its
// end. The last test sizes wrapped names with a made-up measure, so its numbers depend on no real
// font.
class TestPosLook : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { QVERIFY(useBundledFonts()); }

  void tokensGiveTheirValueInEachPalette_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("palette");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("ink dark") << "ink"
                              << "dark" << QRgb(0xFFF2F1EE);
    QTest::newRow("ink light") << "ink"
                               << "light" << QRgb(0xFF0A0A0A);
    QTest::newRow("canvas light") << "canvas"
                                  << "light" << QRgb(0xFFECEAE6);
    QTest::newRow("white dark") << "white"
                                << "dark" << QRgb(0xFFFFFFFF);
    QTest::newRow("white light") << "white"
                                 << "light" << QRgb(0xFFFFFFFF);
    QTest::newRow("pink ink dark") << "pinkInk"
                                   << "dark" << QRgb(0xFFEFAFCD);
    QTest::newRow("card fill dark") << "cardFill"
                                    << "dark" << QRgb(0xFF3A72C8);
    QTest::newRow("info dark") << "info"
                               << "dark" << QRgb(0xFF9DB8FF);
  }
  void tokensGiveTheirValueInEachPalette() {
    QFETCH(QString, token);
    QFETCH(QString, palette);
    QFETCH(QRgb, expected);
    PosColorTokens tokens;
    QCOMPARE(tokens.of(token, palette).rgba(), expected);
  }

  void tokensDrawnDirectlyAreAlwaysLight() {
    PosColorTokens tokens;
    // The loop below compares the directly drawn colours with the light values, which can hold
    // just while this palette is light.
    QVERIFY(PosColor::palette() == PosPalette::light);
    // The loop would pass on an empty table, so the count proves that it ran. It has to change
    // along with the number of tokens.
    QCOMPARE(PosColor::tokens().size(), std::size_t(64));
    for (const auto& [name, colour] : PosColor::tokens()) {
      const QColor drawn = colour;
      QCOMPARE(drawn.rgba(), colour.value);
      QCOMPARE(tokens.of(QString::fromUtf8(name.data(), name.size()), QStringLiteral("light")).rgba(), colour.value);
      // Every light value is opaque.
      QCOMPARE(drawn.alpha(), 255);
    }
    // Components can also be read as fractions: 0x0A is 10 of 255, and rounding takes out the
    // floating-point error.
    QCOMPARE(qRound(PosColor::ink.redF() * 255), 0x0A);
    // An unknown token gives an invalid colour, not a default one, so a caller can detect a
    // misspelt name.
    QVERIFY(!tokens.of(QStringLiteral("nope"), QStringLiteral("light")).isValid());
  }

  void styleScaleHoldsItsValues_data() {
    QTest::addColumn<PosTextStyle>("style");
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("size");
    QTest::addColumn<int>("weight");
    QTest::addColumn<double>("lineHeight");
    QTest::addColumn<double>("letterSpacing");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<bool>("tabular");
    const QString sans = kInterfaceFamily;
    QTest::newRow("h1") << PosText::h1() << sans << 28.0 << 700 << 1.12 << -0.7 << PosColor::ink.value << false;
    QTest::newRow("h2") << PosText::h2() << sans << 20.0 << 600 << 1.25 << -0.2 << PosColor::ink.value << false;
    QTest::newRow("muted") << PosText::muted() << sans << 13.5 << 400 << 1.4 << 0.0 << PosColor::muted.value << false;
    QTest::newRow("label") << PosText::label() << sans << 11.0 << 600 << 1.0 << 0.9 << PosColor::faint.value << false;
    // lineHeightOrOne turns an unset height into 1.0, so the expected 1.0 here stands for a style
    // with no height of its own.
    QTest::newRow("button leaves line height unset")
        << PosText::button() << sans << 16.0 << 600 << 1.0 << 0.0 << PosColor::onInk.value << false;
    QTest::newRow("failure") << PosText::failure() << sans << 15.0 << 600 << 1.45 << 0.0 << PosColor::failureInk.value
                             << false;
    QTest::newRow("mono default") << PosText::mono() << kTabularFamily << 15.0 << 500 << 1.0 << 0.0
                                  << PosColor::ink.value << true;
    QTest::newRow("total") << PosText::total() << kTabularFamily << 40.0 << 700 << 1.0 << 0.0 << PosColor::ink.value
                           << true;
    QTest::newRow("receipt 12") << PosText::receipt(12) << kReceiptFamily << 12.0 << 500 << 1.0 << 0.0
                                << QRgb(0xFF0A0A0A) << false;
    QTest::newRow("wordmark") << PosText::wordmark(Qt::white, 30) << sans << 30.0 << 700 << 1.05 << -0.2
                              << QRgb(0xFFFFFFFF) << false;
    // weighted keeps the size, weight and colour of the mono style but swaps its face, so the
    // tabular flag goes from true to false.
    QTest::newRow("weighted mono is the interface face")
        << PosText::weighted(PosText::mono(QColor(Qt::red), 18, 700)) << sans << 18.0 << 700 << 1.0 << 0.0
        << QColor(Qt::red).rgba() << false;
  }
  void styleScaleHoldsItsValues() {
    QFETCH(PosTextStyle, style);
    QFETCH(QString, family);
    QFETCH(double, size);
    QFETCH(int, weight);
    QFETCH(double, lineHeight);
    QFETCH(double, letterSpacing);
    QFETCH(QRgb, colour);
    QFETCH(bool, tabular);
    // This is the name asked for. The QFontInfo check at the end asks which face was matched,
    // since a missing family falls back to another without an error.
    QCOMPARE(style.familyName(), family);
    QCOMPARE(style.pixelSize(), size);
    QCOMPARE(style.fontWeight(), weight);
    QCOMPARE(style.lineHeightOrOne(), lineHeight);
    QCOMPARE(style.letterSpacingOrZero(), letterSpacing);
    QCOMPARE(style.textColor().rgba(), colour);
    QCOMPARE(style.isTabular(), tabular);
    // The style resolves to the bundled face, not a system fallback.
    QCOMPARE(QFontInfo(style.font()).family(), family);
  }

  void tabularFaceHasEqualDigitWidths() {
    const QFontMetricsF tabular(PosText::mono().font());
    // Set to 15 px and weight 500 to match mono's defaults, so that the face is what differs
    // between the two. In this one a 1 is narrower than a 0.
    const QFontMetricsF proportional(PosText::body().withSize(15).withWeight(500).font());
    QCOMPARE(tabular.horizontalAdvance(QStringLiteral("1111")), tabular.horizontalAdvance(QStringLiteral("0000")));
    QVERIFY(proportional.horizontalAdvance(QStringLiteral("1111")) <
            proportional.horizontalAdvance(QStringLiteral("0000")));
  }

  void everyBundledFaceIsRegistered_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QList<int>>("weights");
    QTest::newRow("interface") << kInterfaceFamily << QList<int>{400, 500, 600, 700};
    QTest::newRow("tabular") << kTabularFamily << QList<int>{400, 500, 600, 700};
    QTest::newRow("receipt") << kReceiptFamily << QList<int>{500, 700};
    QTest::newRow("icons") << kIconFamily << QList<int>{400};
    QTest::newRow("outlined icons") << kOutlinedIconFamily << QList<int>{400};
  }
  void everyBundledFaceIsRegistered() {
    QFETCH(QString, family);
    QFETCH(QList<int>, weights);
    QList<int> found;
    // The database lists faces by style name, so each name is turned into its numeric weight. An
    // unregistered family has no styles, leaves the list empty and fails at the first weight;
    // extra weights are allowed.
    for (const QString& style : QFontDatabase::styles(family)) found.append(QFontDatabase::weight(family, style));
    for (int weight : weights) QVERIFY2(found.contains(weight), qPrintable(family + QString::number(weight)));
    QVERIFY(receiptFontReady());
  }

  void voidedStyleOnlyAddsAThickStrikeLine() {
    const PosTextStyle base = PosText::body().withSize(18);
    const PosTextStyle voided = base.merged(PosText::voided());
    // QFont equality includes its strike-out flag, so this shows that the strike is carried beside
    // the font, by isStruck and the line's colour and thickness.
    QCOMPARE(voided.font(), base.font());
    QCOMPARE(voided.textColor(), base.textColor());
    QVERIFY(voided.isStruck());
    QCOMPARE(voided.strikeLineColor(), PosColor::bad.color());
    QCOMPARE(voided.strikeLineThickness(), QFontMetricsF(base.font()).lineWidth() * 2.5);
    QCOMPARE(base.merged(PosText::voided(QColor(Qt::white))).strikeLineColor(), QColor(Qt::white));
  }

  void themeWithoutTapEffectHasNoHighlight() {
    const PosTheme plain = buildPosTheme(false);
    QVERIFY(!plain.tapEffect);
    QCOMPARE(plain.highlight.alpha(), 0);
    QCOMPARE(plain.splash.alpha(), 0);
    const PosTheme standard = buildPosTheme();
    QVERIFY(standard.tapEffect);
    QVERIFY(standard.highlight.alpha() > 0);
    QCOMPARE(standard.background, PosColor::canvas.color());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(standard.fieldFocused, (PosTheme::Outline{1.5, PosColor::ink}));
    QCOMPARE(standard.error, PosColor::warn.color());
    installPosTheme(plain);
    QVERIFY(!PosThemeValues::instance()->tapEffect());
    QCOMPARE(QGuiApplication::palette().color(QPalette::Window), PosColor::canvas.color());
    // The installed theme and palette outlast this function, so the standard theme is put back for
    // whatever runs next.
    installPosTheme(standard);
  }

  // A wrapped name keeps its size while its words fit the lines, and only
  // then gets smaller; a word wider than the room at every size leaves the
  // smallest. Widths here are 1 px a letter at size 10, so a line of n letters
  // at size s is n·s/10 wide.
  void aNameIsSetWholeAtTheLargestSizeItsLinesHold_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("size");
    QTest::newRow("fits at its own size") << "Tea bags" << 100.0 << 2 << 14.5;
    // At 1.45 px a letter, "Chicken & bacon" is 15 letters or 21.75 px, inside 23, and "sandwich"
    // takes the second line, one fewer than allowed.
    QTest::newRow("two lines at its own size") << "Chicken & bacon sandwich" << 23.0 << 3 << 14.5;
    // At 14.5, "Corner Kitchen" is 14 × 1.45 = 20.3 px, too wide for 20, and the name needs five
    // lines. At 13.5 it is 18.9 px, and "Chicken &" and "bacon sandwich" fill the other two.
    QTest::newRow("smaller when three lines cannot hold it")
        << "Corner Kitchen Chicken & bacon sandwich" << 20.0 << 3 << 13.5;
    // Thirteen letters are 18.85 px at 14.5 but 13.65 px at 10.5, inside 15. In the next row they
    // are still 11.7 px at size 9, over the 10 given, yet 9 comes back: a caller can get text
    // wider than its room.
    QTest::newRow("a long word shrinks to its width") << "Confectionery" << 15.0 << 3 << 10.5;
    QTest::newRow("too long at every size") << "Confectionery" << 10.0 << 3 << 9.0;
    // The three letters take 4.35 px of the 6. Counting the blanks would make eight characters, or
    // 11.6 px, and force a smaller size.
    QTest::newRow("blanks around the words are ignored") << "  Tea \t " << 6.0 << 1 << 14.5;
  }
  void aNameIsSetWholeAtTheLargestSizeItsLinesHold() {
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    const auto measure = [](const QString& line, double size) { return line.size() * size / 10.0; };
    QTEST(PosText::wholeWordsSize(text, 14.5, width, lines, 9, measure), "size");
  }
};

// Fonts, metrics and the application palette need a GUI application, so the guiless main will not
// do here.
QTEST_MAIN(TestPosLook)
#include "tst_pos_look.moc"
