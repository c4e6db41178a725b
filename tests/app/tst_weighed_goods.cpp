// Goods sold by weight without a scale label, on the running demo till
// through its real screens: the weight keypad on the sale, the line priced
// from the weight keyed, a keypad closed adding nothing; and the same goods
// coming back without a receipt, next to a product priced at nothing.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "features/sale_ops/presentation/payment/amount_entry.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "support/running_till.h"

namespace {

// Loose potatoes, £1.10 a kilo.
const QString kPotatoes = QStringLiteral("5012345000206");

// A missing item gives a marker holding its name, so the failed comparison says which item was
// absent and no null pointer is followed.
QString textOf(const RunningTill& till, const QString& name) {
  QQuickItem* item = till.ui->find(name);
  return item ? item->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

// Taps each key of `keys` on the keypad on show.
void tapKeys(RunningTill& till, const QString& keys) {
  for (const QChar key : keys) {
    // A key the pad lacks records a failure and leaves the helper before click() is given a null
    // item.
    QQuickItem* item = padKey(*till.ui, QString(key));
    QVERIFY2(item, qPrintable(QStringLiteral("no key %1").arg(key)));
    till.ui->click(item);
  }
}

// The amount keypad on show, as its controller words it.
AmountEntry* keypadOnShow(const RunningTill& till) {
  // A dialog that exists but is hidden counts as no keypad. Tests therefore use the null result
  // both to wait for the keypad to open and to see that it has closed.
  QQuickItem* dialog = till.find("amount-dialog");
  return dialog && dialog->isVisible() ? dialog->property("entry").value<AmountEntry*>() : nullptr;
}

}  // namespace

class TestWeighedGoods : public QObject {
  Q_OBJECT

 private slots:
  void aWeighedProductIsPricedFromTheWeightKeyed_data() {
    // Weights are in thousandths of a kilo, so a total is 110 pence times milli over 1000: 1250
    // gives 137.5, shown as £1.38, and 455 gives 50.05, shown as £0.50.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<qint64>("milli");
    QTest::addColumn<QString>("total");
    // The qint64 casts are needed because Qt Test insists that the type streamed into a row is
    // exactly its column's type.
    QTest::newRow("a whole kilo") << "1"
                                  << "1 kg" << qint64(1000) << "£1.10";
    // 1.375 pence rounds half away from nothing, 0.5005 down.
    QTest::newRow("a part kilo rounded up") << "1.25"
                                            << "1.25 kg" << qint64(1250) << "£1.38";
    QTest::newRow("a few grams rounded down") << "0.455"
                                              << "0.455 kg" << qint64(455) << "£0.50";
  }
  void aWeighedProductIsPricedFromTheWeightKeyed() {
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(qint64, milli);
    QFETCH(QString, total);
    RunningTill till;
    QVERIFY(till.show());

    till.scan(kPotatoes);
    QVERIFY(till.pumpUntil([&] { return keypadOnShow(till) != nullptr; }));
    // The keypad is found as soon as it is visible, which can be while it is still opening, so its
    // animations are run out before any key is tapped.
    till.ui->finishAnimations();
    QCOMPARE(textOf(till, QStringLiteral("dialog-title")), QStringLiteral("Orchard Lane Loose potatoes"));
    QCOMPARE(textOf(till, QStringLiteral("dialog-subtitle")), QStringLiteral("£1.10/kg"));
    QCOMPARE(till.find("amount-confirm")->property("label").toString(), QStringLiteral("Add"));
    // The scan alone sells nothing; the line appears only once the weight is confirmed.
    QCOMPARE(till.lineCount(), 0);

    tapKeys(till, keys);
    QCOMPARE(textOf(till, QStringLiteral("amount-display")), shown);
    // The picture has one fixed name, so only one row saves it.
    if (milli == 1250) till.ui->saveScreen(QStringLiteral("weighed-goods-weight"));
    till.ui->click(QStringLiteral("amount-confirm"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    const BasketLinePtr line = till.firstLine();
    QCOMPARE(line->product.id, QStringLiteral("p20"));
    QCOMPARE(line->quantityMilli, std::optional<std::int64_t>(milli));
    // The label's name ends in the line's id, so the line is fetched first. The text is waited
    // for, as the screen may catch up after the basket has changed.
    QVERIFY(till.pumpUntil([&] { return textOf(till, QStringLiteral("line-total-") + line->id) == total; }));
    QVERIFY(!keypadOnShow(till));
  }

  // The two keypads read their keys differently: the price is keyed in pence, so 240 is £2.40,
  // while the weight is keyed in kilos with a point, so 0.5 is 500 thousandths.
  void aWeighedProductWithoutAPriceIsAskedItsPriceThenItsWeight() {
    RunningTill till;
    const Product loose =
        unpricedCopy(*till.shop, QStringLiteral("p20"), QStringLiteral("p-loose"), QStringLiteral("5012345999977"));
    QVERIFY(till.show());

    till.scan(*loose.barcode);
    QVERIFY(till.pumpUntil([&] { return keypadOnShow(till) != nullptr; }));
    till.ui->finishAnimations();
    QCOMPARE(keypadOnShow(till)->title(), QStringLiteral("Enter price"));
    QCOMPARE(keypadOnShow(till)->subtitle(), QStringLiteral("Orchard Lane Loose potatoes · per kg"));
    QCOMPARE(keypadOnShow(till)->confirmLabel(), QStringLiteral("Next"));
    tapKeys(till, QStringLiteral("240"));
    till.ui->click(QStringLiteral("amount-confirm"));

    // The weight keypad names the price just keyed.
    QVERIFY(till.pumpUntil([&] { return keypadOnShow(till) && keypadOnShow(till)->title() != "Enter price"; }));
    till.ui->finishAnimations();
    QCOMPARE(keypadOnShow(till)->subtitle(), QStringLiteral("£2.40/kg"));
    tapKeys(till, QStringLiteral("0.5"));
    till.ui->click(QStringLiteral("amount-confirm"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    QCOMPARE(till.firstLine()->quantityMilli, std::optional<std::int64_t>(500));
    // 240 pence a kilo times 500 thousandths is 120 pence.
    QCOMPARE(till.basket()->basket()->totalPence(), 120);
  }

  void closingTheWeightKeypadAddsNothingAndSaysNothing() {
    RunningTill till;
    QVERIFY(till.show());
    // The spy is attached before the scan, so it catches a toast from any step that follows.
    QSignalSpy toasts(till.screen(), &SaleScreenController::toastShown);

    till.scan(kPotatoes);
    QVERIFY(till.pumpUntil([&] { return keypadOnShow(till) != nullptr; }));
    till.ui->finishAnimations();
    // A weight is keyed before closing, so there is an amount that could wrongly have been added.
    tapKeys(till, QStringLiteral("2"));
    till.ui->click(QStringLiteral("dialog-close"));
    QVERIFY(till.pumpUntil([&] { return !keypadOnShow(till); }));
    QCOMPARE(till.lineCount(), 0);
    QCOMPARE(toasts.count(), 0);
  }

  void goodsComingBackWithoutAReceipt() {
    RunningTill till;
    // A product the shop sells for nothing, say a free paper.
    Product free = till.shop->products.value(QStringLiteral("p17"));
    // The copy gets its own id and barcode, so it stands beside p17 in the shop and its code leads
    // to this product. It is inserted before the till is shown.
    free.id = QStringLiteral("p-free");
    free.name = QStringLiteral("Free paper");
    free.barcode = QStringLiteral("5012345999984");
    // A price of zero is a price that is set, unlike the product with no price at all in the test
    // above.
    free.pricePence = 0;
    till.shop->products.insert(free.id, free);
    QVERIFY(till.show());

    till.ui->click(QStringLiteral("bar-refund"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("refund-no-receipt")); }));
    till.ui->finishAnimations();
    till.ui->click(QStringLiteral("refund-no-receipt"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("refund-product-search")); }));
    // Stands in for typing a code and pressing Enter: the text is set first, then the field's
    // accepted signal is raised by name. invokeMethod returns false if the field has no such
    // signal, which fails the check.
    const auto submit = [&](const QString& code) {
      QQuickItem* field = till.find("refund-product-search");
      field->setProperty("text", code);
      QVERIFY(QMetaObject::invokeMethod(field, "accepted"));
      till.ui->settle();
    };

    // Nothing priced at nothing is taken back without its receipt.
    submit(*free.barcode);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("refund-error")); }));
    QCOMPARE(textOf(till, QStringLiteral("refund-error")),
             QStringLiteral("Free paper has no price here. Refund it from its receipt."));
    // The refusal must also leave the refund list empty, not just show its message.
    QVERIFY(shown(till.find("refund-nothing-yet")));

    // The potatoes are weighed on the keypad, in their own unit.
    submit(kPotatoes);
    QVERIFY(till.pumpUntil([&] { return keypadOnShow(till) != nullptr; }));
    till.ui->finishAnimations();
    // This pointer is used only until the confirm tap, which closes the keypad it belongs to.
    AmountEntry* keypad = keypadOnShow(till);
    QCOMPARE(keypad->title(), QStringLiteral("Orchard Lane Loose potatoes"));
    // Only the unit is shown here, where the sale's keypad shows the price per kilo.
    QCOMPARE(keypad->subtitle(), QStringLiteral("kg"));
    QCOMPARE(keypad->confirmLabel(), QStringLiteral("Add"));
    tapKeys(till, QStringLiteral("0.75"));
    QCOMPARE(keypad->display(), QStringLiteral("0.75 kg"));
    till.ui->saveScreen(QStringLiteral("refund-weighed-goods-weight"));
    till.ui->click(QStringLiteral("amount-confirm"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("refund-product-p20")); }));
    // The list writes the weight with three decimals, 0.750, though the keypad showed 0.75 as
    // keyed.
    QCOMPARE(textOf(till, QStringLiteral("refund-product-p20-count")), QStringLiteral("0.750"));
    // The message left by the refused paper has to be gone once a product is accepted.
    QVERIFY(!shown(till.find("refund-error")));
  }
};

QTEST_MAIN(TestWeighedGoods)
#include "tst_weighed_goods.moc"
