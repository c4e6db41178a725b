// One customer served on the running demo till, through its real screen:
// a burst of scans with a code the shop does not know, a department sale, a
// multibuy, a quantity stepped up, a line voided, the sale held and recalled,
// then paid in cash with change. Each step is checked on the screen and in
// the shop's records.
#include <QQuickItem>
#include <QTest>

#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "support/item_search.h"
#include "support/running_till.h"

namespace {

const QString kMilk = QStringLiteral("5012345000046");
const QString kCola = QStringLiteral("5012345000060");
const QString kCrisps = QStringLiteral("5012345000107");
const QString kUnknown = QStringLiteral("5099999999990");

QString textOf(const RunningTill& till, const QString& name) {
  QQuickItem* item = till.ui->find(name);
  return item ? item->property("text").toString() : QString();
}

QString amountOf(const RunningTill& till, const char* name) {
  QQuickItem* row = till.find(name);
  return row ? row->property("amount").toString() : QString();
}

std::vector<QString> liveProductIds(const RunningTill& till) {
  std::vector<QString> ids;
  for (const BasketLinePtr& line : till.basket()->basket()->liveLines()) ids.push_back(line->product.id);
  return ids;
}

BasketLinePtr lineOf(const RunningTill& till, const char* productId) {
  for (const BasketLinePtr& line : till.basket()->basket()->liveLines())
    if (line->product.id == QLatin1String(productId)) return line;
  return nullptr;
}

}  // namespace

class TestSaleScreenRoad : public QObject {
  Q_OBJECT
 private slots:
  void aCustomerIsServedFromTheFirstScanToTheChange() {
    RunningTill till;
    QVERIFY(till.show());
    auto* screen = qobject_cast<SaleScreenController*>(till.screen());
    QVERIFY(screen);

    // Three codes from the scanner back to back, the middle one unknown: the
    // unknown one is checked, and the known two land once each, in order (a
    // code scanned while the check is open waits for it to close).
    for (const QString& code : {kMilk, kUnknown, kCola}) till.burst(code);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("pf-barcode")); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("sale-road-unknown-code"));
    QCOMPARE(textOf(till, QStringLiteral("pf-barcode")), kUnknown);
    till.ui->click(QStringLiteral("pf-close"));
    QVERIFY(till.pumpUntil([&] { return !shown(till.find("pf-barcode")); }));
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 2; }));
    QCOMPARE(liveProductIds(till), (std::vector<QString>{QStringLiteral("p4"), QStringLiteral("p6")}));
    QCOMPARE(amountOf(till, "basket-total"), QStringLiteral("£2.80"));

    // A department sale: the department's key, then its price on the pad.
    screen->departmentKey(QStringLiteral("bakery"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("amount-dialog")); }));
    till.ui->finishAnimations();
    for (const char* key : {"1", "2", "0"}) {
      QQuickItem* item = padKey(*till.ui, QString::fromLatin1(key));
      QVERIFY(item);
      till.ui->click(item);
    }
    QCOMPARE(textOf(till, QStringLiteral("amount-display")), QStringLiteral("£1.20"));
    till.ui->click(QStringLiteral("amount-confirm"));
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 3; }));
    const BasketLinePtr bakery = till.basket()->basket()->liveLines().back();
    QCOMPARE(bakery->product.departmentId, QStringLiteral("bakery"));
    QCOMPARE(bakery->unitPricePence, std::int64_t(120));
    QCOMPARE(amountOf(till, "basket-total"), QStringLiteral("£4.00"));

    // Two bags of crisps on "2 for £1.50" show their saving.
    till.scan(kCrisps);
    till.scan(kCrisps);
    QVERIFY(till.pumpUntil([&] { return lineOf(till, "p10") && lineOf(till, "p10")->quantity == 2; }));
    QVERIFY(till.pumpUntil([&] { return amountOf(till, "basket-total") == QStringLiteral("£5.50"); }));
    QCOMPARE(amountOf(till, "basket-savings"), QStringLiteral("£0.30"));
    const QString crispsLine = lineOf(till, "p10")->id;
    QVERIFY(shown(till.ui->find(QStringLiteral("line-offer-") + crispsLine)));
    QCOMPARE(textOf(till, QStringLiteral("line-discount-") + crispsLine), QStringLiteral("Save £0.30"));
    QCOMPARE(textOf(till, QStringLiteral("line-total-") + crispsLine), QStringLiteral("£1.50"));

    // The cola stepped up to two.
    const QString colaLine = lineOf(till, "p6")->id;
    QQuickItem* more = findWithin(till.ui->find(QStringLiteral("line-row-") + colaLine), QStringLiteral("line-plus"));
    QVERIFY(shown(more));
    till.ui->click(more);
    QVERIFY(till.pumpUntil([&] { return lineOf(till, "p6")->quantity == 2; }));
    QCOMPARE(textOf(till, QStringLiteral("line-total-") + colaLine), QStringLiteral("£2.90"));
    QCOMPARE(textOf(till, QStringLiteral("line-detail-") + colaLine), QStringLiteral("£1.45 each"));
    QVERIFY(till.pumpUntil([&] { return amountOf(till, "basket-total") == QStringLiteral("£6.95"); }));

    // The milk taken off from the bar's void key.
    const QString milkLine = lineOf(till, "p4")->id;
    till.basket()->select(milkLine);
    till.ui->settle();
    till.ui->click(QStringLiteral("bar-void-line"));
    QVERIFY(till.pumpUntil([&] { return !lineOf(till, "p4"); }));
    QVERIFY(till.pumpUntil([&] { return amountOf(till, "basket-total") == QStringLiteral("£5.60"); }));
    const TillJournalEntry voided = till.shop->journal.last();
    QCOMPARE(voided.event, TillJournalEvent::lineVoid);
    QCOMPARE(voided.approvedBy, std::optional<QString>(demoStaff().at(2).id));
    till.ui->saveScreen(QStringLiteral("sale-road-before-hold"));

    // Held with a reason while the customer fetches money...
    till.ui->click(QStringLiteral("bar-park"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("hold-reason-hr-money")); }));
    till.ui->finishAnimations();
    QCOMPARE(textOf(till, QStringLiteral("hold-total")), QStringLiteral("£5.60"));
    till.ui->saveScreen(QStringLiteral("sale-road-hold"));
    // A shop's own reason is picked, then the hold confirmed.
    till.ui->click(QStringLiteral("hold-reason-hr-money"));
    till.ui->click(QStringLiteral("confirm-hold"));
    QVERIFY(till.pumpUntil([&] { return till.basket()->empty(); }));
    QCOMPARE(till.shop->heldSales.size(), 1);
    QCOMPARE(amountOf(till, "basket-total"), QStringLiteral("£0.00"));

    // ...and recalled, under the name of who held it, when they are back.
    till.ui->click(QStringLiteral("bar-recall"));
    QVERIFY(till.pumpUntil(
        [&] { return shown(till.ui->find(QStringLiteral("parked-") + till.shop->heldSales.first().id)); }));
    till.ui->finishAnimations();
    till.ui->saveScreen(QStringLiteral("sale-road-recall"));
    const QString heldKey = QStringLiteral("parked-") + till.shop->heldSales.first().id;
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(heldKey)); }));
    QCOMPARE(textOf(till, QStringLiteral("parked-title")), QStringLiteral("5 items"));
    QVERIFY(textOf(till, QStringLiteral("parked-subtitle")).endsWith(QStringLiteral(" · Aisha Begum")));
    till.ui->click(heldKey);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->liveLines().size() == 3; }));
    QVERIFY(till.pumpUntil([&] { return !shown(till.ui->find(heldKey)); }));
    QVERIFY(till.pumpUntil([&] { return amountOf(till, "basket-total") == QStringLiteral("£5.60"); }));
    QCOMPARE(lineOf(till, "p6")->quantity, 2);
    QCOMPARE(lineOf(till, "p10")->quantity, 2);

    // The customer takes a while to find the money: the toasts are gone by then.
    till.pc.clock.advance(Millis(10000));
    till.ui->settle();

    // Paid with a £10 note: £4.40 change.
    till.ui->click(QStringLiteral("charge-button"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("note-1000")); }));
    till.ui->finishAnimations();
    till.ui->click(QStringLiteral("note-1000"));
    till.ui->click(QStringLiteral("pay-cash"));
    QVERIFY(till.pumpUntil([&] { return till.shop->sales.size() == 1; }));
    QVERIFY(till.pumpUntil([&] { return textOf(till, QStringLiteral("change-due")) == QStringLiteral("£4.40"); }));
    till.ui->saveScreen(QStringLiteral("sale-road-change"));

    const SaleRecord sold = till.shop->sales.first();
    QCOMPARE(sold.totalPence, std::int64_t(560));
    QCOMPARE(sold.lines.size(), 3);
    QVERIFY(till.basket()->empty());
  }
};

QTEST_MAIN(TestSaleScreenRoad)
#include "tst_sale_screen_road.moc"
