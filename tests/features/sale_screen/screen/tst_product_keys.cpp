// The layout's product keys: a quick product key of the older looks takes the
// price keyed in the product box first, and the till actions the layout
// already offers as quick keys.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

// The quick product test puts text in the product box, taps a key through the controller, and
// compares three things: the basket lines, the last toast and what is left in the box. The action
// key test needs no desk, because quickKeyActionsOnScreen works from the layout alone.
class TestProductKeys : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  // An empty toast means none is expected, and "left" is the text that must remain in the box
  // after the tap.
  void aQuickProductKeyTakesThePriceKeyedFirst_data() {
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<QString>("left");
    // Digits without a point are read as pence, so 250 is £2.50, while 3.5 in the next row is read
    // as pounds and gives £3.50.
    QTest::newRow("an open price at the keyed price")
        << "250"
        << "open" << QStringList{"open × 1 £2.50"} << QString() << QString();
    QTest::newRow("pounds and pence as written") << "3.5"
                                                 << "open" << QStringList{"open × 1 £3.50"} << QString() << QString();
    // Nothing is sold, and the 250 stays in the box until staff press Clear, as the toast tells
    // them.
    QTest::newRow("a priced product keeps its own price")
        << "250"
        << "p4" << QStringList{} << "This item has its own price. Press Clear, then tap it."
        << "250";
    // One penny over the limit of £9,999.99. Unlike the refusal above, this one empties the box.
    QTest::newRow("more than may be keyed")
        << "10000.00"
        << "open" << QStringList{} << "The most you can key is £9,999.99." << QString();
    // The digits are not taken as a price, so p4 sells at its own £1.35 and they stay in the box
    // untouched.
    QTest::newRow("seven digits are no price") << "1234567"
                                               << "p4" << QStringList{"p4 × 1 £1.35"} << QString() << "1234567";
    QTest::newRow("nothing keyed") << ""
                                   << "p4" << QStringList{"p4 × 1 £1.35"} << QString() << QString();
  }

  void aQuickProductKeyTakesThePriceKeyedFirst() {
    QFETCH(QString, keyed);
    QFETCH(QString, product);
    QFETCH(QStringList, lines);
    QFETCH(QString, toast);
    QFETCH(QString, left);
    SaleDesk desk;
    // The open-price product is a copy of p4 with its price removed, which is what lets a keyed
    // price apply. The barcode goes too, so that p4's code doesn't belong to two products.
    Product open = desk.store->products.value(QStringLiteral("p4"));
    open.id = QStringLiteral("open");
    open.name = QStringLiteral("Loose sweets");
    open.barcode = std::nullopt;
    open.pricePence = std::nullopt;
    // Stored under its own id, because quickProduct is given only an id.
    desk.store->products.insert(open.id, open);
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));

    desk.controller->textEdited(keyed);
    desk.controller->quickProduct(product);
    QTRY_COMPARE(desk.linesInBasket(), lines);
    desk.harness.settle();
    QCOMPARE(desk.controller->lastToast(), toast);
    QCOMPARE(desk.text("search-field"), left);
  }

  void theFirstQuickKeyPagesActionKeys() {
    // The first quick-key page's action keys, only with a quick-keys item.
    PosTemplate layout;
    QuickKeyPage page;
    page.name = QStringLiteral("Main");
    // A product key and the same action twice: the product must be left out and the action listed
    // once.
    page.keys << QuickKey{.kind = QuickKeyKind::product, .refId = QStringLiteral("p4")}
              << QuickKey{.kind = QuickKeyKind::action, .refId = toText(TillAction::paidOut)}
              << QuickKey{.kind = QuickKeyKind::action, .refId = toText(TillAction::paidOut)};
    layout.quickKeyPages << page;
    // Quick-key pages alone put nothing on the screen, so no action counts as offered until the
    // layout has an item that shows them.
    QVERIFY(ProductKeys::quickKeyActionsOnScreen(layout).isEmpty());
    layout.items << LayoutItem{.id = QStringLiteral("keys"), .kind = ItemKind::quickKeys, .w = 20, .h = 20};
    QCOMPARE(ProductKeys::quickKeyActionsOnScreen(layout), QList<TillAction>{TillAction::paidOut});
  }
};

QTEST_MAIN(TestProductKeys)
#include "tst_product_keys.moc"
