// The customer display's decisions, without drawing: which screen a run of
// messages shows on fake time, the stage's shape and canvas, the basket's
// sums and words, the slideshow's timing, and the link's address from the
// command line.
#include <QBuffer>
#include <QTest>

#include <chrono>

#include "app/start/display_window.h"
#include "app/start/runner_command_line.h"
#include "display_messages.h"
#include "features/customer_display/presentation/basket_screen.h"
#include "features/customer_display/presentation/customer_display_view_controller.h"
#include "features/customer_display/data/display_hooks.h"
#include "features/customer_display/presentation/display_link.h"
#include "features/customer_display/presentation/display_stage_fit.h"
#include "features/customer_display/presentation/display_text.h"
#include "features/customer_display/presentation/slide_view_facts.h"
#include "features/customer_display/presentation/slideshow_controller.h"
#include "support/fake_clock.h"

using namespace display_fixtures;
using namespace std::chrono_literals;

// Timed tests make their FakeClock before the controller, so that the controller's timers run on
// fake time. The display hooks are shared by the whole process, so a test that sets them puts back
// an empty DisplayHooks at its end.
class TestDisplayView : public QObject {
  Q_OBJECT
 private slots:
  // Each step is a message ("sale", "thanks", "thanks/0" with its thank-you
  // seconds, "idle", "idle+slides") or a wait ("+4" seconds); after each the
  // screen shown.
  void theScreenFollowsTheMessagesAndTheThankYouTime_data() {
    // The two lists run in step: screens[i] is what must show right after steps[i], so they need
    // the same length.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("screens");
    // Thanks holds for 5 seconds by default here. The idle message arrives at once but has to
    // wait: at 4 seconds thanks still shows, at 5 the idle screen takes over.
    QTest::newRow("thanks stays its seconds after the till goes idle")
        << QStringList{"sale", "thanks", "idle", "+4", "+1"}
        << QStringList{"display-sale", "display-thanks", "display-thanks", "display-thanks", "display-idle"};
    // The +10 runs well past the moment the dropped thank-you would have ended, which shows that
    // its timer no longer changes the screen.
    QTest::newRow("a new sale ends thanks at once")
        << QStringList{"thanks", "+2", "sale", "+10"}
        << QStringList{"display-thanks", "display-thanks", "display-sale", "display-sale"};
    // The period counts from the first thanks: 3 + 2 = 5 seconds ends it, where a restart would
    // have held it until 8.
    QTest::newRow("a second thanks does not restart the period")
        << QStringList{"thanks", "+3", "thanks", "+2"}
        << QStringList{"display-thanks", "display-thanks", "display-thanks", "display-idle"};
    // The seconds are held between 1 and 60: 0 is raised to 1, so thanks still shows at 0.9
    // seconds, and in the next row 90 is cut to 60.
    QTest::newRow("0 seconds hold for 1")
        << QStringList{"thanks/0", "+0.9", "+0.1"} << QStringList{"display-thanks", "display-thanks", "display-idle"};
    QTest::newRow("90 seconds hold for 60")
        << QStringList{"thanks/90", "+59", "+1"} << QStringList{"display-thanks", "display-thanks", "display-idle"};
    QTest::newRow("idle from the start") << QStringList{"idle"} << QStringList{"display-idle"};
    QTest::newRow("thanks after a sale is over stays thanks while idle")
        << QStringList{"thanks", "idle", "idle", "+5", "sale"}
        << QStringList{"display-thanks", "display-thanks", "display-thanks", "display-idle", "display-sale"};
  }
  void theScreenFollowsTheMessagesAndTheThankYouTime() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, screens);
    FakeClock clock;
    CurrentDisplayMessage current;
    CustomerDisplayViewController view(current);
    // Before the first message there is no screen to name, and the name is empty rather than idle.
    QCOMPARE(view.screen(), QString());
    for (qsizetype i = 0; i < steps.size(); ++i) {
      const QString step = steps[i];
      if (step.startsWith(QLatin1Char('+'))) {
        // Waits may be fractions of a second, so they are turned into whole microseconds: "+0.9"
        // becomes 900000.
        clock.advance(Micros(static_cast<std::int64_t>(step.mid(1).toDouble() * 1e6)));
      } else {
        // The part after a slash is the thank-you time: "thanks/90" gives phase "thanks" and 90
        // seconds, while a plain "thanks" gets 5.
        const QStringList parts = step.split(QLatin1Char('/'));
        const QString phase = parts[0].section(QLatin1Char('+'), 0, 0);
        const std::int64_t seconds = parts.size() > 1 ? parts[1].toLongLong() : 5;
        // The phase is dereferenced unchecked, so a step in the data must begin with a key that
        // displayPhaseFromKey knows.
        current.set(message(*displayPhaseFromKey(phase), seconds));
      }
      QVERIFY2(view.screen() == screens[i], qPrintable(QStringLiteral("after %1: %2").arg(step, view.screen())));
    }
  }

  // The link belongs to the finished sale: the next sale message must clear both the link and the
  // QR code, or a customer could be shown the receipt of the one before.
  void aNewSaleForgetsTheReceiptLink() {
    FakeClock clock;
    CurrentDisplayMessage current;
    CustomerDisplayViewController view(current);
    current.set(message(DisplayPhase::thanks));
    QVERIFY(view.showQr());
    QCOMPARE(view.receiptLink(), QStringLiteral("https://r.example/abc"));
    current.set(message(DisplayPhase::sale));
    QCOMPARE(view.receiptLink(), QString());
    QVERIFY(!view.showQr());
  }

  void idleShowsTheSlidesOrTheShopsName() {
    FakeClock clock;
    CurrentDisplayMessage current;
    CustomerDisplayViewController view(current);
    current.set(message(DisplayPhase::idle));
    QVERIFY(view.idleLogo());
    QCOMPARE(view.businessName(), QStringLiteral("Corner Stores"));
    // The phase stays idle and just the slides change, so the view has to swap the shop's name for
    // the slideshow without a change of screen.
    current.set(message(DisplayPhase::idle, 5, {textSlide("Fresh bread daily")}));
    QVERIFY(!view.idleLogo());
    QVERIFY(view.idleSlides());
    QVERIFY(view.idleSlides()->hasSlide());
  }

  // From a ratio of 1.5 upwards the stage is wide with a canvas 1280 across, below it 1024. The
  // height follows the monitor's own proportions, rounded: 1366 × 768 gives 1280 × 768 / 1366 =
  // 719.6, so 720.
  void theStageFitsTheMonitor_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("designWidth");
    QTest::addColumn<int>("designHeight");
    QTest::newRow("1920 × 1080") << 1920.0 << 1080.0 << true << 1280 << 720;
    QTest::newRow("1366 × 768") << 1366.0 << 768.0 << true << 1280 << 720;
    // The limit itself counts as wide: 1500 / 1000 is exactly 1.5, and 1280 / 1.5 = 853.3 gives a
    // height of 853.
    QTest::newRow("exactly 1.5") << 1500.0 << 1000.0 << true << 1280 << 853;
    QTest::newRow("1440 × 900") << 1440.0 << 900.0 << true << 1280 << 800;
    QTest::newRow("1280 × 1024") << 1280.0 << 1024.0 << false << 1024 << 819;
    QTest::newRow("upright") << 1080.0 << 1920.0 << false << 1024 << 1820;
    // A window without a size has no ratio to work from, so it gets a fixed canvas of 1024 × 768.
    QTest::newRow("not laid out") << 0.0 << 0.0 << false << 1024 << 768;
  }
  void theStageFitsTheMonitor() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, wide);
    QFETCH(int, designWidth);
    QFETCH(int, designHeight);
    const StageLayout layout = stageLayoutFor(width, height);
    QCOMPARE(layout.shape == DisplayShape::wide, wide);
    QCOMPARE(layout.designWidth, designWidth);
    QCOMPARE(layout.designHeight, designHeight);
  }

  void theBasketAddsUpWhatTheCustomerSees() {
    // The saving is a line of its own with negative pence and a count of 0, so plain sums work:
    // 250 + 100 - 50 = 300 to pay, and 1 + 1 + 0 = 2 items.
    const QList<DisplayLine> lines{
        {"Oat milk 1L", 1, 250, false}, {"Bread", 1, 100, false}, {"Meal deal", 0, -50, true}};
    TillDisplaySettings settings;
    BasketScreenFacts facts = basketScreenFacts(settings, lines, std::nullopt, {});
    QCOMPARE(facts.totalText, QStringLiteral("£3.00"));
    QCOMPARE(facts.countText, QStringLiteral("2 items"));
    QVERIFY(facts.showSavedTotal);
    QCOMPARE(facts.savedText, QStringLiteral("£0.50"));
    QCOMPARE(facts.rows.size(), 3);
    // The row reads "Saving" instead of the promotion's name "Meal deal", which the line still
    // carries.
    QCOMPARE(facts.rows[2].name, QStringLiteral("Saving"));
    QCOMPARE(facts.rows[2].amount, QStringLiteral("-£0.50"));
    QCOMPARE(facts.paymentState, QString());

    // Hiding savings takes away the row and the saved total but not the money: the total stays
    // £3.00, although the two rows left add up to £3.50.
    settings.showSavings = false;
    facts = basketScreenFacts(settings, lines, std::nullopt, {});
    QVERIFY(!facts.showSavedTotal);
    QCOMPARE(facts.rows.size(), 2);
    QCOMPARE(facts.totalText, QStringLiteral("£3.00"));
  }

  // The basket in these rows comes to 300 pence: 100 paid leaves 200 to pay, 200 + 100 settles it
  // with no amount to show, and 1000 gives 700 change.
  void thePaymentStateFollowsWhatWasPaid_data() {
    QTest::addColumn<QList<std::int64_t>>("paid");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("amount");
    QTest::newRow("part paid") << QList<std::int64_t>{100} << "To pay"
                               << "£2.00";
    QTest::newRow("in full") << QList<std::int64_t>{200, 100} << "Paid in full"
                             << "";
    QTest::newRow("change") << QList<std::int64_t>{1000} << "Change"
                            << "£7.00";
  }
  void thePaymentStateFollowsWhatWasPaid() {
    QFETCH(QList<std::int64_t>, paid);
    QFETCH(QString, state);
    QFETCH(QString, amount);
    QList<DisplayPayment> payments;
    for (std::int64_t pence : paid) payments.append({"Cash", pence});
    const DisplayOffer offer{"Crisps", "3 for £2", "Add 1 more", std::nullopt, false};
    const BasketScreenFacts facts = basketScreenFacts({}, {{"Crisps", 3, 300, false}}, offer, payments);
    QCOMPARE(facts.paymentState, state);
    QCOMPARE(facts.paymentStateAmount, amount);
    // The nudge goes once the customer has begun paying.
    QVERIFY(!facts.showOfferBand);
    // The same offer and basket without a payment do show the band, so it is the payment that
    // hides it above.
    QVERIFY(basketScreenFacts({}, {{"Crisps", 3, 300, false}}, offer, {}).showOfferBand);
  }

  void aTallBasketIsDrawnSmaller() {
    // The arguments are the basket's height, then the width and height there is for it. A basket
    // of 300 fits into 600 and keeps its size; it is not enlarged to fill the space.
    const BasketFit fits = basketFit(300, 800, 600);
    QCOMPARE(fits.scale, 1.0);
    // A basket of 800 in a height of 400 is drawn at 400 / 800 = 0.5. The size given back is the
    // one before scaling, 600 / 0.5 = 1200 by 400 / 0.5 = 800, so that the drawn result fills the
    // space exactly.
    const BasketFit shrinks = basketFit(800, 600, 400);
    QCOMPARE(shrinks.scale, 0.5);
    QCOMPARE(shrinks.width, 1200.0);
    QCOMPARE(shrinks.height, 800.0);
  }

  void earlierItemsCountOnlyRowsWhollyOutOfView() {
    QVariantList rows;
    for (int i = 0; i < 4; ++i) rows.append(QVariantMap{{"saving", false}});
    // The saving row ends at 46 + 36 = 82 and pushes the second item's end to 128. It adds height
    // but is not itself counted as an item.
    rows.insert(1, QVariantMap{{"saving", true}});
    // Item rows end at 46, 128, 174, 220; a saving row of 36 sits after the first.
    QCOMPARE(earlierItemsText(itemRowBottoms(rows), 0), QString());
    // A sliver of a row does not keep it in view: 44 already counts the row ending at 46, and 127
    // the one ending at 128. At 100 the saving row has gone too, yet the count stays at 1.
    QCOMPARE(earlierItemsText(itemRowBottoms(rows), 44), QStringLiteral("and 1 earlier item"));
    QCOMPARE(earlierItemsText(itemRowBottoms(rows), 127), QStringLiteral("and 2 earlier items"));
    QCOMPARE(earlierItemsText(itemRowBottoms(rows), 100), QStringLiteral("and 1 earlier item"));
  }

  void thankYouWordsAndQr() {
    TillDisplaySettings settings;
    // Words made of blanks count as none and fall back to the standard ones; other words are
    // trimmed at both ends.
    settings.thankYou = QStringLiteral("   ");
    QCOMPARE(thankYouWords(settings), QStringLiteral("Thank you"));
    settings.thankYou = QStringLiteral("  Cheers!  ");
    QCOMPARE(thankYouWords(settings), QStringLiteral("Cheers!"));
    QVERIFY(!showsReceiptQr(settings, std::nullopt));
    // A link that is present but empty gives no QR code either, and further down the setting
    // switches it off even for a good link.
    QVERIFY(!showsReceiptQr(settings, QString()));
    QVERIFY(showsReceiptQr(settings, QStringLiteral("https://r")));
    settings.thankYouQr = false;
    QVERIFY(!showsReceiptQr(settings, QStringLiteral("https://r")));
  }

  void aLongNameIsCutInTheMiddleAndKeepsItsQuantity() {
    QFont font;
    font.setPixelSize(26);
    const QString name = QStringLiteral("Extra mature Cornish cheddar cheese, sliced 400g");
    const QString mark = quantityMark(3);
    QCOMPARE(mark, QStringLiteral(" × 3"));
    const double width = 300;
    const QString shown = fittedItemName(name, mark, font, width);
    QVERIFY(shown.contains(QChar(0x2026)));
    QVERIFY(shown.startsWith(QStringLiteral("Extra")));
    // Where exactly the cut falls depends on the font of the PC running the test, so a shorter
    // remainder of the name's end is accepted too.
    QVERIFY(shown.endsWith(QStringLiteral("400g")) || shown.endsWith(QStringLiteral("0g")));
    const QFontMetricsF metrics(font);
    // The quantity mark shares the width with the name, so the name has to be cut to what the mark
    // leaves of the 300.
    QVERIFY(metrics.horizontalAdvance(shown + mark) <= width);
    QCOMPARE(fittedItemName(QStringLiteral("Bread"), mark, font, width), QStringLiteral("Bread"));
    QCOMPARE(quantityMark(1), QString());
  }

  void slidesAdvanceOnTheirOwnTime() {
    FakeClock clock;
    SlideshowController show(false);
    // A slide key holds the position and then a replay count. The slides last 4, 6 and 8 seconds,
    // so the position moves at 4, 10 and 18 seconds, the last time back to 0.
    show.setSlides({textSlide("One", 4), textSlide("Two", 6), textSlide("Three", 8)}, BannerAnimation::fade,
                   defaultDisplayColour());
    QCOMPARE(show.slideKey(), QStringLiteral("at-0-0"));
    clock.advance(4s);
    QCOMPARE(show.slideKey(), QStringLiteral("at-1-0"));
    clock.advance(6s);
    QCOMPARE(show.slideKey(), QStringLiteral("at-2-0"));
    clock.advance(8s);
    QCOMPARE(show.slideKey(), QStringLiteral("at-0-0"));
    // Fewer slides than the position: back to the first.
    clock.advance(4s);
    clock.advance(6s);
    QCOMPARE(show.position(), 2);
    // Position 2 does not exist in a list of two, so the show must return to 0 rather than point
    // past the end.
    show.setSlides({textSlide("One"), textSlide("Two")}, BannerAnimation::fade, defaultDisplayColour());
    QCOMPARE(show.position(), 0);
  }

  void oneSlideStaysAndHiddenOrEndedSlidesAreLeftOut() {
    FakeClock clock;
    SlideshowController show(false);
    show.setSlides({textSlide("Only")}, BannerAnimation::none, defaultDisplayColour());
    // A single slide has nothing to move on to, so no timer may be left waiting on the clock.
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
    Slide hidden = textSlide("Hidden");
    hidden.hidden = true;
    Slide ended = textSlide("Ended");
    // The end is set one hour before the till's present time, so this slide has run out; with the
    // other one hidden, the show is left empty.
    ended.endsAt = shopTime(tillNow() - 1h);
    show.setSlides({hidden, ended}, BannerAnimation::none, defaultDisplayColour());
    QVERIFY(!show.hasSlide());
  }

  void aVideoWaitsForItsFileAndReplaysWhenAlone() {
    FakeClock clock;
    bool ready = false;
    displayHooks().displayVideoBuilder = QUrl(QStringLiteral("qrc:/video.qml"));
    // The hook reads the local flag by reference, so the test can make the file "arrive" later;
    // the hooks are emptied before the flag goes out of scope.
    displayHooks().displayVideoReady = [&ready](const QString&) { return ready; };
    Slide video;
    video.kind = SlideKind::video;
    video.mediaUrl = QStringLiteral("https://cdn.example/advert.mp4");
    SlideshowController show(false);
    show.setSlides({video, textSlide("Bread", 5)}, BannerAnimation::fade, defaultDisplayColour());
    QCOMPARE(show.shown().size(), 1);
    // The other slide still shows; it is alone, so no advance timer, only the re-check.
    clock.advance(5s);
    QCOMPARE(show.shown().size(), 1);
    // Changing the flag tells the controller nothing. The video joins the show when the next
    // check, within 5 seconds, asks the hook again.
    ready = true;
    clock.advance(5s);
    QCOMPARE(show.shown().size(), 2);

    show.setSlides({video}, BannerAnimation::fade, defaultDisplayColour());
    const QString first = show.slideKey();
    // With one video the position cannot move, so a finished play raises the replay count instead
    // and the key goes from at-0-0 to at-0-1.
    show.slideDone(first);
    QCOMPARE(show.slideKey(), QStringLiteral("at-0-1"));
    // A stale done from the slide before changes nothing.
    show.slideDone(first);
    QCOMPARE(show.slideKey(), QStringLiteral("at-0-1"));
    // No done arrives for this second play, yet 120 seconds later the count has gone up once more:
    // a silent player does not hold up the show for good.
    clock.advance(120s);
    QCOMPARE(show.slideKey(), QStringLiteral("at-0-2"));
    displayHooks() = DisplayHooks{};
  }

  // The view depends on more than the kind: a promotion needs a template to be drawn as a poster
  // and otherwise shows its words, and a video needs an installed player.
  void eachSlideKindHasItsView_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withTemplate");
    QTest::addColumn<bool>("player");
    QTest::addColumn<QString>("mode");
    QTest::newRow("poster") << "promotion" << true << false << "template";
    QTest::newRow("promotion without a template") << "promotion" << false << false << "words";
    QTest::newRow("picture") << "image" << false << false << "image";
    QTest::newRow("video without a player") << "video" << false << false << "video-placeholder";
    QTest::newRow("video") << "video" << false << true << "video";
    QTest::newRow("text") << "text" << false << false << "words";
  }
  void eachSlideKindHasItsView() {
    QFETCH(QString, kind);
    QFETCH(bool, withTemplate);
    QFETCH(bool, player);
    QFETCH(QString, mode);
    // The builder hook is what tells the facts that a player exists, so it must be set before they
    // are asked for.
    if (player) displayHooks().displayVideoBuilder = QUrl(QStringLiteral("qrc:/video.qml"));
    Slide slide = textSlide(QStringLiteral("Words"));
    slide.kind = slideKindFromKey(kind);
    slide.mediaUrl = QStringLiteral("https://cdn.example/media");
    if (withTemplate) slide = slide.withTemplate(DisplayTemplate::bigDeal, TemplateData{});
    QCOMPARE(slideViewFacts(slide, defaultDisplayColour(), false).value(QStringLiteral("mode")).toString(), mode);
    displayHooks() = DisplayHooks{};
  }

  void aCachedPictureComesFromTheCache() {
    displayHooks().displayPictureSource = [](const QString& address) -> std::optional<QByteArray> {
      if (address.endsWith(QStringLiteral("cached.png"))) return QByteArray("png");
      return std::nullopt;
    };
    QCOMPARE(pictureSourceOf(QStringLiteral("https://cdn.example/cached.png")),
             QStringLiteral("image://display-picture/https%3A%2F%2Fcdn.example%2Fcached.png"));
    QCOMPARE(pictureSourceOf(QStringLiteral("https://cdn.example/other.png")),
             QStringLiteral("https://cdn.example/other.png"));
    displayHooks() = DisplayHooks{};
    QCOMPARE(pictureSourceOf(QStringLiteral("https://cdn.example/cached.png")),
             QStringLiteral("https://cdn.example/cached.png"));
  }

  // The expected number is an index into the three monitors, of which 0 is the main one. An empty
  // name, an unknown name and the main one's own name all end at 1, the first of the others.
  void theDisplayWindowGoesOnTheNamedMonitorNeverTheMainOne_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("chosen");
    QTest::newRow("no name: the first besides the main one") << "" << 1;
    QTest::newRow("a part of the name, any case") << "display3" << 2;
    QTest::newRow("a name nobody has") << "HDMI" << 1;
    QTest::newRow("the main one's name") << "DISPLAY1" << 1;
  }
  void theDisplayWindowGoesOnTheNamedMonitorNeverTheMainOne() {
    QFETCH(QString, screen);
    QFETCH(int, chosen);
    const QList<DisplayScreenFacts> monitors{{"\\\\.\\DISPLAY1", true},
                                             {"\\\\.\\DISPLAY2", false},
                                             {"\\\\.\\DISPLAY3", false}};
    QCOMPARE(displayScreenIndex(monitors, screen), chosen);
    // With the main monitor alone there is nowhere to put the window, and -1 says so whatever name
    // was asked for.
    QCOMPARE(displayScreenIndex({monitors[0]}, screen), -1);
    // When the switch is given twice the first value wins, and the backslashes of a monitor name
    // come through the joined command line unchanged.
    QCOMPARE(screenSwitchValue(argumentTextOf({"--customer-display", "--screen=\\\\.\\DISPLAY2", "--screen=x"})),
             QStringLiteral("\\\\.\\DISPLAY2"));
  }

  void theLinkAddressComesFromThePortAndTheKeyOnTheInput_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("address");
    const QByteArray key = QByteArray(64, 'c');
    // The line end closes the key on the input and must not turn up in the address.
    QTest::newRow("both") << QStringList{"--customer-display", "--port=4711"} << key + "\n"
                          << "ws://127.0.0.1:4711/?k=" + QString::fromLatin1(key);
    QTest::newRow("a key without its line end") << QStringList{"--port=4711"} << QByteArray("0a1b")
                                                << "ws://127.0.0.1:4711/?k=0a1b";
    QTest::newRow("only the first line") << QStringList{"--port=4711"} << QByteArray("0a1b\nffff\n")
                                         << "ws://127.0.0.1:4711/?k=0a1b";
    QTest::newRow("no port") << QStringList{"--customer-display"} << key + "\n" << "";
    QTest::newRow("nothing on the input") << QStringList{"--port=4711"} << QByteArray() << "";
    // A key on the command line is never taken: that is where others read it.
    QTest::newRow("a key on the command line") << QStringList{"--port=4711", "--key=0a1b"} << QByteArray() << "";
    // The port has to be a number as a whole: "47x" is refused rather than read as 47.
    QTest::newRow("not a port") << QStringList{"--port=47x"} << QByteArray("ab\n") << "";
    // An "&" would end the k value and start another parameter in the address, so such a key gives
    // no address at all.
    QTest::newRow("a key that would change the address") << QStringList{"--port=4711"} << QByteArray("ab&x\n")
                                                         << "";
  }
  void theLinkAddressComesFromThePortAndTheKeyOnTheInput() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, address);
    // The buffer stands in for the program's input and reads straight from the fetched bytes, so
    // those must outlive it.
    QBuffer given(&input);
    QVERIFY(given.open(QIODevice::ReadOnly));
    const std::optional<QUrl> url = displayLinkAddress(switchValue(arguments, QStringLiteral("--port=")),
                                                       readLinkKey(given));
    // A missing address is compared as an empty string, so the rows with "" expect that no link is
    // made.
    QCOMPARE(url ? url->toString() : QString(), address);
  }
};

QTEST_MAIN(TestDisplayView)
#include "tst_display_view.moc"
