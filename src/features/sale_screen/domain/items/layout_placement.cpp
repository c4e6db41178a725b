/*
 * Turns a till layout into a list of placed items, one for each layout item and in the same order.
 * placeItems first settles what depends on the whole layout: the cell size, the product slices,
 * where the status icons go and whether payment happens on the screen. It then walks the items and
 * picks a control for each from its kind and those answers. The other functions take the cell size
 * as an argument, so a caller using them directly must pass the size that placeItems would derive,
 * or the answers will not match the placed rectangles.
 */
#include "features/sale_screen/domain/items/layout_placement.h"

#include "keelson/theme/key_fit.h"

namespace {

// The charge button of the sale panel before the layout makes it taller.
constexpr int kChargeHeight = 72;

QRectF rectOf(const LayoutItem& item, double cellWidth, double cellHeight) {
  return {item.x * cellWidth, item.y * cellHeight, item.w * cellWidth, item.h * cellHeight};
}

// The icons need 331 pixels, or 371 with the customer display icon.
double statusRoom(bool customerDisplay) { return kStatusIconsWidth + (customerDisplay ? kDisplayIconWidth : 0); }

}  // namespace

QString toText(ItemControl control) {
  switch (control) {
    case ItemControl::none:
      return QStringLiteral("none");
    case ItemControl::salePanel:
      return QStringLiteral("salePanel");
    case ItemControl::productKey:
      return QStringLiteral("productKey");
    case ItemControl::productGrid:
      return QStringLiteral("productGrid");
    case ItemControl::pageButtons:
      return QStringLiteral("pageButtons");
    case ItemControl::departmentKeys:
      return QStringLiteral("departmentKeys");
    case ItemControl::actionBar:
      return QStringLiteral("actionBar");
    case ItemControl::actionKey:
      return QStringLiteral("actionKey");
    case ItemControl::customerBox:
      return QStringLiteral("customerBox");
    case ItemControl::searchField:
      return QStringLiteral("searchField");
    case ItemControl::statusClock:
      return QStringLiteral("statusClock");
    case ItemControl::searchKeypad:
      return QStringLiteral("searchKeypad");
    case ItemControl::payKeypad:
      return QStringLiteral("payKeypad");
    case ItemControl::payKey:
      return QStringLiteral("payKey");
    case ItemControl::noteKey:
      return QStringLiteral("noteKey");
    case ItemControl::paymentDetails:
      return QStringLiteral("paymentDetails");
    case ItemControl::wastageDetails:
      return QStringLiteral("wastageDetails");
    case ItemControl::totals:
      return QStringLiteral("totals");
    case ItemControl::statusLine:
      return QStringLiteral("statusLine");
  }
  // Reached only by a value outside the enum, since the switch names every control.
  return QStringLiteral("none");
}

QString toText(BarSide side) {
  switch (side) {
    case BarSide::above:
      return QStringLiteral("above");
    case BarSide::right:
      return QStringLiteral("right");
    case BarSide::below:
      return QStringLiteral("below");
    case BarSide::left:
      return QStringLiteral("left");
  }
  return QStringLiteral("below");
}

// The grids share the list in the order productGrids() gives them, each starting where the one
// before ended. If the first two fit 12 and 8 keys, the three slices are 0 with count 12, 12 with
// count 8, and 20 with no count.
QMap<QString, GridSlice> gridSlices(const PosTemplate& layout, double cellWidth, double cellHeight) {
  QMap<QString, GridSlice> slices;
  const QList<LayoutItem> grids = layout.productGrids();
  int start = 0;
  for (qsizetype i = 0; i < grids.size(); ++i) {
    const LayoutItem& grid = grids[i];
    // The last grid gets no count, so products beyond the room of the earlier grids still belong
    // to a slice. A layout with one grid gives it the whole list, without working out a fit.
    if (i + 1 == grids.size()) {
      slices.insert(grid.id, GridSlice{start, std::nullopt});
      break;
    }
    // The fit depends on the grid's size in pixels, so the slices change with the screen area and
    // must be worked out again when it does.
    const KeyGrid fit = productGridFit(layout, grid, QSizeF(grid.w * cellWidth, grid.h * cellHeight));
    const int shown = fit.columns * fit.rows;
    slices.insert(grid.id, GridSlice{start, shown});
    start += shown;
  }
  return slices;
}

bool statusInClock(const PosTemplate& layout, bool customerDisplay, double cellWidth) {
  const auto clock = layout.single(ItemKind::clock);
  if (!clock) return false;
  // The clock must be at least 355 pixels wide, or 395 with the customer display icon.
  return clock->w * cellWidth >= statusRoom(customerDisplay) + kClockRoom;
}

bool statusBesideSearch(const PosTemplate& layout, bool customerDisplay, double cellWidth) {
  // The clock has first claim on the icons, so they are never placed in both items.
  if (statusInClock(layout, customerDisplay, cellWidth)) return false;
  const auto search = layout.single(ItemKind::search);
  if (!search) return false;
  // The search item must be at least 461 pixels wide, or 501 with the customer display icon.
  const double icons = kSearchIconsWidth + (customerDisplay ? kDisplayIconWidth : 0);
  return search->w * cellWidth >= icons + kSearchBoxRoom;
}

QPointF wordsPoint(WordsAlign across, WordsVAlign down, const QRectF& box) {
  // Each direction starts at the centre and moves only for an edge alignment, so left and top give
  // the box's top left corner.
  double x = box.center().x();
  if (across == WordsAlign::left) x = box.left();
  if (across == WordsAlign::right) x = box.right();
  double y = box.center().y();
  if (down == WordsVAlign::top) y = box.top();
  if (down == WordsVAlign::bottom) y = box.bottom();
  return {x, y};
}

// A bar running across faces down only from the top row, and up from any other row. Any other bar
// faces right from the first column, and left from elsewhere.
BarSide barInnerSide(const LayoutItem& bar) {
  if (bar.flow == ButtonFlow::across) return bar.y == 0 ? BarSide::below : BarSide::above;
  return bar.x == 0 ? BarSide::right : BarSide::left;
}

QList<PlacedItem> placeItems(const PosTemplate& layout, const PlacementInputs& inputs) {
  // The division is in doubles, so cells may be a fraction of a pixel wide and the grid still
  // fills the whole area.
  const double cellWidth = inputs.area.width() / kGridColumns;
  const double cellHeight = inputs.area.height() / kGridRows;
  const QMap<QString, GridSlice> slices = gridSlices(layout, cellWidth, cellHeight);
  const bool paysOnScreen = layout.paysOnScreen();
  const bool iconsInClock = statusInClock(layout, inputs.customerDisplay, cellWidth);
  const bool iconsBesideSearch = statusBesideSearch(layout, inputs.customerDisplay, cellWidth);

  QList<PlacedItem> placed;
  placed.reserve(layout.items.size());
  for (const LayoutItem& item : layout.items) {
    PlacedItem p;
    p.item = item;
    p.rect = rectOf(item, cellWidth, cellHeight);
    const QString keyName = QStringLiteral("key-") + item.id;
    // Sets control, margin and name together, so a control placed this way cannot miss the name it
    // is found by. It writes to this pass's item by reference.
    auto named = [&](ItemControl control, int margin) {
      p.control = control;
      p.margin = margin;
      p.name = keyName;
    };
    switch (item.kind) {
      case ItemKind::sale:
        p.control = ItemControl::salePanel;
        p.atLeftEdge = item.x == 0;
        p.chargeHeight = kChargeHeight + buttonHeightStep(layout.charge);
        // The panel has its own charge button only when the layout does not take payment on the
        // screen.
        p.ownCharge = !paysOnScreen;
        break;
      case ItemKind::products:
        if (item.isSingleProduct()) {
          named(ItemControl::productKey, 6);
        } else {
          p.control = ItemControl::productGrid;
          // A grid without an entry keeps the default slice, which is the whole list from its
          // start.
          if (const auto found = slices.constFind(item.id); found != slices.cend()) p.slice = *found;
        }
        break;
      case ItemKind::pageButtons:
        p.control = ItemControl::pageButtons;
        break;
      case ItemKind::departmentKeys:
        p.control = ItemControl::departmentKeys;
        break;
      case ItemKind::quickKeys:
        break;  // quick keys reach the product grids instead
      case ItemKind::bar:
        p.control = ItemControl::actionBar;
        p.innerSide = barInnerSide(item);
        break;
      case ItemKind::action:
        // This check comes before the control is set, so a switched-off action stays in the result
        // with control none and its cells remain empty. An item with no action set still gets a
        // key.
        if (item.action && inputs.actionsOff.contains(toText(*item.action))) break;
        named(ItemControl::actionKey, 6);
        break;
      case ItemKind::customer:
        p.control = ItemControl::customerBox;
        break;
      case ItemKind::search:
        p.control = ItemControl::searchField;
        p.statusIcons = iconsBesideSearch;
        break;
      case ItemKind::clock:
        p.control = ItemControl::statusClock;
        p.statusIcons = iconsInClock;
        break;
      case ItemKind::keypad:
        // Wastage takes no payment, so the keypad serves the search there even in a layout that
        // pays on screen.
        named(paysOnScreen && !inputs.wastage ? ItemControl::payKeypad : ItemControl::searchKeypad, 8);
        break;
      case ItemKind::tender:
        named(ItemControl::payKey, 6);
        break;
      case ItemKind::cashNote:
        named(ItemControl::noteKey, 6);
        break;
      case ItemKind::payment:
        named(inputs.wastage ? ItemControl::wastageDetails : ItemControl::paymentDetails, 8);
        break;
      case ItemKind::totals:
        named(ItemControl::totals, 0);
        break;
      case ItemKind::statusLine:
        named(ItemControl::statusLine, 0);
        break;
    }
    placed << p;
  }
  return placed;
}
