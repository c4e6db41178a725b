// The live read of one product: the value at once, again after each change
// of the catalogue, none once the product is gone, and nothing after the
// watch is dropped.
#include <QtTest>

#include "features/sale/session/product_watch.h"
#include "open_sale_fixture.h"

class TstProductWatch : public QObject {
  Q_OBJECT

 private slots:
  void followsTheProductUntilDropped() {
    OpenSaleWorld world;
    world.stock(item("a", 100));
    QList<std::optional<std::int64_t>> prices;
    auto watch = watchProduct(world.catalogue, QStringLiteral("a"), [&prices](const std::optional<Product>& product) {
      prices << (product ? product->pricePence : std::nullopt);
    });
    QTRY_COMPARE(prices, (QList<std::optional<std::int64_t>>{100}));
    world.stock(item("a", 120));
    emit world.shop->changes();
    QTRY_COMPARE(prices.size(), 2);
    QCOMPARE(prices.last(), 120);
    world.shop->products.remove(QStringLiteral("a"));
    emit world.shop->changes();
    QTRY_COMPARE(prices.size(), 3);
    QCOMPARE(prices.last(), std::nullopt);
    watch.reset();
    emit world.shop->changes();
    QCoreApplication::processEvents();
    QCOMPARE(prices.size(), 3);
  }
};

QTEST_GUILESS_MAIN(TstProductWatch)
#include "tst_product_watch.moc"
