// Promotion slides as a customer sees them: each template drawn full screen
// and in the banner beside and under the basket, on light and dark slide
// colours, with every word inside the slide. The screens are saved for review.
#include <QQuickItem>
#include <QTest>

#include <chrono>

#include "keelson/customer_display/deal_wording.h"
#include "keelson/format/money.h"
#include "support/qml_harness.h"

// Loads a small QML slide with a template name, deal data and a colour, then measures the text
// items that come out of it. Deals are built as PromotionFacts and turned into TemplateData by
// templateDataOf(), so the wording of prices is tested along with the layout. The main test runs
// each data row in three slide sizes and checks each visible text's place, width and truncation.
// Two smaller tests cover the member line and a change of colour on a live slide. Items are found
// by object name, after settle() wherever size or colour has changed.
Q_DECLARE_METATYPE(TemplateData)

namespace {
using namespace std::chrono;

// The preview binds to the root's properties, so setting one on the root, as the colour test does,
// reaches the template without a reload. The 1280 by 720 here is only a start: the tests resize
// the root afterwards.
const QByteArray kSlide = R"(
import QtQuick
import Vantrel.CustomerDisplay
Item { id: root
  property string look
  property var deal
  property color colour
  width: 1280; height: 720
  TemplatePreview { objectName: "preview"; anchors.fill: parent
    template: root.look; data: root.deal; background: root.colour }
})";

PromoItem item(const QString& name, std::int64_t price) { return PromoItem{name, price, std::nullopt, 1}; }

// Eight in the evening on the given day. The same count of time serves as instant and as wall
// time, so the shop's clock has no offset here.
ShopDateTime shopDay(year_month_day day) {
  const WallTime wall = local_days(day) + hours(20);
  return ShopDateTime{Instant(wall.time_since_epoch()), wall};
}

TemplateData dealOf(PromoKind kind, std::int64_t value, QList<PromoGroup> groups, int buy = 0, int freeQty = 0) {
  PromotionFacts facts;
  facts.kind = kind;
  facts.value = value;
  facts.buyQty = buy;
  facts.freeQty = freeQty;
  facts.groups = std::move(groups);
  facts.endsAt = shopDay(2027y / January / 3);
  // Each price-off deal also carries a member price of £1.25; the other kinds have none. That is
  // why the member-price row expects £1.25 although its value is 199.
  facts.memberPence = kind == PromoKind::priceOff ? std::optional<std::int64_t>(125) : std::nullopt;
  return templateDataOf(facts);
}

TemplateData messageData() {
  TemplateData data;
  data.headline = QStringLiteral("Fresh bread baked every morning");
  data.line = QStringLiteral("Ask at the till for today’s loaves and rolls");
  return data;
}

// Every visible text under `item`, and so the words a customer can read.
QList<QQuickItem*> visibleTexts(QQuickItem* item) {
  QList<QQuickItem*> texts;
  // Items still to look at, taken from the front, so parents come before their children.
  QList<QQuickItem*> pending{item};
  while (!pending.isEmpty()) {
    QQuickItem* next = pending.takeFirst();
    // Skipping an item drops all that is under it as well. That matters for opacity: a child of a
    // fully transparent parent still reports its own opacity as 1.
    if (!next->isVisible() || next->opacity() == 0) continue;
    // Goes by class name, since Qt's own text class is not public. Components built on Text count
    // too, because inherits() looks up the whole chain.
    if (next->inherits("QQuickText") && !next->property("text").toString().isEmpty()) texts.append(next);
    pending += next->childItems();
  }
  return texts;
}

// A missing item, a hidden one and an empty text all give an empty string, so comparing with ""
// does not tell them apart.
QString namedText(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible() ? item->property("text").toString() : QString();
}
}  // namespace

class TestTemplatePreview : public QObject {
  Q_OBJECT
 private slots:
  // The expected figures are in pounds, so they must not depend on a currency set earlier in the
  // same process.
  void init() { resetCurrencyForTests(); }

  void eachTemplateFitsItsSlide_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<TemplateData>("deal");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("figure");

    // A single group without a name stands for a plain product deal; the meal deal below names its
    // groups.
    const QList<PromoGroup> oats{{"", {item("Sunny Oat Bars 6 x 30g", 249)}}};
    const QList<PromoGroup> meal{{"Main", {item("Chicken & Bacon Wrap", 325)}},
                                 {"Drink", {item("Sparkling Orange 500ml", 140)}},
                                 {"Snack", {item("Sea Salt Crisps", 95)}}};
    const QList<PromoGroup> ales{
        {"",
         {item("Harbour Pale Ale", 250), item("Old Mill Stout", 275), item("Red Kite Bitter", 260),
          item("Golden Hop Lager", 240), item("Foxglove IPA", 290), item("Dark Moor Porter", 300),
          item("Summer Wheat", 245)}}};
    // Values are in pence, so 199 reads "£1.99". QColor ignores the alpha of such a number, so the
    // six-digit colours are opaque.
    QTest::newRow("roundel") << "roundel" << dealOf(PromoKind::priceOff, 199, oats) << QColor(0xF4EFE6) << "£1.99";
    QTest::newRow("was-now") << "was_now" << dealOf(PromoKind::priceOff, 150, oats) << QColor(0x14622F) << "£1.50";
    // A whole amount is worded without pence: 500 gives "£5", while the meal deal's 450 gives
    // "£4.50".
    QTest::newRow("big-deal") << "big_deal" << dealOf(PromoKind::multibuy, 500, oats, 3) << QColor(0x8E2A1F) << "£5";
    // A free item has no price to show, so the figure is the offer itself, on two lines, and the
    // value stays 0.
    QTest::newRow("big-deal-free") << "big_deal" << dealOf(PromoKind::freeItem, 0, oats, 2, 1) << QColor(0x0A0A0A)
                                   << "BUY 2\nGET 1 FREE";
    // Seven names crowd the template far more than the one product of the other big_deal rows.
    QTest::newRow("big-deal-seven-names")
        << "big_deal" << dealOf(PromoKind::anyFor, 1000, ales, 4) << QColor(0x5B3A8C) << "£10";
    QTest::newRow("meal-deal") << "meal_deal" << dealOf(PromoKind::mealDeal, 450, meal) << QColor(0x9E7A0F) << "£4.50";
    QTest::newRow("member-price") << "member_price" << dealOf(PromoKind::priceOff, 199, oats) << QColor(0x1F4E8C)
                                  << "£1.25";
    // A message has no deal behind it, so no figure is expected.
    QTest::newRow("message") << "message" << messageData() << QColor(0x6B2C4F) << "";
  }
  void eachTemplateFitsItsSlide() {
    QFETCH(QString, look);
    QFETCH(TemplateData, deal);
    QFETCH(QColor, colour);
    QFETCH(QString, figure);
    const QList<std::pair<QString, QSize>> shapes{
        {QStringLiteral("wide"), QSize(1280, 720)},
        {QStringLiteral("banner-side"), QSize(512, 720)},
        {QStringLiteral("banner-under"), QSize(1280, 274)},
    };
    for (const auto& [shape, size] : shapes) {
      // A new harness for each shape, so no layout carries over from the size before.
      QmlHarness harness;
      QVERIFY2(harness.load(kSlide, {{"look", look}, {"deal", QVariant::fromValue(deal)}, {"colour", colour}}, size),
               qPrintable(harness.errors()));
      auto* root = qobject_cast<QQuickItem*>(harness.root());
      // The QML gives its root a fixed size, so the root has to be resized itself, and settled,
      // before anything is measured.
      root->setSize(size);
      harness.settle();
      QQuickItem* preview = harness.find(QStringLiteral("preview"));
      QVERIFY(preview);
      QCOMPARE(harness.find(QStringLiteral("deal-background"))->property("color").value<QColor>(), colour);
      QCOMPARE(namedText(harness, QStringLiteral("deal-figure")), figure);

      const QRectF slide(0, 0, size.width(), size.height());
      const QList<QQuickItem*> texts = visibleTexts(preview);
      QVERIFY(!texts.isEmpty());
      for (QQuickItem* text : texts) {
        const QString words = text->property("text").toString();
        // Where the words are drawn: a text's words may run past its own box.
        const double contentWidth = text->property("contentWidth").toDouble();
        // Centred words that are too long spill out on both sides: 440 of content in a width of
        // 400 starts at -20 and ends at 420. Other alignments are measured from the left edge.
        const double left =
            text->property("horizontalAlignment").toInt() == Qt::AlignHCenter ? (text->width() - contentWidth) / 2 : 0;
        const QRectF drawn = text->mapRectToScene(QRectF(left, 0, contentWidth, text->height()));
        // One pixel of slack on each side allows for rounding in the layout.
        QVERIFY2(slide.adjusted(-1, -1, 1, 1).contains(drawn),
                 qPrintable(QStringLiteral("%1 %2: \"%3\" stands outside the slide").arg(look, shape, words)));
        QVERIFY2(contentWidth <= text->width() + 1,
                 qPrintable(QStringLiteral("%1 %2: \"%3\" is wider than its room").arg(look, shape, words)));
        // A poster's words are never cut short, only shrunk.
        QVERIFY2(!text->property("truncated").toBool(),
                 qPrintable(QStringLiteral("%1 %2: \"%3\" is cut short").arg(look, shape, words)));
      }
      // Named after the data row and not the template, because three rows share big_deal and would
      // overwrite each other's pictures.
      harness.saveScreen(QStringLiteral("deal-%1-%2").arg(QString::fromLatin1(QTest::currentDataTag()), shape));
    }
  }

  void uprightPosterShowsTheMemberLine() {
    TemplateData deal = dealOf(PromoKind::priceOff, 199, {{"", {item("Oat Bars", 249)}}});
    const QString scan = QStringLiteral("Scan your Neighbour Perks app at the till");
    // The same deal in two shapes: only the upright slide has the member line, while the other
    // texts must show in both.
    for (const auto& [size, shown] : {std::pair{QSize(512, 720), true}, std::pair{QSize(1280, 720), false}}) {
      QmlHarness harness;
      QVERIFY2(
          harness.load(kSlide,
                       {{"look", "member_price"}, {"deal", QVariant::fromValue(deal)}, {"colour", QColor(0x0A0A0A)}}),
          qPrintable(harness.errors()));
      qobject_cast<QQuickItem*>(harness.root())->setSize(size);
      harness.settle();
      QCOMPARE(namedText(harness, QStringLiteral("deal-kicker")), QStringLiteral("MEMBER PRICE"));
      QCOMPARE(namedText(harness, QStringLiteral("deal-worth")), QStringLiteral("£1.99"));
      QVERIFY(harness.find(QStringLiteral("deal-strike"))->isVisible());
      // The saving is counted from the offer price to the member price, 199 - 125 = 74, and not
      // from the product's own 249.
      QCOMPARE(namedText(harness, QStringLiteral("deal-saving")), QStringLiteral("Save 74p"));
      QCOMPARE(namedText(harness, QStringLiteral("deal-member-line")), shown ? scan : QString());
    }
  }

  void aSlideChangingColourRedrawsItsWords() {
    TemplateData deal = dealOf(PromoKind::multibuy, 500, {{"", {item("Oat Bars", 200)}}}, 3);
    QmlHarness harness;
    QVERIFY2(
        harness.load(kSlide, {{"look", "big_deal"}, {"deal", QVariant::fromValue(deal)}, {"colour", QColor(0xF4EFE6)}}),
        qPrintable(harness.errors()));
    QQuickItem* figure = harness.find(QStringLiteral("deal-figure"));
    // Near-black words on the light slide; once the slide itself turns near-black they have to be
    // white.
    QCOMPARE(figure->property("color").value<QColor>(), QColor(0x0A0A0A));
    harness.root()->setProperty("colour", QColor(0x0A0A0A));
    harness.settle();
    // Looked up again instead of using the earlier pointer, which would dangle if the change of
    // colour had rebuilt the item.
    QCOMPARE(harness.find(QStringLiteral("deal-figure"))->property("color").value<QColor>(), QColor(Qt::white));
  }
};

// Quick items need a GUI application, so this uses the full main and not the guiless one.
QTEST_MAIN(TestTemplatePreview)
#include "tst_template_preview_ui.moc"
