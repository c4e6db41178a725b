// The standard look's product area as values: how many tile columns a grid
// gets and how tall its rows are, the page and department keys with their
// words and selection, and what a product tile says.
#include <QTest>

#include "features/sale_screen/domain/items/product_grids.h"
#include "keelson/format/money.h"

Q_DECLARE_METATYPE(std::optional<std::int64_t>)

namespace {

Department department(const QString& id, const QString& name, std::optional<QString> parent = std::nullopt) {
  Department d;
  d.id = id;
  d.name = name;
  d.parentId = std::move(parent);
  d.active = true;
  return d;
}

// Beer is the only one with a parent. That tells the page keys, where it appears, from the default
// department keys, where it does not.
const QList<Department> kDepartments{department("bakery", "Bakery"), department("drinks", "Drinks"),
                                     department("beer", "Beer", QStringLiteral("drinks")),
                                     department("news", "Newspapers")};

LayoutItem grid() {
  LayoutItem item;
  item.id = QStringLiteral("grid");
  item.kind = ItemKind::products;
  return item;
}

// Folds label and selection into one string, marking a selected key with an asterisk, so one
// comparison covers the words, the order and the selection.
QStringList labelsOf(const QList<PageKey>& keys) {
  QStringList labels;
  for (const PageKey& key : keys) labels << key.label + (key.selected ? "*" : "");
  return labels;
}

}  // namespace

class TestProductGrids : public QObject {
  Q_OBJECT

 private slots:
  void init() { resetCurrencyForTests(); }

  void gridsFitAsManyColumnsAsTheRoomAllows_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<TileShape>("shape");
    QTest::addColumn<TileLook>("look");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("smallestRow");
    // The column count is held between 1 and 8: even 100 px keeps one, and 2000 px gets no more
    // than eight.
    QTest::newRow("a narrow room keeps one column") << 100.0 << TileShape::fill << TileLook::buttons << 1 << 72.0;
    QTest::newRow("a very wide room stops at 8") << 2000.0 << TileShape::fill << TileLook::buttons << 8 << 72.0;
    QTest::newRow("square tiles keep their shape") << 600.0 << TileShape::square << TileLook::buttons << 3 << 112.0;
    // At the same 600 px the list look gives a single column where square tiles give three. The
    // smallest row differs too: 56 here, 112 for square tiles and 72 for filling ones.
    QTest::newRow("list rows") << 600.0 << TileShape::fill << TileLook::list << 1 << 56.0;
  }
  void gridsFitAsManyColumnsAsTheRoomAllows() {
    QFETCH(double, width);
    QFETCH(TileShape, shape);
    QFETCH(TileLook, look);
    QFETCH(int, columns);
    QFETCH(double, smallestRow);
    PosTemplate layout;
    layout.tileShape = shape;
    layout.tileLook = look;
    // A short room, so the rows shrink to their smallest.
    const TileGrid fit = tileGridFor(layout, grid(), QSizeF(width, 60));
    QCOMPARE(fit.columns, columns);
    QCOMPARE(fit.rowHeight, smallestRow);
    QCOMPARE(fit.spacing, 12.0);
  }

  void rowsShareTheHeight() {
    // Two rows of 152 px tiles fit 340 px: (340 − 32 − 12) / 2.
    const TileGrid fit = tileGridFor(PosTemplate{}, grid(), QSizeF(600, 340));
    // The 12 is the gap between the two rows. Tiles give up 4 px each, from 152 to 148, so that
    // both rows fit instead of one being cut off.
    QCOMPARE(fit.rowHeight, 148.0);
  }

  void pageKeysOfferFavouritesAndTheKeyDepartments_data() {
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QStringList>("labels");
    // The current page is given as __favourites__, while hidden pages and the layout's own labels
    // call it favourites; keep each spelling in its place.
    QTest::newRow("favourites shown") << QStringList{} << "__favourites__" << false
                                      << QStringList{"Favourites*", "Bakery", "Drinks", "Beer", "Newspapers"};
    QTest::newRow("a department picked") << QStringList{} << "drinks" << false
                                         << QStringList{"Favourites", "Bakery", "Drinks*", "Beer", "Newspapers"};
    // Typed text wins over the page: drinks is still the current page, yet no key is marked.
    QTest::newRow("nothing selected while searching")
        << QStringList{} << "drinks" << true << QStringList{"Favourites", "Bakery", "Drinks", "Beer", "Newspapers"};
    // The current page is itself hidden, so its key goes and none of those left is marked in its
    // place.
    QTest::newRow("hidden pages") << QStringList{"favourites", "news"} << "__favourites__" << false
                                  << QStringList{"Bakery", "Drinks", "Beer"};
  }
  void pageKeysOfferFavouritesAndTheKeyDepartments() {
    QFETCH(QStringList, hidden);
    QFETCH(QString, page);
    QFETCH(bool, typed);
    PosTemplate layout;
    layout.hiddenPages = hidden;
    QTEST(labelsOf(pageKeysOf(layout, LayoutItem{}, kDepartments, page, 0, typed)), "labels");
  }

  void pageKeysTakeTheLayoutsOwnWords() {
    PosTemplate layout;
    layout.pageLabels = {{"favourites", "Top sellers"}, {"news", "Papers"}};
    const auto keys = pageKeysOf(layout, LayoutItem{}, kDepartments, "news", 0, false);
    QCOMPARE(labelsOf(keys), (QStringList{"Top sellers", "Bakery", "Drinks", "Beer", "Papers*"}));
    // A new label leaves the key's name alone: the name is built from the page's id, so "Top
    // sellers" is still page-__favourites__.
    QCOMPARE(keys.first().name, "page-__favourites__");
  }

  void quickKeyPagesGiveOneKeyEach() {
    PosTemplate layout;
    layout.quickKeyPages = {QuickKeyPage{"Lunch", {}}, QuickKeyPage{"Treats", {}}};
    // Quick-key pages replace the favourites and department keys altogether. The index 1 then
    // decides the selection, not the page id, which still says favourites here.
    const auto keys = pageKeysOf(layout, LayoutItem{}, kDepartments, "__favourites__", 1, false);
    QCOMPARE(labelsOf(keys), (QStringList{"Lunch", "Treats*"}));
    // Names count from 0, like the index that selects, so the second key is quick-page-1.
    QCOMPARE(keys[1].name, "quick-page-1");
  }

  void departmentKeysKeepTheItemsOrderOrOfferTheTopLevel() {
    LayoutItem item;
    item.id = QStringLiteral("d");
    item.kind = ItemKind::departmentKeys;
    // An item that lists no departments gets those without a parent, so Beer is left out.
    QCOMPARE(labelsOf(departmentKeysOf(item, kDepartments)), (QStringList{"Bakery", "Drinks", "Newspapers"}));
    // Listed ids are looked up: gone matches no department and is skipped, and beer is accepted
    // although it has a parent. The order is the item's, not that of kDepartments.
    item.departments = {"news", "gone", "beer"};
    const auto keys = departmentKeysOf(item, kDepartments);
    QCOMPARE(labelsOf(keys), (QStringList{"Newspapers", "Beer"}));
    QCOMPARE(keys[1].name, "department-key-beer");
  }

  void tilesSayThePriceAndTheAge_data() {
    QTest::addColumn<std::optional<std::int64_t>>("price");
    QTest::addColumn<SaleUnit>("unit");
    QTest::addColumn<std::optional<int>>("minAge");
    QTest::addColumn<QString>("priceText");
    QTest::addColumn<QString>("age");
    QTest::newRow("each") << std::optional<std::int64_t>(120) << SaleUnit::each << std::optional<int>() << "£1.20"
                          << "";
    QTest::newRow("by weight") << std::optional<std::int64_t>(250) << SaleUnit::kg << std::optional<int>() << "£2.50/kg"
                               << "";
    QTest::newRow("no price") << std::optional<std::int64_t>() << SaleUnit::each << std::optional<int>() << "Open price"
                              << "";
    // A price of 0 is read as no price, so both give the same words and the tile does not show
    // £0.00.
    QTest::newRow("a price of 0") << std::optional<std::int64_t>(0) << SaleUnit::each << std::optional<int>()
                                  << "Open price"
                                  << "";
    QTest::newRow("age restricted") << std::optional<std::int64_t>(899) << SaleUnit::each << std::optional<int>(16)
                                    << "£8.99"
                                    << "16+";
    // The -1 is this test's own marker for a restricted product whose minAge stays unset; the tile
    // then falls back to 18+.
    QTest::newRow("age restricted, no age set")
        << std::optional<std::int64_t>(899) << SaleUnit::each << std::optional<int>(-1) << "£8.99"
        << "18+";
  }
  void tilesSayThePriceAndTheAge() {
    QFETCH(std::optional<std::int64_t>, price);
    QFETCH(SaleUnit, unit);
    QFETCH(std::optional<int>, minAge);
    Product product;
    product.name = QStringLiteral("Thing");
    product.pricePence = price;
    product.saleUnit = unit;
    // An absent age leaves the product unrestricted, so its age text is empty. A present one
    // restricts it, and only a positive one is also stored as the age.
    if (minAge) {
      product.ageRestricted = true;
      if (*minAge > 0) product.minAge = minAge;
    }
    QTEST(tilePriceText(product), "priceText");
    QTEST(tileAgeText(product), "age");
  }

  void aKeysOwnLabelWins() {
    Product product;
    product.name = QStringLiteral("Semi-skimmed milk 2 pints");
    QCOMPARE(tileName(product), "Semi-skimmed milk 2 pints");
    QCOMPARE(tileName(product, QStringLiteral("Milk")), "Milk");
  }

  void anEmptyGridSaysWhy() {
    QCOMPARE(noMatchTitle("xyzzy"), "No match for “xyzzy”");
    // Without typed text there is nothing to quote, so the empty grid is put down to the
    // department.
    QCOMPARE(noMatchTitle(""), "Nothing in this department");
  }
};

QTEST_GUILESS_MAIN(TestProductGrids)
#include "tst_product_grids.moc"
