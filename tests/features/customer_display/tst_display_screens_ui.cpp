// The customer's screens drawn offscreen as the display process draws them,
// from whole messages: the basket with savings, an offer and payments, the
// promotion banners at each position, a long basket on a short screen, the
// thank-you screen with its QR code, the shop's name and an idle slide, on
// wide and standard monitors. Each case saves a picture for review.
#include <QQuickItem>
#include <QTest>

#include "core/demo/mock_store.h"
#include "display_messages.h"
#include "features/customer_display/data/demo_display_data.h"
#include "keelson/format/shop_time.h"
#include "features/customer_display/presentation/customer_display_view_controller.h"
#include "features/customer_display/presentation/display_link.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

using namespace display_fixtures;

namespace {

// The whole customer display as the root item. It gets its controller under the name `view`, which
// every load below has to supply.
const QByteArray kApp = "import QtQuick\nimport Vantrel.CustomerDisplay\nCustomerDisplayApp { anchors.fill: parent }\n";

// The sums the cases rely on: 250 + 100 - 50 + 1125 - 100 = 1325 pence, shown as £13.25. The two
// saving lines make 50 + 100 = £1.50 saved and have quantity 0, so the items are 1 + 1 + 3 = 5.
// The cheese's 1125 is for all three packs, not for one.
DisplayMessage basket() {
  DisplayMessage shown = message(DisplayPhase::sale);
  shown.snapshot.lines = {
      {QStringLiteral("Oat milk 1L"), 1, 250, false},
      {QStringLiteral("Sourdough loaf"), 1, 100, false},
      {QStringLiteral("Meal deal"), 0, -50, true},
      {QStringLiteral("Extra mature Cornish cheddar cheese, sliced, family pack 400g"), 3, 1125, false},
      {QStringLiteral("Discount"), 0, -100, true},
  };
  shown.snapshot.offer =
      DisplayOffer{QStringLiteral("Walkers crisps, cheese & onion 6 × 25g"), QStringLiteral("Any 3 for £2.50"),
                   QStringLiteral("Add 1 more to save £0.80"), std::nullopt, false};
  return shown;
}

Slide banner() {
  Slide slide = textSlide(QStringLiteral("Fresh bread every morning"));
  slide.body = QStringLiteral("Baked in store from 7am");
  slide.background = SlideBackground::green;
  return slide;
}

// One message drawn on one monitor of the given size. The message is set before the QML is loaded,
// so the first thing drawn is already the right screen. A failed load is kept in `loaded` for the
// case to check, together with the harness's errors.
class Screen {
 public:
  explicit Screen(const DisplayMessage& shown, QSize size = QSize(1920, 1080)) : view(current) {
    current.set(shown);
    loaded = harness.load(kApp, {{QStringLiteral("view"), QVariant::fromValue(&view)}}, size);
    harness.settle();
  }
  // An item that is not there gives "<no name>" with its name filled in, so a failed comparison
  // says what was missing and an absent item never passes for an empty text.
  [[nodiscard]] QString text(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
  }
  // An item counts as shown only if its parents are visible too, as isVisible() takes them into
  // account. A missing item counts as not shown, so `!shows(...)` holds both for a hidden item and
  // for one never created.
  [[nodiscard]] bool shows(const QString& name) const {
    QQuickItem* item = harness.find(name);
    return item && item->isVisible();
  }

  // The order of these members matters: the controller is built on `current`, and the harness,
  // declared after both, is destroyed first, so the QML is gone before the controller it is bound
  // to.
  CurrentDisplayMessage current;
  CustomerDisplayViewController view;
  QmlHarness harness;
  bool loaded = false;
};

}  // namespace

class TestDisplayScreensUi : public QObject {
  Q_OBJECT
 private slots:
  void theBasketShowsItsLinesSavingsOfferAndTotal() {
    Screen screen(basket());
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    QCOMPARE(screen.text("display-item-count"), QStringLiteral("5 items"));
    QCOMPARE(screen.text("display-total"), QStringLiteral("£13.25"));
    QCOMPARE(screen.text("display-saved"), QStringLiteral("£1.50"));
    QVERIFY(screen.shows("display-offer"));
    QCOMPARE(screen.text("display-offer-step"), QStringLiteral("Add 1 more to save £0.80"));
    QVERIFY(!screen.shows("display-sale-banners"));
    // The long name gives way in the middle; its quantity stays whole.
    const QStringList qty = [&] {
      QStringList marks;
      for (QQuickItem* item : screen.harness.findAll("display-item-qty"))
        if (item->isVisible()) marks << item->property("text").toString();
      return marks;
    }();
    QCOMPARE(qty, QStringList{QStringLiteral(" × 3")});
    screen.harness.saveScreen("display-basket-offer-wide");
  }

  void paymentsReplaceTheOfferAndSayWhatIsLeft() {
    DisplayMessage shown = basket();
    // 1000 + 500 = 1500 pence paid against a total of 1325, so 175 are due back and the state
    // reads "Change". The offer is still in the message; it is the payments that hide it.
    shown.snapshot.payments = {{QStringLiteral("Card"), 1000}, {QStringLiteral("Cash"), 500}};
    shown.data.settings.palette = PosPalette::dark;
    Screen screen(shown, QSize(1280, 1024));
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    QVERIFY(!screen.shows("display-offer"));
    QCOMPARE(screen.text("display-payment-state"), QStringLiteral("Change"));
    QCOMPARE(screen.text("display-payment-amount"), QStringLiteral("£1.75"));
    screen.harness.saveScreen("display-basket-paid-dark-standard");
  }

  // A shop that turns its display dark during a sale sees the basket it has
  // turn dark, not only the next one.
  void aChangedPaletteReachesTheBasketOnScreen() {
    Screen screen(basket());
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    QQuickItem* column = screen.harness.find("display-basket");
    QVERIFY(column);
    // The light colour is checked first, so that the dark one below is known to come from the
    // second message.
    QCOMPARE(column->property("color").value<QColor>(), QColor("#FFFFFF"));
    DisplayMessage dark = basket();
    dark.data.settings.palette = PosPalette::dark;
    screen.current.set(dark);
    // The colours are read once any running animation has ended, so a shade on the way from one to
    // the other is not compared.
    screen.harness.finishAnimations();
    // The same item as before: the basket was recoloured in place, not thrown away and built
    // again.
    QCOMPARE(screen.harness.find("display-basket"), column);
    QCOMPARE(column->property("color").value<QColor>(), QColor("#1C1C1A"));
  }

  void bannersStandWhereTheShopPutsThem_data() {
    QTest::addColumn<QString>("position");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRectF>("basket");
    // The rectangles are in the layout's coordinates, not in pixels of the monitor. 1920x1080
    // divided by 1.5 is 1280x720, where the basket takes 768 of the width and leaves 512, so with
    // banners on the left it starts at x 512. 1280x1024 divided by 1.25 is 1024 by about 819,
    // where the basket keeps the full width and 62% of the height.
    QTest::newRow("right") << "right" << QSize(1920, 1080) << QRectF(0, 0, 768, 720);
    QTest::newRow("left") << "left" << QSize(1920, 1080) << QRectF(512, 0, 768, 720);
    QTest::newRow("bottom") << "bottom" << QSize(1280, 1024) << QRectF(0, 0, 1024, 819 * 0.62);
  }
  void bannersStandWhereTheShopPutsThem() {
    QFETCH(QString, position);
    QFETCH(QSize, size);
    QFETCH(QRectF, basket);
    // The fetched rectangle is also called `basket` and hides the function, so the function needs
    // the leading `::`.
    DisplayMessage shown = ::basket();
    shown.snapshot.offer.reset();
    shown.data.sale = {banner()};
    shown.data.settings.saleBanners = bannerPositionFromKey(position);
    Screen screen(shown, size);
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    QVERIFY(screen.shows("display-sale-banners"));
    QQuickItem* column = screen.harness.find("display-basket");
    QVERIFY(column);
    QCOMPARE(QRectF(column->x(), column->y(), column->width(), column->height()), basket);
    QCOMPARE(screen.text("slide-headline"), QStringLiteral("Fresh bread every morning"));
    screen.harness.saveScreen("display-banners-" + position);
  }

  void aLongBasketShowsItsNewestLines() {
    DisplayMessage shown = message(DisplayPhase::sale);
    shown.snapshot.lines.clear();
    // Sixteen lines are more than a monitor 768 pixels high has room for, so the oldest must give
    // way to the words about earlier items.
    for (int i = 1; i <= 16; ++i)
      shown.snapshot.lines.append({QStringLiteral("Item number %1").arg(i), 1, 100 * i, false});
    Screen screen(shown, QSize(1366, 768));
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    // Saved before the checks that follow, so there is a picture to look at even when one of them
    // fails.
    screen.harness.saveScreen("display-basket-long");
    // Only the start of the words is compared, which leaves open how many lines fit.
    QVERIFY2(screen.text("display-earlier-items").startsWith(QStringLiteral("and ")),
             qPrintable(screen.text("display-earlier-items")));
    QVERIFY(screen.shows("display-lines-fade"));
  }

  void thanksShowsTheReceiptQr() {
    DisplayMessage shown = message(DisplayPhase::thanks);
    shown.data.settings.thankYou = QStringLiteral("Thanks for shopping local!");
    Screen screen(shown);
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    QCOMPARE(screen.text("display-thanks-words"), QStringLiteral("Thanks for shopping local!"));
    QVERIFY(screen.shows("display-thanks-qr"));
    QVERIFY(screen.shows("display-thanks-scan"));
    screen.harness.saveScreen("display-thanks-qr");

    // No link, no code and no words about it.
    shown.snapshot.qr.reset();
    Screen plain(shown, QSize(1280, 1024));
    QVERIFY(!plain.shows("display-thanks-qr"));
    QVERIFY(!plain.shows("display-thanks-scan"));
  }

  void idleShowsTheShopsNameOrItsSlides() {
    Screen logo(message(DisplayPhase::idle));
    QVERIFY2(logo.loaded, qPrintable(logo.harness.errors()));
    QVERIFY(logo.shows("display-logo"));
    QCOMPARE(logo.text("display-logo-text"), QStringLiteral("Corner Stores"));
    logo.harness.saveScreen("display-logo");

    Slide slide = textSlide(QStringLiteral("Local honey, back in stock"));
    slide.body = QStringLiteral("From the hives at Orchard Farm, two miles away");
    slide.kind = SlideKind::promotion;
    slide.background = SlideBackground::plum;
    // Ten days ahead of the till's clock, so the slide is still running and has an end to
    // announce. The date depends on the day of the run, so only the "UNTIL " before it is checked.
    slide.endsAt = shopTime(tillNow() + std::chrono::hours(24 * 10));
    slide.textPosition = TextPlace::middle;
    slide.textAlign = TextLineUp::centre;
    Screen idle(message(DisplayPhase::idle, 5, {slide}), QSize(1280, 1024));
    QVERIFY2(idle.loaded, qPrintable(idle.harness.errors()));
    QCOMPARE(idle.text("slide-headline"), QStringLiteral("Local honey, back in stock"));
    QVERIFY(idle.text("slide-until").startsWith(QStringLiteral("UNTIL ")));
    idle.harness.saveScreen("display-idle-slide-standard");
  }

  // A running deal between sales: its poster fills the customer's screen.
  void idleShowsARunningDealAsItsPoster() {
    MockStore store;
    const DisplayData data = demoDisplayData(store, QStringLiteral("Corner Stores"), tillNow());
    // Takes the deal by its place, the second idle slide of the demo data. Reordering those
    // slides, or changing the deal's price, changes what this case finds.
    DisplayMessage shown = message(DisplayPhase::idle, 5, {data.idle.at(1)});
    Screen idle(shown, QSize(1280, 800));
    QVERIFY2(idle.loaded, qPrintable(idle.harness.errors()));
    QVERIFY(idle.shows("deal-background"));
    QCOMPARE(idle.text("deal-figure"), QStringLiteral("£1.50"));
    idle.harness.saveScreen("display-idle-deal");

    // The till's first message often comes before the shop's slides are
    // read: the name shows, then the deal once it arrives.
    Screen later(message(DisplayPhase::idle), QSize(1280, 800));
    QVERIFY(later.shows("display-logo"));
    // Set on a screen that is already loaded, so this goes through the change from the name to a
    // slide and not through a first drawing.
    later.current.set(shown);
    later.harness.settle();
    // The poster may take a moment to replace the name, so the check is repeated until it holds or
    // times out.
    QTRY_VERIFY(later.shows("deal-background"));
    QVERIFY(!later.shows("display-logo"));
  }

  void mediaThatCannotShowStandsInAsItsPlaceholder_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("note");
    QTest::newRow("picture") << "image" << "";
    QTest::newRow("video") << "video" << "Video · plays without sound";
  }
  void mediaThatCannotShowStandsInAsItsPlaceholder() {
    QFETCH(QString, kind);
    QFETCH(QString, note);
    Slide slide;
    slide.kind = slideKindFromKey(kind);
    // The picture is left without any address, while the video has one and must still show its
    // placeholder, with the note that it plays without sound.
    if (kind == QStringLiteral("video")) slide.mediaUrl = QStringLiteral("https://cdn.example/spring-advert.mp4");
    Screen screen(message(DisplayPhase::idle, 5, {slide}));
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    QVERIFY(screen.shows("slide-placeholder"));
    QCOMPARE(screen.harness.find("slide-placeholder")->property("note").toString(), note);
    screen.harness.saveScreen("display-placeholder-" + kind);
  }

  // Between slides nothing on the customer's screen moves, so nothing runs
  // that would have it drawn at every frame; each change of slide ends.
  void betweenSlidesNothingRuns_data() {
    QTest::addColumn<QString>("change");
    // The column holds each kind of change as its text key, which the case turns back with
    // bannerAnimationFromKey.
    QTest::newRow("cross-fade") << key(BannerAnimation::fade);
    QTest::newRow("slide in") << key(BannerAnimation::slide);
    QTest::newRow("no change") << key(BannerAnimation::none);
  }
  void betweenSlidesNothingRuns() {
    QFETCH(QString, change);
    // Made before the screen, so the waits between slides run on this clock and pass only when the
    // case advances it.
    FakeClock clock;
    DisplayMessage shown =
        message(DisplayPhase::idle, 5, {textSlide(QStringLiteral("Fresh bread"), 8), banner(), textSlide("Honey")});
    shown.data.idleAnimation = bannerAnimationFromKey(change);
    Screen screen(shown);
    QVERIFY2(screen.loaded, qPrintable(screen.harness.errors()));
    // Three slides and four headlines: the last round checks that the first slide comes back after
    // the third.
    for (const QString headline : {"Fresh bread", "Fresh bread every morning", "Honey", "Fresh bread"}) {
      // The change of slide is brought to its end first. Whatever still runs after that would go
      // on for as long as the slide stands, and its name is put in the failure message.
      screen.harness.finishAnimations();
      const QStringList running = screen.harness.runningAnimations();
      QVERIFY2(running.isEmpty(), qPrintable(headline + QStringLiteral(": ") + running.join(QStringLiteral("; "))));
      QVERIFY(!QmlHarness::animating());
      QCOMPARE(screen.text("slide-headline"), headline);
      // Eight seconds bring on exactly the next slide, so each round of the loop sees one
      // headline.
      clock.advance(std::chrono::seconds(8));
      screen.harness.settle();
    }
  }

  void beforeTheFirstMessageTheScreenIsBlack() {
    // Put together by hand because a Screen sets a message as it is built, and here there must be
    // none.
    CurrentDisplayMessage current;
    CustomerDisplayViewController view(current);
    QmlHarness harness;
    QVERIFY2(harness.load(kApp, {{QStringLiteral("view"), QVariant::fromValue(&view)}}, QSize(1920, 1080)),
             qPrintable(harness.errors()));
    // Neither screen may exist at all, not even hidden, until there is a message to choose between
    // them.
    QVERIFY(!harness.find("display-basket"));
    QVERIFY(!harness.find("display-logo"));
  }
};

// Drawing the QML needs a GUI application, which this macro sets up before the cases run.
QTEST_MAIN(TestDisplayScreensUi)
#include "tst_display_screens_ui.moc"
