// The product card drawn offscreen over the till's database and driven by its
// boxes' names: the stored product, a price and count typed after the
// approval, a PLU another product holds, and what the online catalogue found
// taken into the product. Each state is saved as a picture for review.
#include <QQuickItem>
#include <QTest>

#include "price_check_product_fixture.h"
#include "support/qml_harness.h"

using namespace price_check_product;

namespace {

// Loads the card's QML into a page of fixed size, then clicks and types as a person at the till
// would. Each test makes the Shop, the card and the harness in that order, so they are destroyed
// in reverse and the page never outlives the card it is bound to. Clicks start work that ends
// later, such as the approval or the save, so the tests wait for its result before the step that
// depends on it. The page passes its root's card property on to the component.
const QByteArray kCard =
    "import QtQuick\nimport Vantrel\nimport Vantrel.ProductCheck\n"
    "Rectangle { id: root; width: 1440; height: 900; color: PosColor.surface; property var card\n"
    "  PriceCheckProduct { objectName: 'card'; x: 40; y: 40; width: 960; card: root.card } }\n";

// A name not found gives a visible marker instead of a null pointer, so the comparison fails and
// shows which text was missing.
QString textOf(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// False both for an item that does not exist and for one that is hidden, so it suits parts that
// are created only when needed.
bool shown(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item && item->isVisible();
}

}  // namespace

class TestPriceCheckProductCard : public QObject {
  Q_OBJECT

 private slots:
  void typingAfterTheApprovalStagesAndSaves() {
    Shop shop;
    shop.keep("products", "p3", {{"name", "Tomato soup"}, {"active", 1}, {"plu_code", "789"}});
    auto card = shop.card();
    QmlHarness harness;
    QVERIFY2(harness.load(kCard, {{"card", QVariant::fromValue(card.get())}}), qPrintable(harness.errors()));
    harness.settle();
    QCOMPARE(textOf(harness, "pf-name"), QStringLiteral("Baked beans"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("1.20"));
    QCOMPARE(textOf(harness, "pf-vat-value"), QStringLiteral("20%"));
    QCOMPARE(textOf(harness, "pf-category-value"), QStringLiteral("Tins"));
    QCOMPARE(textOf(harness, "pf-id-value"), QStringLiteral("None"));
    // With nothing staged the key must do nothing, whether it is disabled or merely has no action
    // behind it.
    QVERIFY(!harness.find("pf-save")->property("enabled").toBool() ||
            harness.find("pf-save")->property("action").isNull());
    harness.saveScreen(QStringLiteral("price-check-product-stored"));

    harness.click("pf-price");
    // Keys typed before the approval would stage nothing, so the test waits for editing to start.
    QTRY_VERIFY(card->isEditing());
    QCOMPARE(shop.editTill.editApproval.asked, 1);
    // The digits are read as pence, so 135 becomes 1.35, and they replace the stored 1.20 instead
    // of being added to it.
    harness.type(QStringLiteral("135"));
    harness.settle();
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("1.35"));
    QCOMPARE(textOf(harness, "pf-price-note"), QStringLiteral("Was £1.20"));
    harness.click("pf-stock");
    harness.type(QStringLiteral("14"));
    // The form opens its PLU box only for a scale label's code; a PLU staged
    // on the card still shows its holder's warning there.
    card->setPlu(QStringLiteral("789"));
    QTRY_COMPARE(textOf(harness, "pf-plu-warning"),
                 QStringLiteral("Used by Tomato soup. Saving will give it a new PLU."));
    QVERIFY(card->canSave());
    harness.saveScreen(QStringLiteral("price-check-product-staged"));

    harness.click("pf-save");
    // The save runs on after the click, so the rows are read only once the dialog has been told of
    // the saved product.
    QTRY_COMPARE(shop.dialog.saved.size(), 1);
    QCOMPARE(shop.product().pricePence, 135);
    QCOMPARE(shop.product().onHand, 14);
    QCOMPARE(shop.product().pluCode, QStringLiteral("789"));
    // Still one: moving to the stock box and saving reuse the approval given for the price box.
    QCOMPARE(shop.editTill.editApproval.asked, 1);
  }

  void whatTheOnlineCatalogueFoundIsShownBesideOurs() {
    Shop shop;
    auto details = std::make_shared<FoundOnline>();
    details->name = QStringLiteral("Cream of tomato soup");
    details->categoryName = QStringLiteral("Soups");
    details->vatRate = 5;
    shop.catalogues->online.rrpPence = 149;
    shop.catalogues->online.confidence = 80;
    shop.catalogues->online.details = details;
    auto card = shop.card();
    QmlHarness harness;
    QVERIFY2(harness.load(kCard, {{"card", QVariant::fromValue(card.get())}}), qPrintable(harness.errors()));
    harness.settle();
    QVERIFY(shown(harness, "pf-check"));

    harness.click("pf-check");
    QTRY_VERIFY(shown(harness, "cb-results"));
    QVERIFY(card->checks().found());
    harness.saveScreen(QStringLiteral("price-check-product-checked"));

    // One tap both asks for the approval and takes the column, so the boxes are read only after
    // editing has begun.
    harness.click("cb-use-all-online");
    QTRY_VERIFY(card->isEditing());
    QTRY_COMPARE(textOf(harness, "pf-name"), QStringLiteral("Cream of tomato soup"));
    QCOMPARE(textOf(harness, "pf-price"), QStringLiteral("1.49"));
    QCOMPARE(textOf(harness, "pf-category-value"), QStringLiteral("Soups"));
    QCOMPARE(textOf(harness, "pf-vat-value"), QStringLiteral("5%"));
    harness.saveScreen(QStringLiteral("price-check-product-taken"));
  }
};

// Drawing Qt Quick items needs a GUI application, so the main without one does not serve here.
QTEST_MAIN(TestPriceCheckProductCard)
#include "tst_price_check_product_card.moc"
