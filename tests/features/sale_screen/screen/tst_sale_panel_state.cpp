// The sale panel's lines: the list told of lines added and lines picked, a
// long sale keeping its place as lines come, change and go, and a
// thirty-line sale drawn for review.
#include <QSignalSpy>
#include <QTest>

#include "features/sale_screen/screen/sale_desk.h"

using namespace std::chrono_literals;

namespace {

// The lowest scroll position a list passes through from now on.
class LowestScroll : public QObject {
  Q_OBJECT
 public:
  explicit LowestScroll(QQuickItem* list) : _list(list), lowest(list->property("contentY").toReal()) {
    connect(list, SIGNAL(contentYChanged()), this, SLOT(note()));
  }

 private slots:
  void note() { lowest = std::min(lowest, _list->property("contentY").toReal()); }

 private:
  QQuickItem* _list;

 public:
  qreal lowest;
};

}  // namespace

class TestSalePanelState : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void aLongSaleKeepsItsPlaceAsLinesComeChangeAndGo() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    const Product milk = desk.store->products.value(QStringLiteral("p4"));
    for (int n = 1; n <= 25; ++n) {
      Product product = milk;
      product.id = QStringLiteral("extra-%1").arg(n);
      product.name = QStringLiteral("Item %1").arg(n);
      product.size = std::nullopt;
      product.barcode = std::nullopt;
      QCOMPARE(desk.basket->add(product), AddOutcome::added);
    }
    desk.harness.settle();
    desk.harness.finishAnimations();
    QQuickItem* list = desk.harness.find(QStringLiteral("sale-lines"));
    QVERIFY(list);
    QVERIFY(list->property("atYEnd").toBool());
    const qreal settled = list->property("contentY").toReal();
    QVERIFY(settled > 0);
    // The list must never fly back towards its first line on the way.
    const LowestScroll lowest(list);
    auto inView = [&](const QString& id) {
      QQuickItem* name = desk.harness.find("line-name-" + id);
      if (!name || !name->isVisible()) return false;
      const QRectF box = name->mapRectToItem(list, name->boundingRect());
      return box.top() >= 0 && box.bottom() <= list->height();
    };

    // A scanned line joins the end and is in view at once.
    desk.scan(kCola);
    QTRY_COMPARE(desk.controller->lineCount(), 26);
    desk.harness.settle();
    const QString cola = desk.basket->basket()->liveLines().back()->id;
    QVERIFY(inView(cola));
    QVERIFY(list->property("atYEnd").toBool());
    QCOMPARE(lowest.lowest, settled);

    // One more of it changes its row where it stands: the same items, new figures.
    const QPointer<QQuickItem> colaName = desk.harness.find("line-name-" + cola);
    const QPointer<QQuickItem> firstName =
        desk.harness.find("line-name-" + desk.basket->basket()->liveLines().at(20)->id);
    QVERIFY(colaName && firstName);
    desk.controller->stepLine(cola, 1);
    desk.harness.settle();
    QCOMPARE(desk.text("line-total-" + cola), QStringLiteral("£2.90"));
    QCOMPARE(desk.text("line-detail-" + cola), QStringLiteral("£1.45 each"));
    QCOMPARE(desk.harness.find("line-name-" + cola), colaName.data());
    QVERIFY(firstName);
    // Grown by its detail line, it is still in view at the end.
    QVERIFY(inView(cola));
    QCOMPARE(lowest.lowest, settled);

    // A voided line leaves the list; the rest stay where they are.
    const BasketLinePtr gone = desk.basket->basket()->liveLines().at(22);
    awaitTask(desk.basket->voidProduct(gone->product.id, QStringLiteral("ann")));
    desk.harness.settle();
    QCOMPARE(desk.controller->lineCount(), 25);
    // The view lays out the removal on its next frame.
    QTRY_VERIFY(!desk.shows("line-name-" + gone->id));
    QCOMPARE(desk.harness.find("line-name-" + cola), colaName.data());
    QTRY_VERIFY(inView(cola));
    QCOMPARE(list->property("count").toInt(), 25);
    QStringList listed;
    for (const SaleLineRow& row : desk.controller->lines()->rows()) listed << row.id;
    QStringList live;
    for (const BasketLinePtr& line : desk.basket->basket()->liveLines()) live << line->id;
    QCOMPARE(listed, live);
    QVERIFY2(lowest.lowest > settled - 100, qPrintable(QString::number(lowest.lowest)));
  }

  void aThirtyLineSale() {
    SaleDesk desk;
    QVERIFY2(desk.show(), qPrintable(desk.harness.errors()));
    const Product milk = desk.store->products.value(QStringLiteral("p4"));
    for (int n = 1; n <= 30; ++n) {
      Product product = milk;
      product.id = QStringLiteral("extra-%1").arg(n);
      product.name = n % 3 == 0 ? QStringLiteral("Extra mature farmhouse cheddar with caramelised onion %1").arg(n)
                                : QStringLiteral("Item %1").arg(n);
      product.size = std::nullopt;
      product.barcode = std::nullopt;
      product.pricePence = 100 + n;
      QCOMPARE(desk.basket->add(product), AddOutcome::added);
      if (n % 4 == 0) desk.basket->setPendingQuantity(3);
      // Two bags of crisps on their 2 for £1.50 offer, mid-sale.
      if (n == 15) {
        QCOMPARE(desk.basket->add(desk.store->products.value(QStringLiteral("p10"))), AddOutcome::added);
        QCOMPARE(desk.basket->add(desk.store->products.value(QStringLiteral("p10"))), AddOutcome::added);
      }
    }
    desk.harness.settle();
    desk.harness.finishAnimations();
    QCOMPARE(desk.controller->lineCount(), 31);
    QVERIFY(!desk.controller->savings().isEmpty());
    QCOMPARE(desk.amount("basket-total"), formatPence(desk.basket->basket()->totalPence()));
    desk.harness.saveScreen(QStringLiteral("sale-screen-30-lines"));
  }

  void theListIsToldOfLinesAddedAndLinesSelected() {
    SaleDesk desk;
    ScreenServicesFake services;
    SaleScreenController screen(desk.inputsFor(services));
    QSignalSpy added(&screen, &SaleScreenController::lineAdded);
    QSignalSpy selected(&screen, &SaleScreenController::lineSelected);
    QSignalSpy charge(&screen, &SaleScreenController::chargeWanted);

    // Charge asks for nothing on an empty sale.
    screen.chargeTapped();
    QCOMPARE(charge.count(), 0);

    QCOMPARE(desk.basket->add(desk.store->products.value(QStringLiteral("p4"))), AddOutcome::added);
    QCOMPARE(desk.basket->add(desk.store->products.value(QStringLiteral("p6"))), AddOutcome::added);
    QCOMPARE(added.count(), 2);
    QCOMPARE(selected.count(), 0);
    const QStringList ids{desk.basket->basket()->liveLines().at(0)->id, desk.basket->basket()->liveLines().at(1)->id};

    // Picking the first line brings it into view, with the lines in order.
    desk.basket->select(ids.first());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toString(), ids.first());
    QCOMPARE(selected.first().at(1).toStringList(), ids);
    // Picking it again moves nothing.
    desk.basket->select(ids.first());
    QCOMPARE(selected.count(), 1);
    QCOMPARE(added.count(), 2);

    screen.chargeTapped();
    QCOMPARE(charge.count(), 1);
  }
};

QTEST_MAIN(TestSalePanelState)
#include "tst_sale_panel_state.moc"
