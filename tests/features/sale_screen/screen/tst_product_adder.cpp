// Adding products to the sale: the price and the weight asked in turn, a
// product the shop no longer ranges not found in wastage, a paid in being
// keyed holding products back, and a voided line sold again as many times as
// staff ask, priced anew where it waited for its price.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

// Follows a product from the request to the basket, with the dialogs answered by values set on
// ScreenServicesFake. The paid-in test scans through the drawn screen of a SaleDesk; the others
// build a SaleScreenController over the desk's basket and await addProduct or sellAgain directly.
// They check the lines that result and, where questions matter, how often a price was asked and
// which steps were handed on.
class TestProductAdder : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void aPaidInBeingKeyedHoldsProductsBackButAPaidOutDoesNot() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    auto cashLines = desk.container->read(cashLinesProvider);
    CashLine paidOut;
    paidOut.type = CashMovementType::paidOut;
    paidOut.amountPence = 500;
    // The paid out goes in first and the milk still sells, which shows that it is the type of cash
    // line that blocks a product, not its mere presence.
    cashLines->add(paidOut);
    desk.scan(kMilk);
    QTRY_COMPARE(desk.controller->lineCount(), 1);

    CashLine paidIn;
    paidIn.type = CashMovementType::paidIn;
    paidIn.amountPence = 500;
    cashLines->add(paidIn);
    desk.scan(kCola);
    // A product held back adds no line to wait for, so the end of the look-up is the signal to
    // wait on before the toast is read.
    QTRY_VERIFY(!desk.controller->lookingUp());
    QCOMPARE(desk.controller->lastToast(), QStringLiteral("Finish the Paid in first. Void line takes it off."));
    QCOMPARE(desk.controller->lineCount(), 1);
  }

  void aVoidedLineSellsAgain_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<std::optional<int>>("count");
    QTest::addColumn<std::optional<qint64>>("price");
    QTest::addColumn<QStringList>("lines");
    // The count is how many to sell now, without the voided one: 2 × £1.35 is £2.70, on a single
    // line.
    QTest::newRow("two more of a priced line")
        << "p4" << std::optional<int>(2) << std::optional<qint64>() << QStringList{"p4 × 2 £2.70"};
    QTest::newRow("the count dialog closed")
        << "p4" << std::optional<int>() << std::optional<qint64>() << QStringList{};
    QTest::newRow("a line that waited for its price is priced anew")
        << "open" << std::optional<int>(1) << std::optional<qint64>(250) << QStringList{"open × 1 £2.50"};
    QTest::newRow("the price dialog closed")
        << "open" << std::optional<int>(1) << std::optional<qint64>() << QStringList{};
  }

  void aVoidedLineSellsAgain() {
    QFETCH(QString, product);
    QFETCH(std::optional<int>, count);
    QFETCH(std::optional<qint64>, price);
    QFETCH(QStringList, lines);
    SaleDesk desk;
    // A copy of p4 under its own id and with no price, stored in the shop's products so that it
    // can be found by id like any other.
    Product open = desk.store->products.value(QStringLiteral("p4"));
    open.id = QStringLiteral("open");
    open.pricePence = std::nullopt;
    desk.store->products.insert(open.id, open);

    // The screen's own state over the open sale, its dialogs answering as staff would.
    ScreenServicesFake services;
    services.addAgainCount = count;
    services.pricing = true;
    services.price = price;
    SaleScreenController screen(desk.inputsFor(services));

    // Added straight to the basket, past the screen's questions, so pricesAsked counts only what
    // sellAgain asks.
    QCOMPARE(desk.basket->add(desk.store->products.value(product)), AddOutcome::added);
    // The id is read before the void, because the line is no longer among the live ones afterwards
    // and sellAgain needs it.
    const QString lineId = desk.basket->basket()->liveLines().front()->id;
    awaitTask(desk.basket->voidProduct(product, QStringLiteral("ann")));
    QVERIFY(desk.basket->empty());

    awaitTask(screen.sellAgain(lineId));
    QCOMPARE(desk.linesInBasket(), lines);
    // A price is asked once, however the dialog is answered, and only for the product without one;
    // p4 keeps its own price and asks nothing.
    QCOMPARE(services.pricesAsked, product == QStringLiteral("open") && count ? 1 : 0);
  }

  void theQuestionsComeInTurn_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("pricing");
    QTest::addColumn<std::optional<qint64>>("price");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("pricesAsked");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("an open price priced on the keypad")
        << "open" << true << std::optional<qint64>(250) << QStringList{"open × 1 £2.50"} << 1 << QStringList{};
    QTest::newRow("the price dialog closed")
        << "open" << true << std::optional<qint64>() << QStringList{} << 1 << QStringList{};
    // The fake answers the weight question with nothing, as a closed dialog would, so the step is
    // noted but no line is added.
    QTest::newRow("weighed goods with a price ask their weight")
        << "weighed" << true << std::optional<qint64>() << QStringList{} << 0 << QStringList{"weigh"};
    // With price asking off, the sale stops before the weight: nothing is asked and no step is
    // noted.
    QTest::newRow("weighed goods without a price, nobody to ask")
        << "weighed open" << false << std::optional<qint64>() << QStringList{} << 0 << QStringList{};
    // The answered price leads on to the weight question. One price asked and one "weigh" noted
    // show that both were reached, though the unanswered weight leaves the basket empty.
    QTest::newRow("weighed goods without a price ask it, then their weight")
        << "weighed open" << true << std::optional<qint64>(250) << QStringList{} << 1 << QStringList{"weigh"};
  }
  void theQuestionsComeInTurn() {
    QFETCH(QString, kind);
    QFETCH(bool, pricing);
    QFETCH(std::optional<qint64>, price);
    QFETCH(QStringList, lines);
    QFETCH(int, pricesAsked);
    QFETCH(QStringList, steps);
    SaleDesk desk;
    Product product = desk.store->products.value(QStringLiteral("p4"));
    // The kind serves both as the product's id, which the expected lines show, and as the switch
    // for the changes below: "weighed open" contains both words, so it loses its price and is sold
    // by the kilogram.
    product.id = kind;
    if (kind.contains(QStringLiteral("open"))) product.pricePence = std::nullopt;
    if (kind.contains(QStringLiteral("weighed"))) product.saleUnit = SaleUnit::kg;
    ScreenServicesFake services;
    services.pricing = pricing;
    services.price = price;
    SaleScreenController screen(desk.inputsFor(services));

    const bool added = awaitTask(screen.addProduct(product, {}));
    // addProduct must report true exactly when a line is expected, so closed dialogs have to come
    // back as false.
    QCOMPARE(added, !lines.isEmpty());
    QCOMPARE(desk.linesInBasket(), lines);
    QCOMPARE(services.pricesAsked, pricesAsked);
    QCOMPARE(services.steps, steps);
  }

  void inWastageOnlyRangedProductsAreFound() {
    SaleDesk desk;
    Product gone = desk.store->products.value(QStringLiteral("p4"));
    // Only the copy is changed, and it goes straight to addProduct, so the refusal comes from the
    // adding step and not from a catalogue look-up.
    gone.ranged = false;
    ScreenServicesFake services;
    services.inWastage = true;
    SaleScreenController screen(desk.inputsFor(services));

    QVERIFY(!awaitTask(screen.addProduct(gone, {})));
    // The copy keeps p4's barcode, which is why the toast names the milk's code.
    QCOMPARE(screen.lastToast(), QStringLiteral("We can’t find ") + kMilk);
    QVERIFY(desk.basket->empty());
  }
};

QTEST_MAIN(TestProductAdder)
#include "tst_product_adder.moc"
