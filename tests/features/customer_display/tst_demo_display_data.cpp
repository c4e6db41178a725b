// The demo's customer display: the demo shop's running promotions become idle
// slides and sale banners with their deal's figures, and travel whole in the
// display message.
#include <QTest>

#include "core/demo/mock_store.h"
#include "features/customer_display/data/demo_display_data.h"
#include "keelson/customer_display/display_message.h"
#include "keelson/format/shop_time.h"

// Builds the display data from a fresh MockStore at a fixed instant, 09:00 UTC on 10 June 2026,
// and compares the slides with exact headlines, templates and group names. Each test makes its own
// store, so ending a promotion in one leaves the others' data alone. The last test encodes the
// built data with an idle snapshot, decodes it again and compares both slide lists with the
// originals.
class TestDemoDisplayData : public QObject {
  Q_OBJECT

 private slots:
  void theDemoShopsPromotionsAreSlides() {
    MockStore store;
    const DisplayData data = demoDisplayData(store, QStringLiteral("Corner Shop"), *parseIso("2026-06-10T09:00:00Z"));

    QCOMPARE(data.businessName, QStringLiteral("Corner Shop"));
    QStringList headlines;
    for (const Slide& slide : data.idle) {
      headlines << slide.headline.value_or(QString());
      QCOMPARE(slide.kind, SlideKind::promotion);
      QCOMPARE(slide.seconds, 8);
      // The headline was appended above, so a failure here names the slide it belongs to. The
      // check must precede the next line, which reads through the optional.
      QVERIFY2(slide.templateData.has_value(), qPrintable(headlines.last()));
      QVERIFY2(!slide.templateData->big.isEmpty(), qPrintable(headlines.last()));
    }
    QCOMPARE(headlines, (QStringList{"Buy 1 get 1 free", "2 for \u00a31.50", "Meal deal \u00a33.99"}));
    QCOMPARE(data.sale.size(), data.idle.size());

    // A meal deal shows its three groups by name; the others take the big deal.
    QCOMPARE(data.idle.at(0).displayTemplate, DisplayTemplate::bigDeal);
    QCOMPARE(data.idle.at(1).displayTemplate, DisplayTemplate::bigDeal);
    const Slide& meal = data.idle.at(2);
    QCOMPARE(meal.displayTemplate, DisplayTemplate::mealDeal);
    QStringList groups;
    for (const TemplateGroup& group : meal.templateData->groups) groups << group.name;
    QCOMPARE(groups, (QStringList{"Main", "Snack", "Drink"}));
  }

  void aPromotionThatHasEndedIsNotShown() {
    MockStore store;
    // Ends one promotion an hour before the instant passed below, so three slides become two and
    // the meal deal moves from index 2 to index 1.
    store.promotions[1].endsAt = *parseIso("2026-06-10T08:00:00Z");
    const DisplayData data = demoDisplayData(store, QString(), *parseIso("2026-06-10T09:00:00Z"));
    QCOMPARE(data.idle.size(), 2);
    QCOMPARE(data.idle.at(1).headline, QStringLiteral("Meal deal \u00a33.99"));
  }

  void theSlidesTravelInTheMessage() {
    MockStore store;
    const DisplayData data = demoDisplayData(store, QStringLiteral("Corner Shop"), *parseIso("2026-06-10T09:00:00Z"));
    const std::optional<DisplayMessage> message =
        decodeDisplayMessage(encodeDisplayMessage(DisplaySnapshot::idleSnapshot(), data));
    // A failed QVERIFY returns from the test, so the lines below can read through the optional.
    QVERIFY(message);
    QCOMPARE(message->data.idle, data.idle);
    QCOMPARE(message->data.sale, data.sale);
  }
};

QTEST_GUILESS_MAIN(TestDemoDisplayData)
#include "tst_demo_display_data.moc"
