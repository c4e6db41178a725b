// Slides and their looks: the enumeration keys, the JSON and row forms, the
// template data, a slide's title, when it has finished, and the colours its
// words stand on.
#include <QTest>

#include "keelson/customer_display/display_message.h"
#include "keelson/customer_display/slide.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

OrderedJson parsed(const char* text) { return OrderedJson::parse(text); }
// The dump is one line of compact JSON, so comparing it with a literal checks the order of the
// members and the form of each value, not just the content.
QString text(const OrderedJson& json) { return QString::fromStdString(json.dump()); }

// Builds a moment in March 2025 from a day and a time of day in microseconds: at(9, 14h + 5min) is
// 2025-03-09T14:05Z. The fine unit lets the tests tell a form that keeps microseconds from one
// that stops at milliseconds.
Instant at(int day, std::chrono::microseconds timeOfDay) {
  return Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / day)) + timeOfDay;
}

// The member read back from `key` by the named enumeration's fromKey, as its
// own key, so one table covers every enumeration.
QString readBack(const QString& enumeration, const std::optional<QString>& key) {
  // The parameter `key` hides the free function of the same name, so each call needs the leading
  // `::`.
  if (enumeration == u"kind") return ::key(slideKindFromKey(key));
  if (enumeration == u"background") return ::key(slideBackgroundFromKey(key));
  if (enumeration == u"size") return ::key(headlineSizeFromKey(key));
  if (enumeration == u"place") return ::key(textPlaceFromKey(key));
  if (enumeration == u"lineUp") return ::key(textLineUpFromKey(key));
  if (enumeration == u"position") return ::key(bannerPositionFromKey(key));
  if (enumeration == u"animation") return ::key(bannerAnimationFromKey(key));
  if (enumeration == u"template") {
    const std::optional<DisplayTemplate> found = displayTemplateFromKey(key);
    return found ? ::key(*found) : QStringLiteral("<none>");
  }
  // A misspelt enumeration name in a row ends up here, and since no row expects this text, the row
  // fails instead of passing unnoticed.
  return QStringLiteral("<unknown enumeration>");
}

// Takes each member to its key and back through `fromKey`, and asks for a label that is not empty.
// By default a failing QCOMPARE or QVERIFY2 returns from this helper only, so the caller goes on
// to its next enumeration while the test is already marked as failed.
template <class Members, class FromKey>
void checkRoundTrip(const Members& members, FromKey fromKey) {
  QSet<QString> keys;
  for (const auto member : members) {
    QCOMPARE(fromKey(key(member)), member);
    QVERIFY2(!label(member).isEmpty(), qPrintable(key(member)));
    keys.insert(key(member));
  }
  // Fewer keys than members means that a member is listed twice or that two members share a key.
  QCOMPARE(keys.size(), qsizetype(members.size()));
}

// A text slide with nearly everything set, including values a text slide's JSON form leaves out,
// such as the media address, the promotion and the template. That lets the tests prove omission as
// well as output. The media key, the automatic flag and the hex background stay unset, so a test
// that needs them sets them itself.
Slide fullTextSlide() {
  Slide slide;
  slide.kind = SlideKind::text;
  slide.seconds = 12;
  slide.mediaUrl = QStringLiteral("https://cdn.example/a.png");
  slide.headline = QStringLiteral("Fresh bread\ndaily");
  slide.body = QStringLiteral("Baked here");
  slide.background = SlideBackground::burntOrange;
  slide.headlineSize = HeadlineSize::xlarge;
  slide.textPosition = TextPlace::middle;
  slide.textAlign = TextLineUp::centre;
  slide.promotionId = QStringLiteral("promo-1");
  // 120005 microseconds is 120 ms and 5 µs: the JSON form writes the fraction as .120005 and the
  // row form as .120, so this one value tells the two precisions apart.
  slide.startsAt = shopTime(at(9, 14h + 5min + 7s + 120005us));
  slide.endsAt = shopTime(at(16, 23h + 59min));
  slide.hidden = true;
  slide.own = true;
  slide.displayTemplate = DisplayTemplate::mealDeal;
  TemplateData data;
  data.name = QStringLiteral("Lunch");
  data.items = {QStringLiteral("Sandwich"), QStringLiteral("Crisps")};
  slide.templateData = data;
  return slide;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row.
class TestSlide : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test and again before each row of a table, so a test that changes the shop's
  // time setting does not pass it on to the next.
  void init() { resetShopTimeForTests(); }

  void everyMemberReadsBackFromItsKey() {
    checkRoundTrip(kSlideKinds, slideKindFromKey);
    checkRoundTrip(kSlideBackgrounds, slideBackgroundFromKey);
    checkRoundTrip(kHeadlineSizes, headlineSizeFromKey);
    checkRoundTrip(kTextPlaces, textPlaceFromKey);
    checkRoundTrip(kTextLineUps, textLineUpFromKey);
    checkRoundTrip(kBannerPositions, bannerPositionFromKey);
    checkRoundTrip(kBannerAnimations, bannerAnimationFromKey);
    // The result is an optional, so comparing it with a plain member fails both for a wrong member
    // and for a key that is not recognised.
    for (const DisplayTemplate member : kDisplayTemplates) QCOMPARE(displayTemplateFromKey(key(member)), member);
  }

  void keysReadExactlyElseTakeTheDefault_data() {
    QTest::addColumn<QString>("enumeration");
    QTest::addColumn<std::optional<QString>>("key");
    QTest::addColumn<QString>("expected");
    // A literal becomes a filled optional, while std::nullopt stands for a key that is absent.
    // This keeps the empty key "" and the missing key apart as two separate cases.
    const auto row = [](const char* name, const char* enumeration, std::optional<QString> key, const char* expected) {
      QTest::newRow(name) << QString::fromLatin1(enumeration) << key << QString::fromLatin1(expected);
    };
    row("snake case background", "background", "burnt_orange", "burnt_orange");
    // Background keys must match exactly. The C++ member name, a capital letter or a leading blank
    // each make an unknown key, which reads as `ink` and raises no error.
    row("member name is no key", "background", "burntOrange", "ink");
    row("case matters", "background", "Plum", "ink");
    row("no trimming", "background", " plum", "ink");
    row("none background", "background", std::nullopt, "ink");
    row("unknown kind", "kind", "banner", "text");
    row("empty kind", "kind", "", "text");
    row("unknown size", "size", "huge", "medium");
    // A key of one enumeration means nothing to another: "centre" is a line-up but not a place, so
    // it reads as "bottom". In the same way "top" is a place but not a banner position.
    row("unknown place", "place", "centre", "bottom");
    row("unknown line-up", "lineUp", "center", "left");
    row("unknown position", "position", "top", "none");
    row("none position", "position", std::nullopt, "none");
    row("unknown animation", "animation", "spin", "fade");
    row("snake case template", "template", "was_now", "was_now");
    row("big deal", "template", "big_deal", "big_deal");
    row("member price", "template", "member_price", "member_price");
    // Where the other enumerations fall back to a default member, an unknown template key gives no
    // template at all.
    row("template member name is no key", "template", "wasNow", "<none>");
    row("no template", "template", std::nullopt, "<none>");
  }
  void keysReadExactlyElseTakeTheDefault() {
    QFETCH(QString, enumeration);
    QFETCH(std::optional<QString>, key);
    QFETCH(QString, expected);
    QCOMPARE(readBack(enumeration, key), expected);
  }

  void labelsColoursAndFactors() {
    // Labels are wording for people and need not resemble the keys: `ink` is labelled "Black" and
    // `wasNow` "Was and now".
    QCOMPARE(label(SlideBackground::ink), QStringLiteral("Black"));
    QCOMPARE(label(SlideBackground::brick), QStringLiteral("Brick red"));
    QCOMPARE(label(HeadlineSize::xlarge), QStringLiteral("Extra large"));
    QCOMPARE(label(DisplayTemplate::roundel), QStringLiteral("Price roundel"));
    QCOMPARE(label(DisplayTemplate::wasNow), QStringLiteral("Was and now"));
    QCOMPARE(colourOf(SlideBackground::ink), QColor(0x0A, 0x0A, 0x0A));
    QCOMPARE(colourOf(SlideBackground::burntOrange), QColor(0xC0, 0x61, 0x1B));
    QCOMPARE(colourOf(SlideBackground::espresso), QColor(0x3B, 0x2A, 0x22));
    QCOMPARE(factorOf(HeadlineSize::small), 0.74);
    QCOMPARE(factorOf(HeadlineSize::xlarge), 1.68);
  }

  void backgroundReadsAsColourOrName_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<std::optional<SlideBackground>>("background");
    QTest::addColumn<std::optional<QString>>("backgroundHex");
    // The one JSON member "background" fills one of two fields. A hash sign with six hex digits
    // goes to `backgroundHex` in upper case and leaves `background` empty; other text is looked up
    // as a name.
    QTest::newRow("lower-case hex") << R"({"background":"#a1b2c3"})" << std::optional<SlideBackground>()
                                    << std::optional<QString>("#A1B2C3");
    // The text is not trimmed before the test for a colour, so the leading blank makes it an
    // unknown name, and that reads as `ink`.
    QTest::newRow("hex with a blank is a name")
        << R"({"background":" #a1b2c3"})" << std::optional(SlideBackground::ink) << std::optional<QString>();
    QTest::newRow("short hex is a name") << R"({"background":"#abc"})" << std::optional(SlideBackground::ink)
                                         << std::optional<QString>();
    QTest::newRow("name") << R"({"background":"plum"})" << std::optional(SlideBackground::plum)
                          << std::optional<QString>();
    QTest::newRow("capitalised name") << R"({"background":"Plum"})" << std::optional(SlideBackground::ink)
                                      << std::optional<QString>();
    // Null and missing leave both fields empty, which differs from an unknown name: the slide then
    // has no colour of its own, and shownOn gives the caller's fallback instead of `ink`.
    QTest::newRow("null") << R"({"background":null})" << std::optional<SlideBackground>() << std::optional<QString>();
    QTest::newRow("missing") << R"({})" << std::optional<SlideBackground>() << std::optional<QString>();
  }
  void backgroundReadsAsColourOrName() {
    QFETCH(QString, json);
    QFETCH(std::optional<SlideBackground>, background);
    QFETCH(std::optional<QString>, backgroundHex);
    const Slide slide = Slide::fromJson(OrderedJson::parse(json.toStdString()));
    QCOMPARE(slide.background, background);
    QCOMPARE(slide.backgroundHex, backgroundHex);
  }

  void jsonFormFillsDefaults() {
    // The unknown kind reads as text and a null headline counts as missing, so the result equals a
    // slide that was never filled.
    const Slide slide = Slide::fromJson(parsed(R"({"kind":"poster","headline":null})"));
    QCOMPARE(slide, Slide());
    QCOMPARE(slide.kind, SlideKind::text);
    QCOMPARE(slide.seconds, 8);
    QCOMPARE(slide.headlineSize, HeadlineSize::medium);
    QCOMPARE(slide.textPosition, TextPlace::bottom);
    QCOMPARE(slide.textAlign, TextLineUp::left);

    // The end is given with an offset: 01:00 at +01:00 is midnight UTC on 10 March, the moment
    // compared below. The template is named without data, so `templateData` stays empty.
    const Slide read = Slide::fromJson(parsed(
        R"({"kind":"image","seconds":5,"mediaKey":"shop/1/a.png","auto":true,"own":true,"hidden":false,)"
        R"("displayTemplate":"roundel","startsAt":"2025-03-09T14:05:07.120Z","endsAt":"2025-03-10T01:00:00+01:00"})"));
    QCOMPARE(read.kind, SlideKind::image);
    QCOMPARE(read.seconds, 5);
    QCOMPARE(read.mediaKey, QStringLiteral("shop/1/a.png"));
    QVERIFY(read.automatic);
    QVERIFY(read.own);
    QCOMPARE(read.displayTemplate, DisplayTemplate::roundel);
    QVERIFY(!read.templateData);
    QCOMPARE(read.startsAt, shopTime(at(9, 14h + 5min + 7s + 120ms)));
    QCOMPARE(read.endsAt, shopTime(at(10, 0h)));
  }

  // An unknown word in a text member takes a default, but a value of the wrong JSON type throws.
  // Nothing is converted: "8" is not read as a number, 8.5 is not rounded and 20250309 is not
  // taken for a date.
  void wrongTypesAreNotRepaired_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("seconds as text") << R"({"seconds":"8"})";
    QTest::newRow("seconds with a fraction") << R"({"seconds":8.5})";
    QTest::newRow("background a number") << R"({"background":5})";
    QTest::newRow("date not ISO-8601") << R"({"endsAt":"next Tuesday"})";
    QTest::newRow("date a number") << R"({"startsAt":20250309})";
    QTest::newRow("flag as text") << R"({"hidden":"yes"})";
    QTest::newRow("headline a number") << R"({"headline":7})";
    QTest::newRow("kind a list") << R"({"kind":["text"]})";
    QTest::newRow("not an object") << R"(["text"])";
  }
  void wrongTypesAreNotRepaired() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, Slide::fromJson(OrderedJson::parse(json.toStdString())));
  }

  void jsonFormWritesWhatTheKindUses() {
    Slide slide = fullTextSlide();
    // The media address, promotion, flags and template are set on this slide but absent here,
    // because the form holds only what its kind uses. The start keeps all six digits of its
    // fraction, while a whole second is written with three zeros.
    QCOMPARE(
        text(slide.toJson()),
        R"({"kind":"text","seconds":12,"startsAt":"2025-03-09T14:05:07.120005Z","endsAt":"2025-03-16T23:59:00.000Z",)"
        R"("headline":"Fresh bread\ndaily","body":"Baked here","background":"burnt_orange",)"
        R"("headlineSize":"xlarge","textPosition":"middle","textAlign":"centre"})");

    // As a promotion the same slide writes its promotion id in place of headline and body, though
    // both are still set. Dates that are unset are left out, not written as null, and the hex
    // colour takes the place of the named one.
    slide.kind = SlideKind::promotion;
    slide.startsAt.reset();
    slide.endsAt.reset();
    slide.backgroundHex = QStringLiteral("#10AB0C");
    QCOMPARE(text(slide.toJson()), R"({"kind":"promotion","seconds":12,"promotionId":"promo-1","background":"#10AB0C",)"
                                   R"("headlineSize":"xlarge","textPosition":"middle","textAlign":"centre"})");

    // A video without a key still writes "mediaKey" as null, unlike the dates. The words and
    // colours drop out because this kind does not use them.
    slide.kind = SlideKind::video;
    QCOMPARE(text(slide.toJson()), R"({"kind":"video","seconds":12,"mediaKey":null})");
    slide.mediaKey = QStringLiteral("shop/9/intro.mp4");
    QCOMPARE(text(slide.toJson()), R"({"kind":"video","seconds":12,"mediaKey":"shop/9/intro.mp4"})");
  }

  void jsonFormReadsBackWhatItWrites() {
    // Equality can hold only because the slide sets nothing that its kind leaves out of the JSON
    // form. A promotion id or a hidden flag set here would be lost on the way and fail the
    // comparison.
    Slide text;
    text.kind = SlideKind::text;
    text.seconds = 10;
    text.headline = QStringLiteral("Open late");
    text.backgroundHex = QStringLiteral("#0A0B0C");
    text.headlineSize = HeadlineSize::small;
    text.textPosition = TextPlace::top;
    text.textAlign = TextLineUp::centre;
    // The single microsecond would vanish in a form that stops at milliseconds, so the comparison
    // also guards the precision of the times.
    text.startsAt = shopTime(at(9, 8h + 1us));
    text.endsAt = shopTime(at(9, 20h));
    QCOMPARE(Slide::fromJson(text.toJson()), text);

    Slide image;
    image.kind = SlideKind::image;
    image.mediaKey = QStringLiteral("a/b/c.jpg");
    QCOMPARE(Slide::fromJson(image.toJson()), image);
  }

  void rowFormWritesEveryKeyInOrder() {
    const Slide slide = fullTextSlide();
    // The row uses snake case names and writes each member whatever the kind. The flags take
    // different shapes: hidden becomes the text "1" under hidden_at, own the number 1. The start
    // loses its last 5 µs. The template data is spliced in from its own toJson, whose exact form
    // another test pins down.
    const QString expected =
        R"({"kind":"text","seconds":12,"media_url":"https://cdn.example/a.png","headline":"Fresh bread\ndaily",)"
        R"("body":"Baked here","background":"burnt_orange","headline_size":"xlarge","text_position":"middle",)"
        R"("text_align":"centre","promotion_id":"promo-1","starts_at":"2025-03-09T14:05:07.120Z",)"
        R"("ends_at":"2025-03-16T23:59:00.000Z","hidden_at":"1","own":1,"display_template":"meal_deal",)"
        R"("template_data":)" +
        text(slide.templateData->toJson()) + "}";
    QCOMPARE(text(slide.toRow()), expected);

    // Unset values appear as null here, where the JSON form of a text slide leaves out unset
    // dates. Only the seconds, the looks with defaults, the kind and the own flag have a value.
    QCOMPARE(
        text(Slide().toRow()),
        R"({"kind":"text","seconds":8,"media_url":null,"headline":null,"body":null,"background":null,)"
        R"("headline_size":"medium","text_position":"bottom","text_align":"left","promotion_id":null,)"
        R"("starts_at":null,"ends_at":null,"hidden_at":null,"own":0,"display_template":null,"template_data":null})");

    // With a named and a hex background both set, the hex text wins in either form, so the name is
    // not written and cannot be read back.
    Slide both;
    both.background = SlideBackground::plum;
    both.backgroundHex = QStringLiteral("#123456");
    QCOMPARE(text(both.toRow()["background"]), R"("#123456")");
    QCOMPARE(text(both.toJson()["background"]), R"("#123456")");
  }

  void rowFormReadsBack() {
    Slide slide = fullTextSlide();
    // The row keeps times to the millisecond and carries no media key or automatic flag.
    slide.startsAt = shopTime(at(9, 14h + 5min + 7s + 120ms));
    slide.mediaKey.reset();
    QCOMPARE(slideOfRow(slide.toRow()), slide);

    // These two values are set on purpose to show that the row drops them: they come back empty
    // and false, while the media address survives.
    Slide picture;
    picture.kind = SlideKind::image;
    picture.mediaKey = QStringLiteral("shop/a.png");
    picture.automatic = true;
    picture.mediaUrl = QStringLiteral("https://cdn.example/a.png");
    const Slide back = slideOfRow(picture.toRow());
    QVERIFY(!back.mediaKey);
    QVERIFY(!back.automatic);
    QCOMPARE(back.mediaUrl, picture.mediaUrl);
  }

  void rowValuesReadAsTheRowMeansThem_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("own");
    QTest::addColumn<std::optional<DisplayTemplate>>("displayTemplate");
    QTest::addColumn<bool>("hasData");
    using Template = std::optional<DisplayTemplate>;
    // A text under hidden_at hides the slide, be it the "1" that toRow writes or a time. Null or a
    // missing key leaves it showing.
    QTest::newRow("hidden time, own 0") << R"({"own":0,"hidden_at":"1"})" << true << false << Template() << false;
    QTest::newRow("hidden at a time") << R"({"hidden_at":"2025-03-09T10:00:00Z"})" << true << false << Template()
                                      << false;
    QTest::newRow("own true") << R"({"own":true,"hidden_at":null})" << false << true << Template() << false;
    // For own, true and the number 1 count as yes. The text "1" and the number 2 read as no
    // without an exception, whereas Slide::fromJson throws on a flag given as text.
    QTest::newRow("own as text") << R"({"own":"1"})" << false << false << Template() << false;
    QTest::newRow("own 2") << R"({"own":2})" << false << false << Template() << false;
    QTest::newRow("template key") << R"({"display_template":"was_now","template_data":{"big":"£2"}})" << false << false
                                  << Template(DisplayTemplate::wasNow) << true;
    QTest::newRow("template member name")
        << R"({"display_template":"wasNow"})" << false << false << Template() << false;
    // Template data must be a JSON object. A string is not parsed, even when it holds valid JSON,
    // and it yields no data without an error; the template itself is still read.
    QTest::newRow("template data a string") << R"({"display_template":"message","template_data":"{}"})" << false
                                            << false << Template(DisplayTemplate::message) << false;
  }
  void rowValuesReadAsTheRowMeansThem() {
    QFETCH(QString, row);
    QFETCH(bool, hidden);
    QFETCH(bool, own);
    QFETCH(std::optional<DisplayTemplate>, displayTemplate);
    QFETCH(bool, hasData);
    const Slide slide = slideOfRow(OrderedJson::parse(row.toStdString()));
    QCOMPARE(slide.hidden, hidden);
    QCOMPARE(slide.own, own);
    QCOMPARE(slide.displayTemplate, displayTemplate);
    QCOMPARE(slide.templateData.has_value(), hasData);
  }

  void rowOfUnknownKindIsATextSlide() {
    // Only the unknown kind is replaced by the default; the members beside it keep the values they
    // were given.
    const Slide slide = slideOfRow(parsed(R"({"kind":"carousel","seconds":12,"text_position":"top"})"));
    QCOMPARE(slide.kind, SlideKind::text);
    QCOMPARE(slide.seconds, 12);
    QCOMPARE(slide.textPosition, TextPlace::top);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, slideOfRow(parsed(R"({"seconds":"12"})")));
    // Leniency over template data ends at its outer type: once it is an object, its contents are
    // checked, and a number among the items throws.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, slideOfRow(parsed(R"({"template_data":{"items":[1]}})")));
  }

  void withTemplateChangesOnlyTheTemplate() {
    const Slide slide = fullTextSlide();
    const Slide plain = slide.withTemplate(std::nullopt, std::nullopt);
    QVERIFY(!plain.displayTemplate);
    QVERIFY(!plain.templateData);
    // Putting the template and its data back must give the first slide again, so one comparison
    // shows that no other compared field was touched on the way.
    QCOMPARE(plain.withTemplate(slide.displayTemplate, slide.templateData), slide);
  }

  void titleNamesTheSlide_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("title");
    // The title of a picture or video is the part of its key after the last slash, or the kind's
    // label when there is no key. Its headline plays no part.
    QTest::newRow("video file name") << R"({"kind":"video","mediaKey":"shops/12/intro.mp4"})"
                                     << "intro.mp4";
    QTest::newRow("key without folders") << R"({"kind":"image","mediaKey":"logo.png"})"
                                         << "logo.png";
    QTest::newRow("picture without key") << R"({"kind":"image"})"
                                         << "Image";
    QTest::newRow("video without key") << R"({"kind":"video","headline":"Ignored"})"
                                       << "Video";
    // An empty key is still a key, so the title is empty; only an absent one brings in the label.
    // Headlines follow the same rule.
    QTest::newRow("empty key") << R"({"kind":"image","mediaKey":""})"
                               << "";
    // Text and promotion slides take the headline up to its first line break, and ignore a media
    // key.
    QTest::newRow("first headline line") << R"({"kind":"text","headline":"Fresh bread\nevery morning"})"
                                         << "Fresh bread";
    QTest::newRow("text without headline") << R"({"kind":"text","mediaKey":"a.png"})"
                                           << "Text";
    QTest::newRow("promotion without headline") << R"({"kind":"promotion"})"
                                                << "Promotion";
    QTest::newRow("empty headline") << R"({"kind":"promotion","headline":""})"
                                    << "";
  }
  void titleNamesTheSlide() {
    QFETCH(QString, json);
    QFETCH(QString, title);
    QCOMPARE(Slide::fromJson(OrderedJson::parse(json.toStdString())).title(), title);
  }

  void finishedByHidingOrByItsEnd() {
    // finished() compares the end with the current time, so the clock is held at noon on 9 March.
    // An end at 11:59:59 has passed and one at 12:00:01 has not, until the clock moves on 2
    // seconds to 12:00:02.
    FakeClock clock(at(9, 12h));
    Slide slide;
    QVERIFY(!slide.finished());
    slide.endsAt = shopTime(at(9, 12h) - 1s);
    QVERIFY(slide.finished());
    slide.endsAt = shopTime(at(9, 12h) + 1s);
    QVERIFY(!slide.finished());
    clock.advance(2s);
    QVERIFY(slide.finished());

    // The slide's dates run from the 20th to the 21st, well after the held time, so only the
    // hidden flag can make it finished.
    Slide hidden;
    hidden.hidden = true;
    hidden.startsAt = shopTime(at(20, 0h));
    hidden.endsAt = shopTime(at(21, 0h));
    QVERIFY(hidden.finished());
  }

  void wordsStandOnTheSlidesColour() {
    // Adds one source of colour at a time to show their order: the fallback serves when the slide
    // has none, a named background replaces it, and a valid hex text beats the name.
    const QColor fallback(1, 2, 3);
    Slide slide;
    QCOMPARE(slide.shownOn(fallback), fallback);
    slide.background = SlideBackground::green;
    QCOMPARE(slide.shownOn(fallback), QColor(0x14, 0x62, 0x2F));
    slide.backgroundHex = QStringLiteral("#ABCDEF");
    QCOMPARE(slide.shownOn(fallback), QColor(0xAB, 0xCD, 0xEF));
    // A hex text set by hand that is no colour leaves the named background.
    slide.backgroundHex = QStringLiteral("#ABCDEG");
    QCOMPARE(slide.shownOn(fallback), QColor(0x14, 0x62, 0x2F));
  }

  void templateDataDefaultsAndRoundTrip() {
    const TemplateData empty = TemplateData::fromJson(OrderedJson::object());
    QCOMPARE(empty, TemplateData());
    QCOMPARE(empty.worthLabel, QStringLiteral("Was"));
    QVERIFY(empty.name.isEmpty() && empty.big.isEmpty() && empty.items.isEmpty() && !empty.wasPence);
    // Unlike a slide's JSON form, this one writes each member even when unset: plain texts as "",
    // lists as [], optional values as null. The label "Was" is the one default with wording.
    QCOMPARE(text(empty.toJson()),
             R"({"name":"","title":"","kicker":"","big":"","wasPence":null,"savePence":null,"pictures":[],)"
             R"("groups":[],"memberPence":null,"normalPence":null,"ends":null,"headline":null,"line":null,)"
             R"("items":[],"tags":[],"joiner":null,"pick":null,"worthLabel":"Was"})");

    TemplateData full;
    full.name = QStringLiteral("Meal deal");
    full.title = QStringLiteral("Any 3 for £4.00");
    full.kicker = QStringLiteral("ONLY");
    full.big = QStringLiteral("£4\n.00");
    full.wasPence = 520;
    full.savePence = 120;
    // The second picture is deliberately missing. It has to survive as an empty entry, since
    // dropping it would change the length of the list and shift any picture after it.
    full.pictures = {QStringLiteral("https://cdn.example/a.png"), std::nullopt};
    full.groups = {{QStringLiteral("Main"), QStringLiteral("Sandwich"), std::nullopt},
                   {QStringLiteral("Drink"), QStringLiteral("Cola"), QStringLiteral("https://cdn.example/c.png")}};
    full.memberPence = 350;
    full.normalPence = 400;
    full.ends = QStringLiteral("Ends Sunday");
    full.headline = QStringLiteral("Hello");
    full.line = QStringLiteral("there");
    full.items = {QStringLiteral("Sandwich"), QStringLiteral("Cola")};
    full.tags = {QStringLiteral("MAIN")};
    full.joiner = QStringLiteral("+");
    full.pick = QStringLiteral("Pick one");
    full.worthLabel = QStringLiteral("Worth");
    QCOMPARE(TemplateData::fromJson(full.toJson()), full);
    QCOMPARE(text(full.toJson()["groups"][0]), R"({"name":"Main","product":"Sandwich","picture":null})");

    // Members missing from a group read as empty text. A null picture keeps its place in the list,
    // and a null label takes the same default as a missing one.
    const TemplateData partial =
        TemplateData::fromJson(parsed(R"({"groups":[{"picture":"p.png"}],"pictures":[null],"worthLabel":null})"));
    QCOMPARE(partial.groups.value(0), (TemplateGroup{QString(), QString(), QStringLiteral("p.png")}));
    QCOMPARE(partial.pictures, (QList<std::optional<QString>>{std::nullopt}));
    QCOMPARE(partial.worthLabel, QStringLiteral("Was"));
  }

  void templateDataRefusesWrongTypes_data() {
    QTest::addColumn<QString>("json");
    // Items and tags must all be text, so a null among them throws, although the pictures list
    // accepts null for a missing picture.
    QTest::newRow("item not text") << R"({"items":["a",2]})";
    QTest::newRow("tag null") << R"({"tags":[null]})";
    QTest::newRow("amount with a fraction") << R"({"wasPence":1.5})";
    QTest::newRow("picture a number") << R"({"pictures":[3]})";
    QTest::newRow("items not a list") << R"({"items":"a"})";
    QTest::newRow("group not an object") << R"({"groups":["Main"]})";
  }
  void templateDataRefusesWrongTypes() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, TemplateData::fromJson(OrderedJson::parse(json.toStdString())));
  }

  // The shop's colour text is read more loosely than a slide's background: blanks around it are
  // ignored. The hash sign and all six digits are still needed, and whatever fails that gives the
  // standard colour, just as no text does.
  void displayColourOfTheShopsText_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QColor>("colour");
    const QColor standard(0xF4, 0xEF, 0xE6);
    QTest::newRow("valid") << std::optional<QString>("#1A2B3C") << QColor(0x1A, 0x2B, 0x3C);
    QTest::newRow("lower case, blanks around") << std::optional<QString>("  #1a2b3c ") << QColor(0x1A, 0x2B, 0x3C);
    QTest::newRow("no hash sign") << std::optional<QString>("1A2B3C") << standard;
    QTest::newRow("five digits") << std::optional<QString>("#1A2B3") << standard;
    QTest::newRow("none") << std::optional<QString>() << standard;
    QTest::newRow("empty") << std::optional<QString>("") << standard;
  }
  void displayColourOfTheShopsText() {
    QFETCH(std::optional<QString>, text);
    QFETCH(QColor, colour);
    QCOMPARE(displayColourOf(text), colour);
    // Both the parsed colours and the standard one must be fully opaque.
    QCOMPARE(displayColourOf(text).alpha(), 255);
  }
};

// This main creates a QCoreApplication and no window system connection, which is enough because
// QColor is a plain value. The moc file is included below because the Q_OBJECT class is defined in
// a source file, not a header.
QTEST_GUILESS_MAIN(TestSlide)
#include "tst_slide.moc"
