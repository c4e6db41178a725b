// The deal poster's rules: its text colours on light and dark slides, the
// words and sizes each template shows, when it stands upright, and how far a
// name shrinks to fit its lines.
#include <QTest>

#include "features/customer_display/presentation/deal_poster.h"
#include "keelson/customer_display/deal_wording.h"
#include "keelson/format/money.h"
#include "keelson/theme/key_colours.h"

// Calls the poster's functions directly and compares what they return, without drawing anything.
// Most tests take their cases from a _data slot, and the poster ones build a TemplateData, pass it
// through dealPosterOf and read the words and sizes from the result. The colour, width and
// shrinking rules are called on their own, with text widths reckoned by a simple formula. The two
// types are declared to Qt's meta-type system because they serve as data columns and are passed
// inside a QVariant.
Q_DECLARE_METATYPE(DisplayTemplate)
Q_DECLARE_METATYPE(TemplateData)

namespace {
// Sets just the name and the two texts, leaving prices, items, joiner and tags at their defaults.
// A test adds only the values its case depends on.
TemplateData bigDeal(const QString& kicker, const QString& big) {
  TemplateData data;
  data.name = QStringLiteral("Oat Bars");
  data.kicker = kicker;
  data.big = big;
  return data;
}

// Each character half its size wide, so widths are easy to reckon.
double halfWidths(const QString& line, double size) { return double(line.size()) * size * 0.5; }

// A style with its size set, as opposed to a bare PosTextStyle(), which the cases below use for a
// style without one.
PosTextStyle sized(double size) { return PosText::body().withSize(size); }
}  // namespace

class TestDealPoster : public QObject {
  Q_OBJECT
 private slots:
  // The expected texts are in pounds and pence, so each test starts from the default currency
  // whatever ran before it.
  void init() { resetCurrencyForTests(); }

  void tonesReadOnEverySlideColour_data() {
    QTest::addColumn<QColor>("background");
    // Goes over the whole list of slide colours, so one added there is checked without a new row
    // here.
    for (const SlideBackground named : kSlideBackgrounds) QTest::newRow(qPrintable(key(named))) << colourOf(named);
    QTest::newRow("default display colour") << defaultDisplayColour();
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("pale yellow") << QColor(0xFFF3B0);
  }
  void tonesReadOnEverySlideColour() {
    QFETCH(QColor, background);
    const DealTones tones = DealTones::on(background);
    QCOMPARE(tones.ink, textOn(background));
    QCOMPARE_GE(contrastRatio(tones.ink, background), 3.0);
    for (const QColor& accent : {tones.red, tones.green, tones.gold}) {
      // An accent either stands out by at least 2.5 or has been replaced by the ink, which was
      // just held to the stricter 3.0.
      QVERIFY2(contrastRatio(accent, background) >= 2.5 || accent == tones.ink, qPrintable(accent.name()));
    }
    // rgb() leaves the alpha out, so this says the soft tone is the ink's colour; the next check
    // says how see-through it is.
    QCOMPARE(tones.soft.rgb(), tones.ink.rgb());
    // alphaF() gives a float, so the expected value is written as one, and QCOMPARE allows for the
    // rounding.
    QCOMPARE(tones.soft.alphaF(), 0.65f);
  }

  void tonesOnLightAndDarkSlides_data() {
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("ink");
    QTest::addColumn<QColor>("red");
    QTest::addColumn<QColor>("green");
    QTest::addColumn<QColor>("gold");
    const QColor white(Qt::white);
    QTest::newRow("ink: white and the bright accents")
        << colourOf(SlideBackground::ink) << white << QColor(0xFF5A66) << QColor(0x4ADE80) << QColor(0xFFD84D);
    // White stands in the red column because the ink takes the place of an accent that would not
    // read. Green and gold keep their own colours.
    QTest::newRow("green: the red would not read")
        << colourOf(SlideBackground::green) << white << white << QColor(0x4ADE80) << QColor(0xFFD84D);
    QTest::newRow("mustard: only gold stays")
        << colourOf(SlideBackground::mustard) << white << white << white << QColor(0xFFD84D);
    // A light slide changes more than the ink: the three accents come from a deeper set than the
    // one used with white.
    QTest::newRow("default colour: near-black and the deep accents")
        << defaultDisplayColour() << QColor(0x0A0A0A) << QColor(0xE11D2E) << QColor(0x16A34A) << QColor(0xB88700);
  }
  void tonesOnLightAndDarkSlides() {
    QFETCH(QColor, background);
    QFETCH(QColor, ink);
    QFETCH(QColor, red);
    QFETCH(QColor, green);
    QFETCH(QColor, gold);
    const DealTones tones = DealTones::on(background);
    QCOMPARE(tones.ink, ink);
    QCOMPARE(tones.red, red);
    QCOMPARE(tones.green, green);
    QCOMPARE(tones.gold, gold);
  }

  void figureAndItsSize_data() {
    QTest::addColumn<QString>("kicker");
    QTest::addColumn<QString>("big");
    QTest::addColumn<QString>("shownKicker");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<double>("upright");
    QTest::addColumn<double>("wide");
    QTest::newRow("a short price") << "3 for"
                                   << "£5"
                                   << "3 FOR"
                                   << "£5" << 34.0 << 24.0;
    // A figure in pence keeps its small p, although the kicker and a word such as "Free" are put
    // in capitals.
    QTest::newRow("pence stay lower case") << "Now"
                                           << "50p"
                                           << "NOW"
                                           << "50p" << 34.0 << 24.0;
    QTest::newRow("a word in capitals") << "Buy 1, get 1"
                                        << "Free"
                                        << "BUY 1, GET 1"
                                        << "FREE" << 34.0 << 24.0;
    // Six characters bring the upright size down from 34 to 20, while the wide size stays at 24.
    QTest::newRow("six characters are smaller") << "Now"
                                                << "£12.50"
                                                << "NOW"
                                                << "£12.50" << 20.0 << 24.0;
    // The line break survives the capitals, and a figure of two lines is smaller both ways: 19
    // upright and 14 wide.
    QTest::newRow("two lines") << ""
                               << "Buy 2\nGet 2 free"
                               << ""
                               << "BUY 2\nGET 2 FREE" << 19.0 << 14.0;
  }
  void figureAndItsSize() {
    QFETCH(QString, kicker);
    QFETCH(QString, big);
    QFETCH(QString, shownKicker);
    QFETCH(QString, figure);
    QFETCH(double, upright);
    QFETCH(double, wide);
    const DealPosterContent poster = dealPosterOf(DisplayTemplate::bigDeal, bigDeal(kicker, big));
    QCOMPARE(poster.kicker, shownKicker);
    QCOMPARE(poster.figure, figure);
    QCOMPARE(poster.figureSize(true), upright);
    QCOMPARE(poster.figureSize(false), wide);
  }

  void worthAndSaving_data() {
    QTest::addColumn<DisplayTemplate>("look");
    QTest::addColumn<TemplateData>("data");
    QTest::addColumn<QString>("worth");
    QTest::addColumn<bool>("struck");
    QTest::addColumn<QString>("saving");
    // The old price keeps its pence, 600 giving "£6.00", while a saving is written short: 100
    // gives "£1" and 50 gives "50p".
    TemplateData was = bigDeal("3 for", "£5");
    was.wasPence = 600;
    was.savePence = 100;
    QTest::newRow("was: crossed through") << DisplayTemplate::bigDeal << was << "Was £6.00" << true << "Save £1";
    // A label of its own replaces "Was" and also stops the price being crossed through.
    TemplateData worth = was;
    worth.worthLabel = QStringLiteral("Worth");
    worth.savePence = 50;
    QTest::newRow("worth: not crossed") << DisplayTemplate::bigDeal << worth << "Worth £6.00" << false << "Save 50p";
    TemplateData none = was;
    none.savePence = 0;
    QTest::newRow("a saving of 0 is not shown") << DisplayTemplate::wasNow << none << "Was £6.00" << true << "";
    none.savePence = -20;
    QTest::newRow("nor one below 0") << DisplayTemplate::roundel << none << "Was £6.00" << true << "";
    QTest::newRow("no worth, no saving") << DisplayTemplate::bigDeal << bigDeal("3 for", "£5") << "" << false << "";

    // The two 999s are there to be ignored. A member poster shows the normal price, 200, without a
    // label, and works the saving out itself: 200 - 150 = 50.
    TemplateData member = bigDeal("Now", "£1.50");
    member.memberPence = 150;
    member.normalPence = 200;
    member.wasPence = 999;
    member.savePence = 999;
    QTest::newRow("member: the normal price alone, crossed")
        << DisplayTemplate::memberPrice << member << "£2.00" << true << "Save 50p";
    // Now 200 - 200 = 0, and a saving of nothing is left out while the normal price stays crossed.
    member.memberPence = 200;
    QTest::newRow("member price not below normal: no saving")
        << DisplayTemplate::memberPrice << member << "£2.00" << true << "";
    // With no member price there is nothing to subtract, so the saving is empty and not the full
    // 200.
    member.memberPence.reset();
    QTest::newRow("member price missing") << DisplayTemplate::memberPrice << member << "£2.00" << true << "";
  }
  void worthAndSaving() {
    QFETCH(DisplayTemplate, look);
    QFETCH(TemplateData, data);
    QFETCH(QString, worth);
    QFETCH(bool, struck);
    QFETCH(QString, saving);
    const DealPosterContent poster = dealPosterOf(look, data);
    QCOMPARE(poster.worthText, worth);
    QCOMPARE(poster.worthStruck, struck);
    QCOMPARE(poster.savingText, saving);
  }

  void memberPosterWithoutMemberPrice() {
    TemplateData data = bigDeal("Now", "£1.50");
    data.items = {QStringLiteral("Oats"), QStringLiteral("Bran")};
    // Without a member price the figure is a dash, not the "£1.50" in the data. The kicker is the
    // template's own words, and the product's name is shown instead of the two items.
    const DealPosterContent poster = dealPosterOf(DisplayTemplate::memberPrice, data);
    QCOMPARE(poster.kicker, QStringLiteral("MEMBER PRICE"));
    QCOMPARE(poster.figure, QStringLiteral("—"));
    QCOMPARE(poster.names.size(), 1);
    QCOMPARE(poster.names.first().name, QStringLiteral("Oat Bars"));
    QCOMPARE(poster.memberLine(true), QStringLiteral("Scan your Neighbour Perks app at the till"));
    // The line about the app needs both the member template and a true argument; either one
    // missing gives an empty text.
    QCOMPARE(poster.memberLine(false), QString());
    QCOMPARE(dealPosterOf(DisplayTemplate::bigDeal, data).memberLine(true), QString());
  }

  void namesAreCutToFive() {
    TemplateData data = bigDeal("Any 3 for", "£5");
    // Seven names go in, the first five are shown and the rest are counted: 7 - 5 = 2 more.
    for (int i = 1; i <= 7; ++i) data.items.append(QStringLiteral("Ale %1").arg(i));
    const DealPosterContent seven = dealPosterOf(DisplayTemplate::bigDeal, data);
    QCOMPARE(seven.names.size(), 5);
    QCOMPARE(seven.names.last().name, QStringLiteral("Ale 5"));
    QCOMPARE(seven.moreText, QStringLiteral("and 2 more"));
    QCOMPARE(seven.namesSize(true), 5.0);
    QCOMPARE(seven.namesSize(false), 4.8);

    data.items = data.items.mid(0, 3);
    const DealPosterContent three = dealPosterOf(DisplayTemplate::bigDeal, data);
    QCOMPARE(three.moreText, QString());
    QCOMPARE(three.namesSize(true), 6.6);
    // The size changes between three names and four: 6.6 for three, 5.0 from the fourth on.
    data.items.append(QStringLiteral("Ale 4"));
    QCOMPARE(dealPosterOf(DisplayTemplate::bigDeal, data).namesSize(true), 5.0);
  }

  void whatStandsBetweenNames() {
    TemplateData plain = bigDeal("Any 2 for", "£3");
    plain.items = {QStringLiteral("Ale"), QStringLiteral("Stout")};
    const DealPosterContent spaced = dealPosterOf(DisplayTemplate::bigDeal, plain);
    // In each row the first value is the joiner, the third the tag and the last the name. The
    // first name has nothing before it, so its two numbers are 0.
    QCOMPARE(spaced.names.at(0), (DealNameRow{"", 0, "", 0, "Ale"}));
    QCOMPARE(spaced.names.at(1), (DealNameRow{"", 0.8, "", 0, "Stout"}));

    TemplateData meal = plain;
    meal.joiner = QStringLiteral("+");
    const DealPosterContent joined = dealPosterOf(DisplayTemplate::mealDeal, meal);
    QCOMPARE(joined.names.at(0), (DealNameRow{"", 0, "", 0, "Ale"}));
    // The joiner takes the place of the 0.8 that stands before a second plain name.
    QCOMPARE(joined.names.at(1), (DealNameRow{"+", 0, "", 0, "Stout"}));

    TemplateData buyGet = plain;
    buyGet.tags = {QStringLiteral("BUY"), QStringLiteral("GET")};
    const DealPosterContent tagged = dealPosterOf(DisplayTemplate::bigDeal, buyGet);
    QCOMPARE(tagged.names.at(0), (DealNameRow{"", 0, "BUY", 0, "Ale"}));
    // With tags the 0.8 goes too, and the second row has 3 as its fourth value instead.
    QCOMPARE(tagged.names.at(1), (DealNameRow{"", 0, "GET", 3, "Stout"}));
  }

  void messageShowsOnlyItsWords() {
    TemplateData data = bigDeal("3 for", "£5");
    // The data still has a name, a kicker and a figure, yet none of them may appear on a message
    // poster.
    const DealPosterContent empty = dealPosterOf(DisplayTemplate::message, data);
    QVERIFY(empty.message);
    QCOMPARE(empty.headline, QString());
    QCOMPARE(empty.line, QString());
    QCOMPARE(empty.figure, QString());
    QVERIFY(empty.names.isEmpty());
    data.headline = QStringLiteral("Fresh bread daily");
    data.line = QStringLiteral("Baked in store every morning");
    const DealPosterContent words = dealPosterOf(DisplayTemplate::message, data);
    QCOMPARE(words.headline, QStringLiteral("Fresh bread daily"));
    QCOMPARE(words.line, QStringLiteral("Baked in store every morning"));
  }

  void templateAndDataComeAsTheSlideHoldsThemOrAsJson() {
    QCOMPARE(displayTemplateOfValue(QVariant::fromValue(DisplayTemplate::mealDeal)), DisplayTemplate::mealDeal);
    // As text only the stored key is accepted: "member_price" is found, while the enumerator's own
    // spelling below is not.
    QCOMPARE(displayTemplateOfValue(QStringLiteral("member_price")), DisplayTemplate::memberPrice);
    QCOMPARE(displayTemplateOfValue(QStringLiteral("memberPrice")), std::nullopt);
    QCOMPARE(displayTemplateOfValue(int(DisplayTemplate::message)), DisplayTemplate::message);
    // The number of templates is the first index past the end, so it has to be turned away and not
    // cast to a template.
    QCOMPARE(displayTemplateOfValue(int(kDisplayTemplates.size())), std::nullopt);
    QCOMPARE(displayTemplateOfValue(QVariant()), std::nullopt);

    TemplateData data = bigDeal("3 for", "£5");
    data.wasPence = 600;
    QCOMPARE(templateDataOfValue(QVariant::fromValue(data)), data);
    QCOMPARE(templateDataOfValue(QString::fromStdString(data.toJson().dump())), data);
    // A map may hold just some of the fields; the others keep their defaults.
    QCOMPARE(templateDataOfValue(QVariantMap{{"big", "£5"}, {"wasPence", 600}}).wasPence, 600);
    // Figures of the wrong type leave the poster empty instead of failing it.
    QCOMPARE(templateDataOfValue(QVariantMap{{"wasPence", "six"}}), TemplateData());
    QCOMPARE(templateDataOfValue(QStringLiteral("not json")), TemplateData());
  }

  void uprightOrWide_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("banner beside the basket") << 512.0 << 720.0 << true;
    QTest::newRow("full screen") << 1280.0 << 720.0 << false;
    QTest::newRow("banner under the basket") << 1280.0 << 274.0 << false;
    // The shape is width over height: 899 / 1000 = 0.899 is below 0.9 and so upright, while 900 /
    // 1000 is not below it and counts as wide.
    QTest::newRow("just under 0.9") << 899.0 << 1000.0 << true;
    QTest::newRow("exactly 0.9 is wide") << 900.0 << 1000.0 << false;
    QTest::newRow("no height") << 400.0 << 0.0 << false;
    // 400 over an endless height is 0, which on the ratio alone would be upright, so this case has
    // to be caught separately.
    QTest::newRow("unbounded height") << 400.0 << qInf() << false;
  }
  void uprightOrWide() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, narrow);
    QCOMPARE(dealIsNarrow(width, height), narrow);
  }

  void textShrinksToFitItsLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<PosTextStyle>("style");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("smallest");
    QTest::addColumn<double>("size");
    // "Oat Bars" at 20 is 80 wide (and a pixel of slack).
    QTest::newRow("fits at its own size") << "Oat Bars" << sized(20) << 81.0 << 1 << 10.0 << 20.0;
    // A width of 78 leaves 77 after the pixel of slack. At 19.5 the text is 78 wide and too long;
    // at 19 it is 76 and fits.
    QTest::newRow("shrinks in half steps") << "Oat Bars" << sized(20) << 78.0 << 1 << 10.0 << 19.0;
    // With 40 to use, "Oat" is 30 and "Bars" is 40 wide at size 20, so two lines hold them at full
    // size.
    QTest::newRow("wraps before it shrinks") << "Oat Bars" << sized(20) << 41.0 << 2 << 10.0 << 20.0;
    // Even at 10 the text is 40 wide and does not fit in 20; the smallest size is returned all the
    // same.
    QTest::newRow("never below the smallest") << "Oat Bars" << sized(20) << 20.0 << 1 << 10.0 << 10.0;
    // Three lines are no help to a single word. Nine characters at 13.5 are 60.75 wide, at 13 they
    // are 58.5, which fits in 59.
    QTest::newRow("a word is never broken to fit") << "Flapjacks" << sized(20) << 60.0 << 3 << 10.0 << 13.0;
    // There is plenty of width, but the break makes two lines where one is allowed, so no size
    // fits and the smallest is returned.
    QTest::newRow("its own line break takes a line") << "Oat\nBars" << sized(20) << 200.0 << 1 << 10.0 << 10.0;
    // A width of 0 counts as no limit, not as no room.
    QTest::newRow("unbounded width keeps the size") << "Oat Bars" << sized(20) << 0.0 << 1 << 10.0 << 20.0;
    QTest::newRow("a style without a size starts at 14") << "Oat Bars" << PosTextStyle() << 200.0 << 1 << 10.0 << 14.0;
    // The smallest size wins over the style's own, so here the result is larger than the 8 asked
    // for.
    QTest::newRow("a start below the smallest is raised") << "Oats" << sized(8) << 200.0 << 1 << 10.0 << 10.0;
  }
  void textShrinksToFitItsLines() {
    QFETCH(QString, text);
    QFETCH(PosTextStyle, style);
    QFETCH(double, width);
    QFETCH(int, lines);
    QFETCH(double, smallest);
    QFETCH(double, size);
    QCOMPARE(fitTextSize(text, style, width, lines, smallest, halfWidths), size);
  }

  void shrinkNeverGrows() {
    // The content's width and height come first, then the room for them. Here the room would allow
    // twice the size, and the answer stops at 1.
    QCOMPARE(shrinkToFit(100, 50, 200, 200), 1.0);
    QCOMPARE(shrinkToFit(100, 50, 50, 200), 0.5);
    // The tighter direction decides: the width has room to spare, but 10 / 50 = 0.2.
    QCOMPARE(shrinkToFit(100, 50, 200, 10), 0.2);
    // A width of 0 is left out of the reckoning, so only the height counts: 25 / 50 = 0.5. With
    // both at 0, as below, nothing is shrunk.
    QCOMPARE(shrinkToFit(0, 50, 0, 25), 0.5);
    QCOMPARE(shrinkToFit(0, 0, 10, 10), 1.0);
  }
};

QTEST_MAIN(TestDealPoster)
#include "tst_deal_poster.moc"
