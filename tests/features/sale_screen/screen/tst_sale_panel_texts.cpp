// What the sale panel says about a basket: each line's quantity, detail and
// total, a line waiting for its price, the multiplier note, the basket-wide
// discount, and the last sale's change while the basket is still empty.
#include <QTest>

#include "features/sale_screen/presentation/screen/sale_panel_texts.h"
#include "keelson/format/money.h"

namespace {

Product product(const QString& id, std::optional<std::int64_t> price, SaleUnit unit = SaleUnit::each) {
  Product p;
  p.id = id;
  p.name = id;
  p.pricePence = price;
  p.saleUnit = unit;
  p.active = true;
  return p;
}

BasketPtr add(const BasketPtr& basket, const Product& p, Basket::AddArgs args) {
  args.newLineId = p.id;
  return basket->add(p, args);
}

}  // namespace

class TestSalePanelTexts : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetCurrencyForTests(); }

  void eachKindOfLineShowsItsOwnDetail() {
    BasketPtr basket = Basket::empty()->copyWith({.pendingQuantity = 3});
    basket = add(basket, product("tea", 120), {});
    basket = add(basket, product("bun", 95), {});
    basket = add(basket, product("apples", 240, SaleUnit::kg), {.quantityMilli = 1235});
    basket = add(basket, product("misc", std::nullopt), {});
    const QList<SaleLineRow> rows = saleLineRows(*basket, false);
    QCOMPARE(rows.size(), 4);

    // Three of a counted line: steppers, the unit price, the line total.
    QCOMPARE(rowFor(rows, "tea").quantity, QStringLiteral("3"));
    QCOMPARE(rowFor(rows, "tea").detail, QStringLiteral("£1.20 each"));
    QCOMPARE(rowFor(rows, "tea").total, QStringLiteral("£3.60"));
    QVERIFY(rowFor(rows, "tea").canFewer);
    // One: no detail, and no fewer.
    QCOMPARE(rowFor(rows, "bun").detail, QString());
    QVERIFY(rowFor(rows, "bun").steppable);
    QVERIFY(!rowFor(rows, "bun").canFewer);
    // Weighed: no steppers, the weight at the unit price.
    QVERIFY(!rowFor(rows, "apples").steppable);
    QCOMPARE(rowFor(rows, "apples").quantity, QString());
    QCOMPARE(rowFor(rows, "apples").detail, QStringLiteral("1.235 kg @ £2.40/kg"));
    // Waiting for its price.
    QVERIFY(rowFor(rows, "misc").waiting);
    QVERIFY(!rowFor(rows, "misc").steppable);
    QCOMPARE(rowFor(rows, "misc").total, QStringLiteral("Enter price"));

    // In wastage mode a weighed line shows its weight alone.
    const QList<SaleLineRow> wasted = saleLineRows(*basket, true);
    QCOMPARE(rowFor(wasted, "apples").detail, QStringLiteral("1.235 kg"));
    QCOMPARE(rowFor(wasted, "misc").wasteReason, QStringLiteral("Choose a reason"));
  }

  // Rows kept from one change to the next read as rows made afresh, through
  // changes of a line, of the sale around it, and of the panel's mode.
  void keptRowsFollowEveryChange() {
    SaleLineRowsKept kept;
    BasketPtr basket = Basket::empty();
    auto same = [&](bool wastage) {
      const QList<SaleLineRow> rows = kept.rows(*basket, wastage);
      QCOMPARE(rows, saleLineRows(*basket, wastage));
    };
    basket = add(basket, product("tea", 120), {});
    basket = add(basket, product("bun", 95), {});
    basket = add(basket, product("misc", std::nullopt), {});
    same(false);
    const QList<BasketPtr> steps{
        basket->setQuantity("tea", 3),
        basket->setQuantity("tea", 3)->setLinePrice("misc", 250),
        basket->copyWith({.selectedLineId = QString("bun")}),
        basket->copyWith({.overLimit = QSet<QString>{"tea"}}),
        basket->copyWith({.cashbackChargeLineId = QString("bun")}),
        basket->voidLine("bun"),
        add(basket->voidLine("bun"), product("jam", 310), {}),
    };
    for (const BasketPtr& step : steps) {
      basket = step;
      same(false);
    }
    same(true);
    same(false);
    basket = Basket::empty();
    same(false);
  }

  void theHeaderNoteAndAmounts() {
    const SalePanelTexts empty = salePanelTexts(*Basket::empty(), false);
    QCOMPARE(empty.title, QStringLiteral("Current sale"));
    QCOMPARE(empty.itemCount, QStringLiteral("0 items"));
    QCOMPARE(empty.pendingNote, QString());
    QVERIFY(!empty.chargeEnabled);
    QCOMPARE(empty.emptyTitle, QStringLiteral("Ready for the next customer"));

    auto discounted = std::make_shared<Basket>(*add(Basket::empty(), product("wine", 2000), {}));
    discounted->pendingQuantity = 3;
    discounted->discountPercent = 10;
    const BasketPtr basket = discounted;
    const SalePanelTexts texts = salePanelTexts(*basket, false);
    QCOMPARE(texts.itemCount, QStringLiteral("1 item"));
    QCOMPARE(texts.pendingNote, QStringLiteral("Next item × 3"));
    QCOMPARE(texts.discountLabel, QStringLiteral("Discount 10%"));
    QCOMPARE(texts.discount, QStringLiteral("-£2.00"));
    QCOMPARE(texts.total, QStringLiteral("£18.00"));
    QCOMPARE(texts.charge, QStringLiteral("Charge £18.00"));
    QVERIFY(texts.chargeEnabled);
    QCOMPARE(salePanelTexts(*basket, true).title, QStringLiteral("Wastage"));
  }

  void theLastSalesChangeShowsUntilTheNextItem() {
    CompletedSale sale;
    sale.record.totalPence = 1200;
    PaymentRecord cash;
    cash.method = PaymentMethod::cash;
    cash.amountPence = 1200;
    cash.tenderedPence = 2000;
    cash.changePence = 800;
    sale.record.payments << cash;

    const SalePanelTexts after = salePanelTexts(*Basket::empty(), false, sale);
    QVERIFY(after.endedShown);
    QCOMPARE(after.endedTotalLabel, QStringLiteral("Total · cash"));
    QCOMPARE(after.endedTotal, QStringLiteral("£12.00"));
    QCOMPARE(after.endedTendered, QStringLiteral("£20.00"));
    QCOMPARE(after.changeLabel, QStringLiteral("Change"));
    QCOMPARE(after.change, QStringLiteral("£8.00"));
    QCOMPARE(after.total, QStringLiteral("£0.00"));

    const BasketPtr next = add(Basket::empty(), product("tea", 120), {});
    QVERIFY(!salePanelTexts(*next, false, sale).endedShown);
  }
};

QTEST_APPLESS_MAIN(TestSalePanelTexts)
#include "tst_sale_panel_texts.moc"
