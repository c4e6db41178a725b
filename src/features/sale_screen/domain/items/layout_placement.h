// Where the items of a till layout sit on the sale screen in the standard look
// and which control draws each: the grid cells turned into pixels, the
// product grids sharing one product list in slices, whether the device status
// icons ride in the clock item or beside the product box, and the side an
// action bar faces. Pure values, so every layout can be checked in a table.
#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/pos_template/pos_template.h"

// The part of a product list that one product grid shows.
struct GridSlice {
  int start = 0;
  // None shows everything from start on.
  std::optional<int> count{};

  bool operator==(const GridSlice&) const = default;

  template <typename List>
  [[nodiscard]] List of(const List& list) const {
    if (start >= list.size()) return {};
    const auto left = list.size() - start;
    return list.mid(start, count && *count < left ? *count : left);
  }
};

// What draws one layout item.
enum class ItemControl {
  none,  // the item's cells stay empty
  salePanel,
  productKey,
  productGrid,
  pageButtons,
  departmentKeys,
  actionBar,
  actionKey,
  customerBox,
  searchField,
  statusClock,
  searchKeypad,
  payKeypad,
  payKey,
  noteKey,
  paymentDetails,
  wastageDetails,
  totals,
  statusLine,
};
QString toText(ItemControl control);

// The side of an action bar that faces the rest of the screen.
enum class BarSide { above, right, below, left };
QString toText(BarSide side);

struct PlacementInputs {
  QSizeF area{1440, 900};
  bool wastage = false;
  bool customerDisplay = false;
  // The ids of the till actions switched off on this till.
  QStringList actionsOff{};
};

struct PlacedItem {
  LayoutItem item{};
  ItemControl control = ItemControl::none;
  QRectF rect{};
  // Empty room inside the item's cells on all four sides.
  int margin = 0;
  // "key-" and the item id for the keys that are found by name; else empty.
  QString name{};
  GridSlice slice{};
  // Action bars only.
  std::optional<BarSide> innerSide{};
  // Sale panel only.
  bool atLeftEdge = false;
  int chargeHeight = 0;
  bool ownCharge = false;
  // The clock item carries the status icons, or the search field does.
  bool statusIcons = false;

  bool operator==(const PlacedItem&) const = default;
};

// The smallest widths of the status icon row: the icons alone, and the room
// around it in the clock item and beside the product box.
inline constexpr double kStatusIconsWidth = 331;
inline constexpr double kDisplayIconWidth = 40;
inline constexpr double kClockRoom = 24;
inline constexpr double kSearchBoxRoom = 240;
inline constexpr double kSearchIconsWidth = 221;

// Every item of the layout with its control, in drawing order. Items of a
// kind the standard look does not draw come back with `none`.
[[nodiscard]] QList<PlacedItem> placeItems(const PosTemplate& layout, const PlacementInputs& inputs);
[[nodiscard]] QMap<QString, GridSlice> gridSlices(const PosTemplate& layout, double cellWidth, double cellHeight);
[[nodiscard]] bool statusInClock(const PosTemplate& layout, bool customerDisplay, double cellWidth);
[[nodiscard]] bool statusBesideSearch(const PosTemplate& layout, bool customerDisplay, double cellWidth);
// The point inside `box` where words of that alignment sit.
[[nodiscard]] QPointF wordsPoint(WordsAlign across, WordsVAlign down, const QRectF& box);
[[nodiscard]] BarSide barInnerSide(const LayoutItem& bar);
