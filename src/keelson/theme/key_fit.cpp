/*
 * Computes how many columns and rows of keys fit a rectangle, and how large the text in it may be.
 * The grid functions work from size and count alone and give at least one column and one row, so
 * their results can be divided by. maxFontSize calls the same grid functions to find the size of
 * one cell and takes shares of its height and width as the limit. fontSizeFor then caps the wanted
 * size with that limit. Nothing here keeps state, so a change to a grid rule also changes the text
 * sizes.
 */
#include "keelson/theme/key_fit.h"

#include <algorithm>
#include <cmath>

namespace {
// Tiles and page buttons sit inside a 16-px margin (32 across both sides);
// keys are 12 px apart.
constexpr double kBlockMargin = 32;
constexpr double kTileGap = 12;
constexpr double kTileMinWidth = 124;
constexpr double kTileWidth = 180;
// The gap is taken off here and added back where rows are counted, so a tile takes up 152 px of
// height including its gap.
constexpr double kTileHeight = 152 - kTileGap;
constexpr double kListRowHeight = 68 - kTileGap;

int floorInt(double value) { return static_cast<int>(std::floor(value)); }
// Integer division rounded up: 7 keys in 3 columns need 3 rows. It expects `n` of zero or more and
// `by` above zero.
int ceilDiv(int n, int by) { return (n + by - 1) / by; }
// Rounds halves away from zero, as std::round does.
int roundInt(double value) { return static_cast<int>(std::round(value)); }
}  // namespace

KeyGrid productGridFit(const PosTemplate& layout, const LayoutItem& item, QSizeF size) {
  const double w = size.width();
  const double h = size.height();
  const std::optional<int> count =
      item.count && *item.count > 0 ? item.count : std::nullopt;  // a layout never stores less than 1
  if (layout.tileLook == TileLook::list) {
    // A column of rows has one gap fewer than it has rows, so one gap is added to the height
    // before dividing. At 400 px: (400 - 32 + 12) / 68 = 5.6, giving 5 rows.
    return {1, count ? *count : std::max(1, floorInt((h - kBlockMargin + kTileGap) / (kListRowHeight + kTileGap)))};
  }
  const double c = w - kBlockMargin;
  const int maxColumns = std::max(1, floorInt((c + kTileGap) / kTileMinWidth));
  if (!count) {
    // Without a count, tiles take their normal width. A block 800 by 600 gives 780 / 180 = 4
    // columns and 580 / 152 = 3 rows.
    const int columns = std::min(std::max(1, floorInt((c + kTileGap) / kTileWidth)), maxColumns);
    const int rows = std::max(1, floorInt((h - kBlockMargin + kTileGap) / (kTileHeight + kTileGap)));
    return {columns, rows};
  }
  const int n = *count;
  // Square cells need columns / rows to equal width / height while columns × rows is `n`, which
  // gives this root. Twelve tiles in 768 by 568 give 4.03, so 4 columns and 3 rows. The floors of
  // 1 avoid a zero divisor and a negative root.
  const double ideal = std::sqrt(std::max(c, 1.0) * n / std::max(h - kBlockMargin, 1.0));
  const int columns = std::clamp(roundInt(ideal), 1, std::min(n, maxColumns));
  return {columns, ceilDiv(n, columns)};
}

KeyGrid pageGridFit(int n, QSizeF size) {
  if (n <= 0) return {1, 1};
  const double ideal = std::sqrt(std::max(size.width() - 16, 1.0) * n / std::max(size.height() - 16, 1.0));
  const int columns = std::clamp(roundInt(ideal), 1, n);
  return {columns, ceilDiv(n, columns)};
}

bool pageButtonsScroll(int n, QSizeF size) {
  // Only a grid that already comes out as a single row can scroll. Six buttons in one row 616 px
  // wide would get 100 px each, under 160, so they scroll.
  if (n <= 0 || pageGridFit(n, size).rows > 1) return false;
  constexpr double kNarrowestPageButton = 160;
  return (size.width() - 16) / n < kNarrowestPageButton;
}

KeyGrid flowGrid(int n, ButtonFlow flow, QSizeF size, double keyHeight, double keyWidth) {
  if (n <= 0) return {1, 1};
  constexpr double kGap = 8;
  if (flow == ButtonFlow::down) {
    const int columns = std::clamp(floorInt((size.width() - 16 + kGap) / (keyWidth + kGap)), 1, n);
    return {columns, ceilDiv(n, columns)};
  }
  // Flowing across, the height decides the rows first. With 64 px keys a strip 148 px high fits
  // 144 / 72 = 2 rows, so 5 keys take 3 columns.
  const int fitRows = std::clamp(floorInt((size.height() - 12 + kGap) / (keyHeight + kGap)), 1, n);
  const int columns = ceilDiv(n, fitRows);
  // Rows are counted again because rounding the columns up can leave fewer in use: 4 keys with
  // room for 3 rows take 2 columns and so only 2 rows.
  return {columns, ceilDiv(n, columns)};
}

double defaultFontSize(ItemKind kind) {
  switch (kind) {
    case ItemKind::bar:
      return 13;
    case ItemKind::search:
      return 16;
    case ItemKind::clock:
      return 17;
    case ItemKind::keypad:
      return 20;
    case ItemKind::action:
      return 17;
    case ItemKind::tender:
    case ItemKind::cashNote:
      return 19;
    default:
      return 15;
  }
}

// Most kinds take the smaller of a share of the cell's height and a share of its width, so text is
// limited by whichever is tighter.
int maxFontSize(const PosTemplate& layout, const LayoutItem& item, QSizeF size, int pageCount) {
  const double w = size.width();
  const double h = size.height();
  double m = 22;
  switch (item.kind) {
    case ItemKind::bar: {
      const KeyGrid grid =
          flowGrid(static_cast<int>(layout.actionBar.size()), item.flow, size, kBarKeyHeight, kBarKeyWidth);
      m = std::min((h / grid.rows - 46) * 0.42, w / grid.columns / 6.5);
      break;
    }
    case ItemKind::pageButtons:
      if (layout.pageButtonLook == TileLook::list) {
        m = std::min(h / std::max(pageCount, 1) * 0.45, w / 7);
      } else {
        const KeyGrid grid = pageGridFit(std::max(pageCount, 1), size);
        m = std::min(h / grid.rows * 0.4, w / grid.columns / 6);
      }
      break;
    case ItemKind::departmentKeys:
    case ItemKind::quickKeys: {
      // Without departments of its own the item is sized for `pageCount` keys; the max below keeps
      // an empty page list from giving zero.
      const int k = item.departments.isEmpty() ? pageCount : static_cast<int>(item.departments.size());
      const KeyGrid grid = pageGridFit(std::max(k, 1), size);
      m = std::min(h / grid.rows * 0.3, w / grid.columns / 7);
      break;
    }
    case ItemKind::products:
      // A single tile fills the block, so its text is measured against the whole rectangle instead
      // of a grid cell.
      if (item.count == 1) {
        m = std::min(h * 0.18, w / 7);
      } else {
        const KeyGrid grid = productGridFit(layout, item, size);
        m = layout.tileLook == TileLook::list ? std::min(h / grid.rows * 0.45, w / grid.columns / 12)
                                              : std::min(h / grid.rows * 0.2, w / grid.columns / 7);
      }
      break;
    case ItemKind::clock:
      m = std::min((h - 16) * 0.5, w / 4);
      break;
    case ItemKind::search:
    case ItemKind::customer:
      m = (h - 28) * 0.45;
      break;
    case ItemKind::action:
    case ItemKind::tender:
    case ItemKind::cashNote:
      m = std::min(h * 0.35, w / 6);
      break;
    case ItemKind::sale:
    case ItemKind::payment:
    case ItemKind::totals:
    case ItemKind::statusLine:
      m = 22;
      break;
    case ItemKind::keypad:
      m = std::min(h / 4 * 0.45, 40.0);
      break;
  }
  // A NaN (an empty rectangle) falls to the smallest size.
  if (!(m >= 10)) return 10;
  // Rounds down so the text never exceeds the computed limit: 23.9 gives 23. The check above is
  // written as a negation because comparisons with NaN are false.
  return std::min(floorInt(m), 64);
}

// An item's own size is taken as it is, without the text size scale. It may also stay below 10,
// since the limit only lowers it.
double fontSizeFor(const PosTemplate& layout, const LayoutItem& item, QSizeF size, int pageCount) {
  const double wanted =
      item.fontSize ? static_cast<double>(*item.fontSize) : defaultFontSize(item.kind) * textSizeScale(item.text);
  return std::min(wanted, static_cast<double>(maxFontSize(layout, item, size, pageCount)));
}
