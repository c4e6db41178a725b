// The demo till's sale screen drawn from the layout in force, one run per
// look: the standard look with its own pay keys and the three orvik looks. In
// each a scanned product is sold for cash through the layout's own cash key,
// with no payment window, and the sale reaches the shop's records. A tender
// hidden on the till takes its pay key away and gives its room to the
// neighbour; the layout's action keys run their actions, go when their
// action is switched off, and stand idle in wastage mode.
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include "app/session/payment_providers.h"
#include "app/session/shop_data_providers.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/pos_template/data/pos_template_repository.h"
#include "keelson/pos_template/built_in_layouts.h"
#include "support/item_search.h"
#include "support/running_till.h"

namespace {

const QString kMilk = QStringLiteral("5012345000046");

// The demo till on an open shift with `layout` in force.
struct LayoutTill : TillOnShift {
  LayoutTill(StartPc& pc, const PosTemplate& layout)
      : TillOnShift(pc, {.overrides =
                             [layout](ProviderContainer& c) {
                               c.overrideWithValue<PosTemplateRepository>(
                                   posTemplateRepositoryProvider, std::make_shared<MockPosTemplateRepository>(
                                                                      layout, std::make_shared<PosTemplateChannel>()));
                               c.overrideWith(initialPosTemplateProvider, [layout](ProviderContainer&) {
                                 return std::make_shared<std::optional<PosTemplate>>(layout);
                               });
                             },
                         .saleScreen = "sale-layout",
                         .quietMs = 60}) {}
};

// Every visible item under `root` lies inside the 1440 × 900 window.
QStringList outsideWindow(QQuickItem* root) {
  QStringList outside;
  QList<QQuickItem*> pending{root};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item->isVisible() || item->clip()) continue;
    if (item->objectName().startsWith(QLatin1String("item-")) || item->objectName().startsWith(QLatin1String("key-"))) {
      const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
      if (box.left() < -0.5 || box.top() < -0.5 || box.right() > 1440.5 || box.bottom() > 900.5)
        outside << item->objectName();
    }
    pending += item->childItems();
  }
  return outside;
}

// The names on the visible product tiles and quick keys under `root` that
// are cut short, and how many such names are shown.
struct KeyNames {
  QStringList cut;
  int shown = 0;
};
KeyNames keyNamesCut(QQuickItem* root) {
  KeyNames names;
  QList<QQuickItem*> pending{root};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item->isVisible()) continue;
    const QString key = item->objectName();
    if (key.startsWith(QLatin1String("product-name-")) || key == QLatin1String("quick-key-words")) {
      ++names.shown;
      if (item->property("truncated").toBool()) names.cut << item->property("text").toString();
    }
    pending += item->childItems();
  }
  return names;
}

}  // namespace

class TestSaleLayouts : public QObject {
  Q_OBJECT
 private slots:
  // A binding loop lays a view out twice over or not at all: any one fails
  // the case that drew it.
  void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("Binding loop detected"))); }

  void aProductIsSoldForCashThroughTheLayoutsOwnKeys_data() {
    QTest::addColumn<QString>("layoutId");
    QTest::addColumn<QString>("look");
    // The keys that pay, in order, and the change left on a £1.35 sale.
    QTest::addColumn<QStringList>("payKeys");
    QTest::addColumn<qint64>("changePence");
    // The standard look's own pay keys come with the bakery layout: its cash
    // key takes the sale's amount exactly.
    QTest::newRow("standard") << QStringLiteral("bakery") << QStringLiteral("standard")
                              << QStringList{QStringLiteral("key-cash")} << qint64(0);
    // In the orvik looks the note handed over is keyed first, and Cash
    // takes it (with nothing keyed it opens the payment window).
    QTest::newRow("orvik") << QStringLiteral("orvik") << QStringLiteral("orvik")
                           << QStringList{QStringLiteral("key-note-1000"), QStringLiteral("key-cash")} << qint64(865);
    QTest::newRow("orvik classic") << QStringLiteral("orvik-classic") << QStringLiteral("orvik-classic")
                                   << QStringList{QStringLiteral("key-note-1000"), QStringLiteral("key-cash")}
                                   << qint64(865);
    QTest::newRow("orvik modern") << QStringLiteral("orvik-modern") << QStringLiteral("orvik-modern")
                                  << QStringList{QStringLiteral("key-note-1000"), QStringLiteral("key-cash")}
                                  << qint64(865);
  }

  void aProductIsSoldForCashThroughTheLayoutsOwnKeys() {
    QFETCH(QString, layoutId);
    QFETCH(QString, look);
    QFETCH(QStringList, payKeys);
    QFETCH(qint64, changePence);
    StartPc pc;
    const std::optional<PosTemplate> layout = builtInById(layoutId);
    QVERIFY(layout);
    QVERIFY(layout->paysOnScreen());
    LayoutTill till(pc, *layout);
    QVERIFY(till.show());

    // The layout's pay keys are on the screen, so the panel has no Charge.
    QQuickItem* cash = till.ui->find(QStringLiteral("key-cash"));
    QVERIFY(cash && cash->isVisible());
    QQuickItem* charge = till.ui->find(QStringLiteral("charge-button"));
    QVERIFY(!charge || !charge->isVisible());
    QCOMPARE(outsideWindow(till.ui->window()->contentItem()), QStringList());

    till.ui->type(kMilk);
    till.ui->key(Qt::Key_Return);
    QVERIFY(till.pumpUntil([&] { return till.container->read(basketProvider)->basket()->liveLines().size() == 1; }));
    till.ui->saveScreen(QStringLiteral("sale-layout-") + look);

    for (const QString& name : payKeys) {
      QQuickItem* key = till.ui->find(name);
      QVERIFY2(key && key->isVisible(), qPrintable(name));
      till.ui->click(key);
      till.pumpUntil([] { return false; }, 2);
    }
    QVERIFY(till.pumpUntil([&] { return till.shop->sales.size() == 1; }));
    const SaleRecord sold = till.shop->sales.first();
    QCOMPARE(sold.totalPence, 135);
    QCOMPARE(sold.payments.size(), 1);
    QCOMPARE(sold.payments.first().method, PaymentMethod::cash);
    QCOMPARE(sold.payments.first().changePence.value_or(0), changePence);
    QVERIFY(!till.ui->find(QStringLiteral("payment-dialog")));
    // The finished sale leaves the screen ready for the next customer.
    QVERIFY(till.pumpUntil([&] { return till.container->read(basketProvider)->basket()->liveLines().empty(); }));
  }

  // A 30-line sale in every look: nothing outside the window, the newest line
  // in view, then the selection walked with the arrow keys stays in view and
  // the list drags under a finger. Each look saves a picture for review.
  void aThirtyLineSaleInEveryLook_data() {
    QTest::addColumn<QString>("layoutId");
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("rowPrefix");
    QTest::newRow("standard") << QStringLiteral("bakery") << QStringLiteral("standard") << QStringLiteral("sale-lines")
                              << QStringLiteral("line-name-");
    for (const char* look : {"orvik", "orvik-classic", "orvik-modern"})
      QTest::newRow(look) << QString::fromLatin1(look) << QString::fromLatin1(look) << QStringLiteral("orvik-lines")
                          << QStringLiteral("orvik-line-");
  }
  void aThirtyLineSaleInEveryLook() {
    QFETCH(QString, layoutId);
    QFETCH(QString, look);
    QFETCH(QString, listName);
    QFETCH(QString, rowPrefix);
    StartPc pc;
    const std::optional<PosTemplate> layout = builtInById(layoutId);
    QVERIFY(layout);
    LayoutTill till(pc, *layout);
    QVERIFY(till.show());
    auto basket = till.container->read(basketProvider);
    const Product milk = till.shop->products.value(QStringLiteral("p4"));
    for (int n = 1; n <= 30; ++n) {
      Product product = milk;
      product.id = QStringLiteral("extra-%1").arg(n);
      product.name = n % 3 == 0 ? QStringLiteral("Extra mature farmhouse cheddar with caramelised onion %1").arg(n)
                                : QStringLiteral("Item %1").arg(n);
      product.size = std::nullopt;
      product.barcode = std::nullopt;
      product.pricePence = 100 + n;
      QCOMPARE(basket->add(product), AddOutcome::added);
      if (n % 4 == 0) basket->setPendingQuantity(3);
      if (n == 15) {
        // Two bags of crisps on their offer, mid-sale.
        QCOMPARE(basket->add(till.shop->products.value(QStringLiteral("p10"))), AddOutcome::added);
        QCOMPARE(basket->add(till.shop->products.value(QStringLiteral("p10"))), AddOutcome::added);
      }
    }
    till.pumpUntil([] { return false; }, 2);
    till.ui->finishAnimations();
    const std::vector<BasketLinePtr> lines = basket->basket()->liveLines();
    QCOMPARE(lines.size(), size_t(31));
    QQuickItem* list = till.ui->find(listName);
    QVERIFY(list && list->isVisible());
    QCOMPARE(outsideWindow(till.ui->window()->contentItem()), QStringList());
    // A row wholly inside the list's visible part.
    const auto inView = [&](const BasketLinePtr& line) {
      QQuickItem* row = till.ui->find(rowPrefix + line->id);
      if (!row || !row->isVisible()) return false;
      const QRectF box = row->mapRectToItem(list, row->boundingRect());
      return box.top() >= -0.5 && box.bottom() <= list->height() + 0.5;
    };
    QVERIFY(inView(lines.back()));
    // With no bar or payment under them, the lines take the card's whole height
    // (an offer shown mid-sale and completed since leaves no band behind).
    if (QQuickItem* body = till.ui->find(QStringLiteral("orvik-lines-body")))
      QCOMPARE(body->y() + body->height(), body->parentItem()->height());
    till.ui->saveScreen(QStringLiteral("sale-30-lines-") + look);

    // Picked at the top, then walked down with the arrow keys: each line
    // selected is in view, with the ones after it.
    basket->select(lines.front()->id);
    QVERIFY(till.pumpUntil([&] {
      till.ui->finishAnimations();
      return inView(lines.front());
    }));
    QVERIFY(!inView(lines.back()));
    for (int i = 1; i <= 20; ++i) {
      till.ui->key(Qt::Key_Down);
      QCOMPARE(basket->basket()->selectedLineId, std::optional(lines[i]->id));
      QVERIFY2(till.pumpUntil([&] {
        till.ui->finishAnimations();
        return inView(lines[i]);
      }),
               qPrintable(QString::number(i)));
    }
    QVERIFY(inView(lines[21]));
    till.ui->saveScreen(QStringLiteral("sale-30-lines-walked-") + look);

    // A finger drags the list back towards its first line.
    const qreal before = list->property("contentY").toReal();
    const QPoint from = list->mapToScene(QPointF(list->width() / 2, list->height() / 4)).toPoint();
    QTest::mousePress(till.ui->window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step) QTest::mouseMove(till.ui->window(), from + QPoint(0, step * 30));
    QTest::mouseRelease(till.ui->window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 300));
    till.ui->settle();
    till.ui->finishAnimations();
    QVERIFY2(list->property("contentY").toReal() < before - 100,
             qPrintable(QStringLiteral("%1 → %2").arg(before).arg(list->property("contentY").toReal())));
    QQuickItem* bar = nullptr;
    for (QQuickItem* found : till.ui->findAll(QStringLiteral("lines-scrollbar")))
      if (found->isVisible() && list->isAncestorOf(found)) bar = found;
    QVERIFY(bar);
  }

  // The bakery's Cash and Card keys sit side by side, 7 cells (210 px) each.
  // The demo's longest names, two of them on their offers, in every look: each
  // name is shown whole on at most two lines, broken only between words, and
  // so are the offers' labels, and the names on the product tiles and quick
  // keys. Each look saves a picture for review.
  void theDemosLongestNamesShowWhole_data() {
    QTest::addColumn<QString>("look");
    QTest::addColumn<QString>("rowPrefix");
    // The demo's own layout: the standard look, its sale panel 420 wide.
    QTest::newRow("demo") << QStringLiteral("demo") << QStringLiteral("line-name-");
    for (const char* look : {"orvik", "orvik-classic", "orvik-modern"})
      QTest::newRow(look) << QString::fromLatin1(look) << QStringLiteral("orvik-line-");
  }
  void theDemosLongestNamesShowWhole() {
    QFETCH(QString, look);
    QFETCH(QString, rowPrefix);
    StartPc pc;
    // The orvik looks take the demo's quick-key page, so its long names reach
    // their quick keys.
    const PosTemplate demo = MockPosTemplateRepository::demoLayout();
    const PosTemplate layout = look == QLatin1String("demo")
                                   ? demo
                                   : builtInById(look)->copyWith({.quickKeyPages = demo.quickKeyPages});
    LayoutTill till(pc, layout);
    QVERIFY(till.show());
    auto basket = till.container->read(basketProvider);
    // The sandwich, the croissant, the wine, and the chocolate and crisps twice over for their
    // offers, each named with its brand as the shop sells it.
    for (const char* id : {"p9", "p2", "p18", "p8", "p8", "p10", "p10"})
      QCOMPARE(basket->add(till.shop->withStock(till.shop->products.value(QString::fromLatin1(id)))),
               AddOutcome::added);
    till.pumpUntil([] { return false; }, 2);
    till.ui->finishAnimations();
    QCOMPARE(outsideWindow(till.ui->window()->contentItem()), QStringList());
    till.ui->saveScreen(QStringLiteral("sale-long-names-") + look);

    QStringList offers;
    for (const BasketLinePtr& line : basket->basket()->liveLines()) {
      const QString name = line->product.displayName();
      QQuickItem* shown = till.ui->find(rowPrefix + line->id);
      if (rowPrefix == QLatin1String("orvik-line-")) shown = findWithin(shown, QStringLiteral("orvik-line-name"));
      QVERIFY2(shown && shown->isVisible(), qPrintable(name));
      QCOMPARE(shown->property("text").toString(), name);
      QVERIFY2(!shown->property("truncated").toBool(), qPrintable(name));
      QVERIFY2(shown->property("lineCount").toInt() <= 2, qPrintable(name));
      if (QQuickItem* offer = till.ui->find(QStringLiteral("line-promotion-") + line->id);
          offer && offer->isVisible()) {
        QVERIFY2(!offer->property("truncated").toBool(), qPrintable(offer->property("text").toString()));
        offers << offer->property("text").toString();
      }
    }
    if (look == QLatin1String("demo")) QCOMPARE(offers.size(), 2);

    // The product tiles and quick keys show their names whole too: a third
    // line or smaller type, never a word cut short.
    const KeyNames keys = keyNamesCut(till.ui->window()->contentItem());
    QVERIFY(keys.shown > 0);
    QCOMPARE(keys.cut, QStringList());
  }

  void aHiddenTenderGivesItsRoomToItsNeighbour() {
    StartPc pc;
    const std::optional<PosTemplate> layout = builtInById(QStringLiteral("bakery"));
    QVERIFY(layout);
    LayoutTill till(pc, *layout);
    till.shop->hiddenTenders = {TenderKind::card};
    QVERIFY(till.show());
    QQuickItem* cash = till.ui->find(QStringLiteral("key-cash"));
    QVERIFY(shown(cash));
    QVERIFY(!shown(till.ui->find(QStringLiteral("key-card"))));
    QCOMPARE(qRound(cash->width()), 420);
    till.ui->saveScreen(QStringLiteral("sale-layout-card-hidden"));

    // The shop shows card again: the key comes back and Cash gives the room up.
    till.shop->hiddenTenders.clear();
    till.shop->changed();
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(QStringLiteral("key-card"))); }));
    cash = till.ui->find(QStringLiteral("key-cash"));
    QCOMPARE(qRound(cash->width()), 210);
  }

  // The service counter's layout places action keys in the standard look.
  void anActionKeyRunsItsActionAndGoesWhenSwitchedOff() {
    StartPc pc;
    const std::optional<PosTemplate> layout = builtInById(QStringLiteral("service-counter"));
    QVERIFY(layout);
    LayoutTill till(pc, *layout);
    TillSettings paidInOff = till.shop->tillSettings;
    paidInOff.paidInEnabled = false;
    till.shop->tillSettings = paidInOff;
    QVERIFY(till.show());
    // Paid in is switched off: its key leaves its cells empty.
    QVERIFY(!shown(till.ui->find(QStringLiteral("key-paid-in"))));
    QVERIFY(till.ui->find(QStringLiteral("action-key-text-park")));
    QCOMPARE(till.ui->find(QStringLiteral("action-key-text-park"))->property("text").toString(),
             QStringLiteral("Hold"));
    till.ui->saveScreen(QStringLiteral("sale-layout-action-keys"));

    TillSettings settings = till.shop->tillSettings;
    settings.paidInEnabled = true;
    till.shop->tillSettings = settings;
    till.shop->changed();
    QVERIFY(till.pumpUntil([&] { return shown(till.ui->find(QStringLiteral("key-paid-in"))); }));

    // In wastage mode only a void-line key stays usable.
    const auto usable = [&](const char* id) {
      QQuickItem* text = till.ui->find(QStringLiteral("action-key-text-") + QLatin1String(id));
      return text && text->parentItem()->property("usable").toBool();
    };
    QVERIFY(usable("lock") && usable("void-line"));
    till.container->read(wastageProvider)->set(WastageMode{demoStaff().at(2).id});
    QVERIFY(till.pumpUntil([&] { return !usable("lock"); }));
    QVERIFY(usable("void-line"));
    till.ui->click(QStringLiteral("key-lock"));
    till.pumpUntil([] { return false; }, 2);
    QVERIFY(till.container->read(currentStaffProvider)->value());

    // Out of wastage mode the lock key locks the till.
    till.container->read(wastageProvider)->set(std::nullopt);
    QVERIFY(till.pumpUntil([&] { return usable("lock"); }));
    till.ui->click(QStringLiteral("key-lock"));
    QVERIFY(till.pumpUntil([&] { return !till.container->read(currentStaffProvider)->value(); }));
  }
};

QTEST_MAIN(TestSaleLayouts)
#include "tst_sale_layouts.moc"
