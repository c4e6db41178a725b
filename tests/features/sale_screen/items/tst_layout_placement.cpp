// Where a till layout's items land on the sale screen in the standard look
// and which control draws each: single keys against grids, grids sharing one
// product list, the status icons moving between the clock and the product
// box, switched-off actions, the keypad's two faces and wastage mode.
#include <QTest>

#include "features/sale_screen/domain/items/layout_placement.h"

namespace {

// Fills in only the id, the kind and the cell rectangle. Count, action and flow keep the defaults
// of LayoutItem, so a case that needs one of them sets it on the returned copy.
LayoutItem item(const QString& id, ItemKind kind, int x, int y, int w, int h) {
  LayoutItem it;
  it.id = id;
  it.kind = kind;
  it.x = x;
  it.y = y;
  it.w = w;
  it.h = h;
  return it;
}

PosTemplate layoutOf(QList<LayoutItem> items) {
  PosTemplate layout;
  layout.items = std::move(items);
  return layout;
}

// The slice of a grid, or a slice of nothing for an id not there.
GridSlice sliceOf(const QMap<QString, GridSlice>& slices, const QString& id) {
  // A start of -1 matches no slice the cases expect, so a missing id shows up as a failed compare
  // and not as a read past the end of the map.
  const auto found = slices.constFind(id);
  return found != slices.cend() ? *found : GridSlice{-1, 0};
}

// Returns a reference into the caller's list, so that list must outlive the result; the cases keep
// it in a named local. With duplicate ids the first one wins. An unknown id gives a default
// PlacedItem, held in a static so that the reference stays valid.
const PlacedItem& placedOf(const QList<PlacedItem>& placed, const QString& id) {
  for (const PlacedItem& p : placed) {
    if (p.item.id == id) return p;
  }
  static PlacedItem missing;
  return missing;
}

}  // namespace

// Each slot builds its own layout, so no case depends on another or on the order they run in. A
// slot ending in _data fills the rows for the slot of the same name without the ending, and every
// QFETCH there must use the column's exact name and type.
class TestLayoutPlacement : public QObject {
  Q_OBJECT

 private slots:
  // A missing count is treated like a count of two: only exactly one turns the item into a key.
  // Just the single key gets a name, built from the item id "p", and a margin; a grid has an empty
  // name and a margin of 0.
  void aProductsItemIsOneKeyOnlyWhenItsCountIsOne_data() {
    QTest::addColumn<std::optional<int>>("count");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("margin");
    QTest::newRow("one") << std::optional<int>(1) << "productKey"
                         << "key-p" << 6;
    QTest::newRow("two") << std::optional<int>(2) << "productGrid"
                         << "" << 0;
    QTest::newRow("none") << std::optional<int>() << "productGrid"
                          << "" << 0;
  }
  void aProductsItemIsOneKeyOnlyWhenItsCountIsOne() {
    QFETCH(std::optional<int>, count);
    QFETCH(QString, control);
    QFETCH(QString, name);
    QFETCH(int, margin);
    LayoutItem products = item("p", ItemKind::products, 0, 0, 10, 10);
    products.count = count;
    const auto placed = placeItems(layoutOf({products}), {});
    QCOMPARE(toText(placed[0].control), control);
    QCOMPARE(placed[0].name, name);
    QCOMPARE(placed[0].margin, margin);
  }

  void itemsSitInTheirCellsOfTheScreen() {
    // 1440 × 875 gives cells of 30 × 25.
    const auto placed = placeItems(layoutOf({item("t", ItemKind::tender, 4, 2, 6, 3)}), {QSizeF(1440, 875)});
    // The screen is 48 cells across (1440 / 30) and 35 down (875 / 25). Column 4 starts at 4 × 30
    // = 120 and row 2 at 2 × 25 = 50; six cells by three make 180 × 75.
    QCOMPARE(placed[0].rect, QRectF(120, 50, 180, 75));
  }

  void gridsShareOneProductListInSlices() {
    // Six keys in 600 × 400 px fit 3 × 2.
    LayoutItem first = item("a", ItemKind::products, 0, 0, 20, 16);
    first.count = 6;
    // Starts at row 16, just where the first grid ends, so the two differ in their top edge and
    // not in their left one.
    LayoutItem second = item("b", ItemKind::products, 0, 16, 30, 19);
    second.count = 12;
    const auto slices = gridSlices(layoutOf({second, first}), 30, 25);
    // Top to bottom: the upper grid comes first whatever the item order.
    QCOMPARE(sliceOf(slices, "a"), (GridSlice{0, 6}));
    // The lowest grid has no end to its slice: it takes all that is left, whatever its own count
    // of 12 says. With a list of 20 that is 20 - 6 = 14 products, starting at number 7.
    QCOMPARE(sliceOf(slices, "b"), (GridSlice{6, std::nullopt}));

    QList<int> page;
    for (int i = 1; i <= 20; ++i) page << i;
    QCOMPARE(sliceOf(slices, "a").of(page), (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(sliceOf(slices, "b").of(page).size(), 14);
    QCOMPARE(sliceOf(slices, "b").of(page).first(), 7);
    // A layout without a products item gives an empty map, not a map with empty slices.
    QVERIFY(gridSlices(layoutOf({item("s", ItemKind::sale, 0, 0, 10, 10)}), 30, 25).isEmpty());
  }

  void aSliceOfAShortListIsWhatIsLeft() {
    const QList<int> five{1, 2, 3, 4, 5};
    QCOMPARE((GridSlice{0, 6}).of(five), five);
    // A start past the end of the list gives an empty list, so a lower grid simply stays blank
    // when the products run out above it.
    QCOMPARE((GridSlice{6, std::nullopt}).of(five), QList<int>{});
    QCOMPARE((GridSlice{3, 1}).of(five), QList<int>{4});
  }

  // In pixels the clocks are 8 × 30 = 240, 12 × 30 = 360 and 14 × 30 = 420. Without a display 360
  // is wide enough and 240 is not; with one, 360 falls short and 420 is enough. When the clock has
  // no room the icons move to the search item, so each row has them in exactly one place.
  void statusIconsGoWhereThereIsRoom_data() {
    QTest::addColumn<int>("clockWidth");
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("inClock");
    QTest::addColumn<bool>("besideSearch");
    // Cells are 30 px wide; the search item is 24 cells (720 px).
    QTest::newRow("narrow clock") << 8 << false << false << true;
    QTest::newRow("wide clock") << 12 << false << true << false;
    QTest::newRow("wide clock, a display needs more") << 12 << true << false << true;
    QTest::newRow("wider clock with a display") << 14 << true << true << false;
  }
  void statusIconsGoWhereThereIsRoom() {
    QFETCH(int, clockWidth);
    QFETCH(bool, display);
    QFETCH(bool, inClock);
    QFETCH(bool, besideSearch);
    const PosTemplate layout =
        layoutOf({item("c", ItemKind::clock, 0, 0, clockWidth, 3), item("s", ItemKind::search, 20, 0, 24, 3)});
    QCOMPARE(statusInClock(layout, display, 30), inClock);
    QCOMPARE(statusBesideSearch(layout, display, 30), besideSearch);
    // A width of 1440 gives the same 30 px cells that the two functions were handed above, so
    // placeItems has to reach the same answers.
    const auto placed = placeItems(layout, {QSizeF(1440, 900), false, display});
    QCOMPARE(placedOf(placed, "c").statusIcons, inClock);
    QCOMPARE(placedOf(placed, "s").statusIcons, besideSearch);
  }

  void aNarrowSearchBoxCarriesNoIcons() {
    // There is no clock here to take the icons, and the search item is narrower than the 720 px
    // one that has room. Neither place may claim them.
    const PosTemplate layout = layoutOf({item("s", ItemKind::search, 0, 0, 15, 3)});  // 450 px
    QVERIFY(!statusInClock(layout, false, 30));
    QVERIFY(!statusBesideSearch(layout, false, 30));
  }

  void keysTheTillCannotUseOrTheLookDoesNotDrawLeaveTheirCellsEmpty() {
    LayoutItem refund = item("r", ItemKind::action, 0, 0, 4, 4);
    refund.action = TillAction::refund;
    LayoutItem voidLine = item("v", ItemKind::action, 4, 0, 4, 4);
    voidLine.action = TillAction::voidLine;
    // The refund key is left out because its action is named in the switched-off set, the quick
    // keys because this look has no control for them. The void key between them shows that the set
    // is matched action by action, and that a key is named after its item id.
    const auto placed = placeItems(layoutOf({refund, voidLine, item("q", ItemKind::quickKeys, 8, 0, 8, 8)}),
                                   {QSizeF(1440, 900), false, false, {QStringLiteral("refund")}});
    QCOMPARE(placedOf(placed, "r").control, ItemControl::none);
    QCOMPARE(placedOf(placed, "v").control, ItemControl::actionKey);
    QCOMPARE(placedOf(placed, "v").name, "key-v");
    QCOMPARE(placedOf(placed, "q").control, ItemControl::none);
  }

  // Wastage wins over the pay key: with both, the keypad falls back to the search face and the
  // payment item shows the wastage details.
  void theKeypadAndPaymentItemsFollowPayKeysAndWastage_data() {
    QTest::addColumn<bool>("payKey");
    QTest::addColumn<bool>("wastage");
    QTest::addColumn<QString>("keypad");
    QTest::addColumn<QString>("payment");
    QTest::newRow("no pay key") << false << false << "searchKeypad"
                                << "paymentDetails";
    QTest::newRow("pay key") << true << false << "payKeypad"
                             << "paymentDetails";
    QTest::newRow("pay key in wastage") << true << true << "searchKeypad"
                                        << "wastageDetails";
  }
  void theKeypadAndPaymentItemsFollowPayKeysAndWastage() {
    QFETCH(bool, payKey);
    QFETCH(bool, wastage);
    QFETCH(QString, keypad);
    QFETCH(QString, payment);
    QList<LayoutItem> items{item("k", ItemKind::keypad, 0, 0, 10, 12), item("d", ItemKind::payment, 10, 0, 10, 12)};
    // The tender item is the pay key. Its presence in the layout is enough to change the keypad's
    // face, so it is added to the end and overlaps nothing.
    if (payKey) items << item("t", ItemKind::tender, 20, 0, 6, 4);
    const auto placed = placeItems(layoutOf(items), {QSizeF(1440, 900), wastage});
    QCOMPARE(toText(placedOf(placed, "k").control), keypad);
    QCOMPARE(placedOf(placed, "k").margin, 8);
    QCOMPARE(toText(placedOf(placed, "d").control), payment);
  }

  void theSalePanelKnowsItsEdgeAndWhetherItChargesItself() {
    PosTemplate layout = layoutOf({item("s", ItemKind::sale, 0, 0, 16, 35)});
    layout.charge = ButtonHeight::tall;
    // The panel is copied out of the list, because the list itself is a temporary that is gone at
    // the end of the statement.
    PlacedItem panel = placeItems(layout, {})[0];
    QVERIFY(panel.atLeftEdge);
    QVERIFY(panel.ownCharge);
    QCOMPARE(panel.chargeHeight, 88);

    // The panel now fills columns 32 to 48, the right edge, and the tender item takes over
    // charging. Each flag therefore has to turn false for its own reason.
    layout.items = {item("s", ItemKind::sale, 32, 0, 16, 35), item("t", ItemKind::tender, 0, 0, 6, 4)};
    panel = placeItems(layout, {})[0];
    QVERIFY(!panel.atLeftEdge);
    QVERIFY(!panel.ownCharge);
  }

  // The bar is 8 × 5 cells in each row. Lying across from row 30 it ends on row 35, the bottom, so
  // it faces up; running down from column 40 it ends on column 48, the right edge, so it faces
  // left.
  void anActionBarFacesTheRestOfTheScreen_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("down");
    QTest::addColumn<BarSide>("side");
    QTest::newRow("across at the top") << 0 << 0 << false << BarSide::below;
    QTest::newRow("across lower down") << 0 << 30 << false << BarSide::above;
    QTest::newRow("down at the left") << 0 << 0 << true << BarSide::right;
    QTest::newRow("down at the right") << 40 << 0 << true << BarSide::left;
  }
  void anActionBarFacesTheRestOfTheScreen() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, down);
    QFETCH(BarSide, side);
    LayoutItem bar = item("b", ItemKind::bar, x, y, 8, 5);
    bar.flow = down ? ButtonFlow::down : ButtonFlow::across;
    QCOMPARE(barInnerSide(bar), side);
  }

  // For the rectangle at (10, 20) sized 100 × 50, the right edge is 110, the bottom 70 and the
  // centre (60, 45). An alignment of none still gives a usable point, the same as centre.
  void wordsSitWhereTheirAlignmentSays_data() {
    QTest::addColumn<WordsAlign>("across");
    QTest::addColumn<WordsVAlign>("down");
    QTest::addColumn<QPointF>("point");
    QTest::newRow("left top") << WordsAlign::left << WordsVAlign::top << QPointF(10, 20);
    QTest::newRow("right bottom") << WordsAlign::right << WordsVAlign::bottom << QPointF(110, 70);
    QTest::newRow("centre middle") << WordsAlign::center << WordsVAlign::middle << QPointF(60, 45);
    QTest::newRow("no words sit in the middle") << WordsAlign::none << WordsVAlign::middle << QPointF(60, 45);
  }
  void wordsSitWhereTheirAlignmentSays() {
    QFETCH(WordsAlign, across);
    QFETCH(WordsVAlign, down);
    QFETCH(QPointF, point);
    QCOMPARE(wordsPoint(across, down, QRectF(10, 20, 100, 50)), point);
  }
};

// Placement is plain arithmetic on values, so the cases run without a GUI application.
QTEST_GUILESS_MAIN(TestLayoutPlacement)
#include "tst_layout_placement.moc"
