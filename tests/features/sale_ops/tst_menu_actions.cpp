// The till menu's tiles and size, and the hold limit's sentence.
#include <QTest>

#include "features/sale_ops/domain/menu_actions.h"

class TestMenuActions : public QObject {
  Q_OBJECT

 private slots:
  void theGridFitsTheScreen_data() {
    QTest::addColumn<int>("tiles");
    QTest::addColumn<double>("screen");
    QTest::addColumn<double>("tileHeight");
    QTest::addColumn<double>("gridHeight");
    // The expected sizes fit rows of four with gaps of 10: 19 tiles make 5 rows, and 5 × 125.6 + 4
    // × 10 = 668.
    QTest::newRow("19 tiles, 900 high") << 19 << 900.0 << 125.6 << 668.0;
    // Tiles stop shrinking at 88, so two rows take 2 × 88 + 10 = 186 even on a short screen.
    QTest::newRow("8 tiles, very short") << 8 << 300.0 << 88.0 << 186.0;
    QTest::newRow("4 tiles, very tall") << 4 << 2000.0 << 136.0 << 136.0;
    QTest::newRow("no tiles is one row") << 0 << 900.0 << 136.0 << 136.0;
  }
  void theGridFitsTheScreen() {
    QFETCH(int, tiles);
    QFETCH(double, screen);
    QFETCH(double, tileHeight);
    QFETCH(double, gridHeight);
    const MenuSize size = menuDialogSize(screen, tiles);
    QCOMPARE(size.tileHeight, tileHeight);
    QCOMPARE(size.gridHeight, gridHeight);
  }

  void theLayoutsItemsInOrderThenTheExtras() {
    // This must run before `menuTiles`, which changes the remembered count: it starts at the full
    // 19 and becomes 3 below.
    QCOMPARE(lastMenuTileCount(), 19);
    QCOMPARE(menuDialogHeight(900), 838.0);
    // The unknown id is dropped, "no-sale" is left out because the second list names it, and the
    // extra tile goes last.
    const QList<MenuTile> tiles = menuTiles(
        {QStringLiteral("refund"), QStringLiteral("nonsense"), QStringLiteral("z-read"), QStringLiteral("no-sale")},
        {QStringLiteral("no-sale")}, {trainingModeTile()});
    QStringList ids;
    for (const MenuTile& tile : tiles) ids << tile.id;
    QCOMPARE(ids, (QStringList{"refund", "z-read", "training-mode"}));
    QCOMPARE(lastMenuTileCount(), 3);
    QVERIFY(tiles.at(1).permissionOnly);
    QCOMPARE(tiles.at(1).action, std::optional<QString>(QStringLiteral("closeTill")));
    QCOMPARE(menuActions().size(), 19);
  }

  void holdLimitWords() {
    // One held sale has its own wording without a number.
    QCOMPARE(holdLimitText(1), QStringLiteral("There is already a sale on hold."));
    QCOMPARE(holdLimitText(2), QStringLiteral("There are already 2 sales on hold."));
  }
};

QTEST_GUILESS_MAIN(TestMenuActions)
#include "tst_menu_actions.moc"
