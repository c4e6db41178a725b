// Prices keyed for products that reach the sale without one, through the real
// amount keypad offscreen over the demo shop's stores: the price put on the
// waiting line and kept for the rest of the day so the next scan is priced by
// itself, who may key a price, a price that would make the sale too big, and
// which products have their keyed price remembered.
#include <QQuickItem>
#include <QTest>

#include "features/sale_ops/presentation/keyed_price/enter_price.h"
#include "features/sale_ops/presentation/payment/amount_entry.h"
#include "features/sale_ops/sale_ops_fixture.h"

Q_DECLARE_METATYPE(Product)

namespace {

const QString kBarcode = QStringLiteral("5019999000011");

Product unpriced() {
  Product product = item(QStringLiteral("jam"), 0);
  product.name = QStringLiteral("Strawberry jam");
  product.pricePence.reset();
  product.barcode = kBarcode;
  return product;
}

// Who keys the price and the screen's warnings, as the till answers them:
// the fixture's signed-in person, and an approval the test decides.
struct Asked final : PriceKeyers, PriceWarnings {
  explicit Asked(SaleOpsTill& on) : till(on) {}
  SaleOpsTill& till;
  int approvals = 0;
  bool approve = false;
  // Whether the signed-in person may keep a keyed price for the day.
  bool keepsForToday = true;
  QStringList warnings;

  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return till.sale.context.staff; }
  QCoro::Task<bool> approveEnterPrice() override {
    ++approvals;
    co_return approve;
  }
  [[nodiscard]] bool mayKeepPriceForToday(const StaffMember&) const override { return keepsForToday; }
  void warn(const QString& words) override { warnings << words; }
};

KeyedPriceServices servicesOf(SaleOpsTill& till, Asked& asked) {
  return KeyedPriceServices{
      .basket = till.sale.notifier, .catalogue = *till.world.catalogue, .keyers = asked, .warnings = asked};
}

QString waitingLineId(SaleOpsTill& till) {
  const BasketLinePtr line = till.sale.basket()->firstPriceNeeded();
  return line ? line->id : QString();
}

}  // namespace

class TestKeyedPrice : public QObject {
  Q_OBJECT

 private slots:
  void aKeyedPriceForAnUnpricedLineIsUsedForTheNextScan() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    Asked asked(till);
    const Product jam = till.world.stock(unpriced());
    QCOMPARE(till.sale.notifier.add(jam), AddOutcome::added);
    const QString lineId = waitingLineId(till);
    QVERIFY(!lineId.isEmpty());

    auto asking = askLinePrice(servicesOf(till, asked), till.screen(), lineId);
    harness.settle();
    QVERIFY(dialogController<AmountEntry>(harness));
    QCOMPARE(textOf(harness, "dialog-title"), QStringLiteral("Enter price"));
    QCOMPARE(textOf(harness, "dialog-subtitle"), QStringLiteral("Strawberry jam"));
    QCOMPARE(labelOf(harness, "amount-confirm"), QStringLiteral("Add to sale"));
    QVERIFY(!acts(harness, "amount-confirm"));
    tapKeys(harness, harness.find("amount-dialog"), QStringLiteral("125"));
    QCOMPARE(textOf(harness, "amount-display"), QStringLiteral("£1.25"));
    harness.saveScreen(QStringLiteral("keyed-price"));
    harness.click(harness.find("amount-confirm"));
    awaitTask(asking);

    // A signed-in member of staff keys a price without anyone's approval.
    QCOMPARE(asked.approvals, 0);
    const BasketLinePtr line = till.sale.basket()->lineById(lineId);
    QVERIFY(!line->priceNeeded);
    QCOMPARE(till.sale.basket()->totalPence(), 125);
    QCOMPARE(till.world.shop->dayPrices.value(jam.id), 125);
    // The next scan of the barcode is priced by itself.
    const std::optional<Product> again = awaitTask(till.world.catalogue->findByCode(kBarcode));
    QVERIFY(again);
    QCOMPARE(again->pricePence, std::optional<std::int64_t>(125));
    QCOMPARE(till.sale.notifier.add(*again), AddOutcome::added);
    QVERIFY(!till.sale.basket()->firstPriceNeeded());
    QCOMPARE(till.sale.basket()->totalPence(), 250);
  }

  // With nobody signed in the approval decides; a refusal or a closed keypad
  // leaves the line waiting and remembers nothing.
  void whoMayKeyAPrice_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("approve");
    QTest::addColumn<bool>("keyed");
    QTest::addColumn<int>("approvals");
    QTest::addColumn<bool>("keypadShown");
    QTest::newRow("nobody signed in, approved") << false << true << true << 1 << true;
    QTest::newRow("nobody signed in, refused") << false << false << true << 1 << false;
    QTest::newRow("signed in, keypad closed") << true << false << false << 0 << true;
  }
  void whoMayKeyAPrice() {
    QFETCH(bool, signedIn);
    QFETCH(bool, approve);
    QFETCH(bool, keyed);
    QFETCH(int, approvals);
    QFETCH(bool, keypadShown);
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    Asked asked(till);
    asked.approve = approve;
    const Product jam = till.world.stock(unpriced());
    QCOMPARE(till.sale.notifier.add(jam), AddOutcome::added);
    if (!signedIn) till.sale.context.staff.reset();
    const QString lineId = waitingLineId(till);

    auto asking = askLinePrice(servicesOf(till, asked), till.screen(), lineId);
    harness.settle();
    QCOMPARE(asked.approvals, approvals);
    QCOMPARE(dialogController<AmountEntry>(harness) != nullptr, keypadShown);
    if (keypadShown) {
      if (keyed) {
        tapKeys(harness, harness.find("amount-dialog"), QStringLiteral("80"));
        harness.click(harness.find("amount-confirm"));
      } else {
        dialogController<AmountEntry>(harness)->dismiss();
      }
    }
    awaitTask(asking);
    const bool priced = keypadShown && keyed;
    QCOMPARE(till.sale.basket()->lineById(lineId)->priceNeeded, !priced);
    // Only a price keyed by someone signed in is kept for the day.
    QCOMPARE(till.world.shop->dayPrices.contains(jam.id), priced && signedIn);
  }

  void aPriceThatMakesTheSaleTooBigIsRefused() {
    SaleOpsTill till;
    QmlHarness& harness = till.harness;
    Asked asked(till);
    Product big = item(QStringLiteral("big"), 9'500'000);
    QCOMPARE(till.sale.notifier.add(till.world.stock(big)), AddOutcome::added);
    const Product jam = till.world.stock(unpriced());
    QCOMPARE(till.sale.notifier.add(jam), AddOutcome::added);
    const QString lineId = waitingLineId(till);

    auto asking = askLinePrice(servicesOf(till, asked), till.screen(), lineId);
    harness.settle();
    // Keyed on the entry itself: taps on one key in a row may read as a double tap.
    AmountEntry* entry = dialogController<AmountEntry>(harness);
    QVERIFY(entry);
    for (const QChar digit : QStringLiteral("600000")) entry->key(QString(digit));
    harness.settle();
    QCOMPARE(textOf(harness, "amount-display"), QStringLiteral("£6000.00"));
    harness.click(harness.find("amount-confirm"));
    awaitTask(asking);
    QCOMPARE(asked.warnings, QStringList{kSaleTooBig});
    QVERIFY(till.sale.basket()->lineById(lineId)->priceNeeded);
    QVERIFY(!till.world.shop->dayPrices.contains(jam.id));
  }

  void whichKeyedPricesAreKeptForTheDay_data() {
    QTest::addColumn<Product>("product");
    QTest::addColumn<bool>("mayKeep");
    QTest::addColumn<bool>("kept");
    const Product plain = unpriced();
    Product departmentItem = plain;
    departmentItem.departmentItem = true;
    Product noBarcode = plain;
    noBarcode.barcode.reset();
    Product blankBarcode = plain;
    blankBarcode.barcode = QStringLiteral(" ");
    Product ownPrice = plain;
    ownPrice.pricePence = 99;
    Product zeroPrice = plain;
    zeroPrice.pricePence = 0;
    QTest::newRow("barcoded, no price") << plain << true << true;
    QTest::newRow("price of 0 is no price") << zeroPrice << true << true;
    QTest::newRow("keyed by someone who may not override prices") << plain << false << false;
    QTest::newRow("department item") << departmentItem << true << false;
    QTest::newRow("no barcode") << noBarcode << true << false;
    QTest::newRow("blank barcode") << blankBarcode << true << false;
    QTest::newRow("its own price") << ownPrice << true << false;
  }
  void whichKeyedPricesAreKeptForTheDay() {
    QFETCH(Product, product);
    QFETCH(bool, mayKeep);
    QFETCH(bool, kept);
    SaleOpsTill till;
    Asked asked(till);
    asked.keepsForToday = mayKeep;
    awaitTask(keepPriceForToday(servicesOf(till, asked), product, 140));
    QCOMPARE(till.world.shop->dayPrices.contains(product.id), kept);
    if (!kept) return;
    QCOMPARE(till.world.shop->dayPrices.value(product.id), 140);
    // A second price for the same product that day replaces the first.
    awaitTask(keepPriceForToday(servicesOf(till, asked), product, 175));
    QCOMPARE(till.world.shop->dayPrices.value(product.id), 175);
    // Nothing is kept for a price of 0.
    till.world.shop->dayPrices.clear();
    awaitTask(keepPriceForToday(servicesOf(till, asked), product, 0));
    QVERIFY(till.world.shop->dayPrices.isEmpty());
  }
};

QTEST_MAIN(TestKeyedPrice)
#include "tst_keyed_price.moc"
