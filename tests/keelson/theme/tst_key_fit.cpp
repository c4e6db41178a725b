// Fitting keys and text to a layout's rectangles.
#include <QTest>

#include "keelson/theme/key_fit.h"

// Checks the arithmetic that divides a layout item's rectangle into keys and picks a text size for
// it. Each _data slot fills a table, and QTest calls the slot of the same name once per row to
// compare the result with the expected one. layoutWith and itemOf build inputs with just the
// fields a row cares about. The grid tests cover product tiles, page buttons and bar strips; the
// text tests cover the largest size that fits, then the size chosen under that limit.
Q_DECLARE_METATYPE(std::optional<int>)

namespace QTest {
// QCOMPARE uses this to print both grids when they differ, as "(4, 3)" for four columns and three
// rows. It has to come before the first QCOMPARE on a KeyGrid.
template <>
char* toString(const KeyGrid& grid) {
  // QTest frees the returned text with delete[], so it has to be a qstrdup copy; the temporary
  // behind qPrintable dies with this statement.
  return qstrdup(qPrintable(QStringLiteral("(%1, %2)").arg(grid.columns).arg(grid.rows)));
}
}  // namespace QTest

namespace {
PosTemplate layoutWith(TileLook tiles, TileLook pages = TileLook::buttons, int barActions = 0) {
  PosTemplate layout;
  layout.tileLook = tiles;
  layout.pageButtonLook = pages;
  for (int i = 0; i < barActions; ++i) layout.actionBar.append(BarAction::menu);
  return layout;
}
LayoutItem itemOf(ItemKind kind, std::optional<int> count = {}) {
  LayoutItem item;
  item.kind = kind;
  item.count = count;
  return item;
}
}  // namespace

class TestKeyFit : public QObject {
  Q_OBJECT
 private slots:
  void productTilesFillTheirBlock_data() {
    QTest::addColumn<TileLook>("look");
    QTest::addColumn<std::optional<int>>("count");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<KeyGrid>("grid");
    // Typed, since QTest checks each streamed value against its column's type and a bare
    // std::nullopt would not match std::optional<int>.
    const std::optional<int> none;
    QTest::newRow("buttons, as many as fit") << TileLook::buttons << none << QSizeF(600, 400) << KeyGrid{3, 2};
    QTest::newRow("buttons, ten near-square")
        << TileLook::buttons << std::optional(10) << QSizeF(600, 400) << KeyGrid{4, 3};
    QTest::newRow("buttons, one") << TileLook::buttons << std::optional(1) << QSizeF(600, 400) << KeyGrid{1, 1};
    QTest::newRow("wide block, three in a row")
        << TileLook::buttons << std::optional(3) << QSizeF(1200, 200) << KeyGrid{3, 1};
    // Twelve keys in 300 px of width get two columns and so six rows, though the block is just 100
    // px high: the width limits the columns, and the rows take the rest.
    QTest::newRow("columns never narrower than a tile")
        << TileLook::buttons << std::optional(12) << QSizeF(300, 100) << KeyGrid{2, 6};
    QTest::newRow("list, as many rows as fit") << TileLook::list << none << QSizeF(600, 400) << KeyGrid{1, 5};
    // A count on the item wins over what fits: the same 600 × 400 list holds five rows without a
    // count, but eight are expected here.
    QTest::newRow("list, own count") << TileLook::list << std::optional(8) << QSizeF(600, 400) << KeyGrid{1, 8};
    QTest::newRow("too small still one key") << TileLook::buttons << none << QSizeF(10, 10) << KeyGrid{1, 1};
    QTest::newRow("too small list still one row") << TileLook::list << none << QSizeF(10, 10) << KeyGrid{1, 1};
    QTest::newRow("too small with count") << TileLook::buttons << std::optional(5) << QSizeF(0, 0) << KeyGrid{1, 5};
  }
  void productTilesFillTheirBlock() {
    QFETCH(TileLook, look);
    QFETCH(std::optional<int>, count);
    QFETCH(QSizeF, size);
    QFETCH(KeyGrid, grid);
    QCOMPARE(productGridFit(layoutWith(look), itemOf(ItemKind::products, count), size), grid);
  }

  void pageButtonsFitOrScroll_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<KeyGrid>("grid");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("none") << 0 << QSizeF(800, 100) << KeyGrid{1, 1} << false;
    // The widths in the row names agree with 16 px coming off the strip before it is shared out:
    // (800 − 16) ÷ 6 ≈ 131 scrolls, (800 − 16) ÷ 4 = 196 does not, and (816 − 16) ÷ 5 = 160 is the
    // exact edge that still fits.
    QTest::newRow("six in a strip, 131 px each, scroll") << 6 << QSizeF(800, 100) << KeyGrid{6, 1} << true;
    QTest::newRow("four in a strip, 196 px each") << 4 << QSizeF(800, 100) << KeyGrid{4, 1} << false;
    // Two columns in 300 px are under 160 px each, yet this does not scroll: the keys wrap into
    // three rows, so the width limit of the single strip does not decide.
    QTest::newRow("six in a square block") << 6 << QSizeF(300, 300) << KeyGrid{2, 3} << false;
    QTest::newRow("five exactly 160 px each") << 5 << QSizeF(816, 60) << KeyGrid{5, 1} << false;
    QTest::newRow("empty block") << 3 << QSizeF(0, 0) << KeyGrid{2, 2} << false;
  }
  void pageButtonsFitOrScroll() {
    QFETCH(int, n);
    QFETCH(QSizeF, size);
    QFETCH(KeyGrid, grid);
    QFETCH(bool, scrolls);
    QCOMPARE(pageGridFit(n, size), grid);
    QCOMPARE(pageButtonsScroll(n, size), scrolls);
  }

  void stripsFlowAcrossOrDown_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<ButtonFlow>("flow");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<KeyGrid>("grid");
    QTest::newRow("none") << 0 << ButtonFlow::across << QSizeF(900, 80) << KeyGrid{1, 1};
    QTest::newRow("one row across") << 5 << ButtonFlow::across << QSizeF(900, 80) << KeyGrid{5, 1};
    // Seven keys over two rows need 7 ÷ 2 rounded up, so four columns. Down, the roles swap: five
    // keys over two columns need three rows.
    QTest::newRow("two rows across") << 7 << ButtonFlow::across << QSizeF(600, 160) << KeyGrid{4, 2};
    QTest::newRow("one column down") << 5 << ButtonFlow::down << QSizeF(160, 600) << KeyGrid{1, 5};
    QTest::newRow("two columns down") << 5 << ButtonFlow::down << QSizeF(324, 600) << KeyGrid{2, 3};
    // The columns stop at the number of keys, however wide the block; the next row checks the same
    // cap on rows when flowing across.
    QTest::newRow("more room than keys down") << 3 << ButtonFlow::down << QSizeF(2000, 600) << KeyGrid{3, 1};
    QTest::newRow("more rows than keys across") << 2 << ButtonFlow::across << QSizeF(160, 900) << KeyGrid{1, 2};
  }
  void stripsFlowAcrossOrDown() {
    QFETCH(int, n);
    QFETCH(ButtonFlow, flow);
    QFETCH(QSizeF, size);
    QFETCH(KeyGrid, grid);
    QCOMPARE(flowGrid(n, flow, size, kBarKeyHeight, kBarKeyWidth), grid);
  }

  void textFitsItsItem_data() {
    QTest::addColumn<PosTemplate>("layout");
    QTest::addColumn<LayoutItem>("item");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("expected");
    const PosTemplate buttons = layoutWith(TileLook::buttons);
    QTest::newRow("keypad 300 high") << buttons << itemOf(ItemKind::keypad) << QSizeF(300, 300) << 0 << 33;
    QTest::newRow("keypad 400 high caps at 40") << buttons << itemOf(ItemKind::keypad) << QSizeF(300, 400) << 0 << 40;
    QTest::newRow("sale panel") << buttons << itemOf(ItemKind::sale) << QSizeF(500, 800) << 0 << 22;
    // By the action key's rule, min(20 × 0.35, 20 ÷ 6) is about 3.3, so the floor of 10 decides.
    QTest::newRow("never below 10") << buttons << itemOf(ItemKind::action) << QSizeF(20, 20) << 0 << 10;
    QTest::newRow("never above 64") << buttons << itemOf(ItemKind::products, 1) << QSizeF(2000, 2000) << 0 << 64;
    QTest::newRow("empty search box") << buttons << itemOf(ItemKind::search) << QSizeF(0, 0) << 0 << 10;
    QTest::newRow("single product") << buttons << itemOf(ItemKind::products, 1) << QSizeF(140, 100) << 0 << 18;
    QTest::newRow("product buttons") << buttons << itemOf(ItemKind::products) << QSizeF(600, 400) << 0 << 28;
    QTest::newRow("product list") << layoutWith(TileLook::list) << itemOf(ItemKind::products) << QSizeF(600, 400) << 0
                                  << 36;
    QTest::newRow("bar, two rows across")
        << layoutWith(TileLook::buttons, TileLook::buttons, 7) << itemOf(ItemKind::bar) << QSizeF(600, 160) << 0 << 14;
    QTest::newRow("page buttons in a strip") << buttons << itemOf(ItemKind::pageButtons) << QSizeF(800, 100) << 6 << 22;
    QTest::newRow("page buttons listed") << layoutWith(TileLook::buttons, TileLook::list)
                                         << itemOf(ItemKind::pageButtons) << QSizeF(200, 600) << 6 << 28;
    LayoutItem departments = itemOf(ItemKind::departmentKeys);
    departments.departments = {"a", "b", "c", "d"};
    // The item's four departments count here, not the 12 pages, which gives 19. The quick keys
    // below have the same block but share it among 12 pages and drop to 11.
    QTest::newRow("department keys count their own departments")
        << buttons << departments << QSizeF(416, 216) << 12 << 19;
    QTest::newRow("quick keys count the pages")
        << buttons << itemOf(ItemKind::quickKeys) << QSizeF(416, 216) << 12 << 11;
    QTest::newRow("clock") << buttons << itemOf(ItemKind::clock) << QSizeF(200, 60) << 0 << 22;
    QTest::newRow("customer") << buttons << itemOf(ItemKind::customer) << QSizeF(400, 80) << 0 << 23;
    QTest::newRow("pay key") << buttons << itemOf(ItemKind::tender) << QSizeF(120, 100) << 0 << 20;
  }
  void textFitsItsItem() {
    QFETCH(PosTemplate, layout);
    QFETCH(LayoutItem, item);
    QFETCH(QSizeF, size);
    QFETCH(int, pageCount);
    QFETCH(int, expected);
    QCOMPARE(maxFontSize(layout, item, size, pageCount), expected);
  }

  void itemTextIsItsOwnOrScaledSizeCappedByTheFit_data() {
    QTest::addColumn<std::optional<int>>("fontSize");
    QTest::addColumn<TextSize>("textSize");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("expected");
    // An action key's limit is min(h × 0.35, w ÷ 6).
    QTest::newRow("own size over the limit") << std::optional(30) << TextSize::normal << QSizeF(132, 200) << 22.0;
    QTest::newRow("own size under it") << std::optional(12) << TextSize::xl << QSizeF(300, 300) << 12.0;
    // No size of its own, so the designed 17 is scaled: 17 × 1.15 = 19.55, under the limit of 300
    // ÷ 6 = 50. In the next row the limit is 120 ÷ 6 = 20 and cuts the scaled size short.
    QTest::newRow("designed size scaled") << std::optional<int>() << TextSize::large << QSizeF(300, 300) << 17 * 1.15;
    QTest::newRow("scaled size capped") << std::optional<int>() << TextSize::xl << QSizeF(120, 300) << 20.0;
  }
  void itemTextIsItsOwnOrScaledSizeCappedByTheFit() {
    QFETCH(std::optional<int>, fontSize);
    QFETCH(TextSize, textSize);
    QFETCH(QSizeF, size);
    QFETCH(double, expected);
    LayoutItem item = itemOf(ItemKind::action);
    item.fontSize = fontSize;
    item.text = textSize;
    QCOMPARE(fontSizeFor(PosTemplate{}, item, size, 0), expected);
  }

  void designedSizesByKind() {
    QCOMPARE(defaultFontSize(ItemKind::bar), 13.0);
    QCOMPARE(defaultFontSize(ItemKind::search), 16.0);
    QCOMPARE(defaultFontSize(ItemKind::clock), 17.0);
    QCOMPARE(defaultFontSize(ItemKind::keypad), 20.0);
    QCOMPARE(defaultFontSize(ItemKind::cashNote), 19.0);
    QCOMPARE(defaultFontSize(ItemKind::statusLine), 15.0);
  }
};

// Runs on a QCoreApplication, so the fitting code has to work from numbers alone, without fonts or
// a screen.
QTEST_GUILESS_MAIN(TestKeyFit)
#include "tst_key_fit.moc"
