/*
 * Turns the till layout, the departments and a product into plain values for the product area:
 * grid sizes, keys with their words and colours, and tile texts. Nothing here keeps state between
 * calls, so the functions can be called in any order. Grid sizes start from the layout's own fit
 * and are then held to what the room can take. Department keys share one colour rule in both key
 * lists: the department's own colour comes before a tint.
 */
#include "features/sale_screen/domain/items/product_grids.h"

#include <algorithm>
#include <cmath>

#include "keelson/format/money.h"
#include "keelson/theme/key_fit.h"

namespace {

constexpr double kGridSide = 16;  // margin left and right, space above and below
constexpr double kTileGap = 12;
constexpr double kTileStep = 124;
constexpr int kMostColumns = 8;

KeyColours departmentColours(const Department& department, std::optional<KeyTint> tint) {
  if (const auto colour = colourFromHex(department.colour)) return keyColoursFor(*colour);
  return keyTintColors(tint);
}

}  // namespace

TileGrid tileGridFor(const PosTemplate& layout, const LayoutItem& block, QSizeF room) {
  const KeyGrid fit = productGridFit(layout, block, room);
  // A step is a tile of 112 plus its gap of 12, and one gap is added back because the last tile in
  // a row has none after it. A room 1000 wide gives (1000 - 32 + 12) / 124 = 7.9, so at most 7
  // columns. The lower bound keeps one column even in a room too narrow for a tile.
  const int most =
      std::clamp(static_cast<int>(std::floor((room.width() - 2 * kGridSide + kTileGap) / kTileStep)), 1, kMostColumns);
  TileGrid grid;
  grid.columns = std::clamp(fit.columns, 1, most);
  double smallest = 72;
  if (layout.tileLook == TileLook::list) {
    smallest = 56;
  } else if (const auto ratio = tileAspectRatio(layout.tileShape)) {
    // The height a tile of the narrowest width, 112, needs to keep its shape: a ratio of 2 gives
    // 56.
    smallest = 112 / *ratio;
  }
  const int rows = std::max(1, fit.rows);
  // The rows share the height left after the margins and gaps: 4 rows in 632 get (632 - 32 - 36) /
  // 4 = 141. When that falls below the smallest height, the smallest wins and the grid grows
  // taller than the room.
  grid.rowHeight = std::max(smallest, (room.height() - 2 * kGridSide - (rows - 1) * kTileGap) / rows);
  grid.spacing = kTileGap;
  return grid;
}

QList<PageKey> pageKeysOf(const PosTemplate& layout, const LayoutItem& item, const QList<Department>& departments,
                          const QString& pageId, int quickPage, bool queryTyped) {
  QList<PageKey> keys;
  const KeyColours tinted = keyTintColors(item.tint);
  // Quick-key pages replace Favourites and the departments altogether. Their id is the page's
  // index as text, so it changes when the layout's pages are reordered.
  if (!layout.quickKeyPages.isEmpty()) {
    for (qsizetype i = 0; i < layout.quickKeyPages.size(); ++i) {
      keys << PageKey{QString::number(i), QStringLiteral("quick-page-") + QString::number(i),
                      layout.quickKeyPages[i].name, !queryTyped && quickPage == i, tinted};
    }
    return keys;
  }
  // The layout names this page "favourites" in its hidden pages and labels, while the key carries
  // kFavouritesPage as its id. The two must not be swapped. While a query is typed no page key is
  // selected.
  const QString favourites = QString::fromLatin1(kFavouritesPage);
  if (!layout.hiddenPages.contains(QStringLiteral("favourites"))) {
    keys << PageKey{favourites, QStringLiteral("page-") + favourites,
                    layout.pageLabels.value(QStringLiteral("favourites"), QStringLiteral("Favourites")),
                    !queryTyped && pageId == favourites, tinted};
  }
  for (const Department& department : keyDepartments(departments)) {
    if (layout.hiddenPages.contains(department.id)) continue;
    keys << PageKey{department.id, QStringLiteral("page-") + department.id,
                    layout.pageLabels.value(department.id, department.name), !queryTyped && pageId == department.id,
                    departmentColours(department, item.tint)};
  }
  return keys;
}

QList<PageKey> departmentKeysOf(const LayoutItem& item, const QList<Department>& departments) {
  const QList<Department> offered = keyDepartments(departments);
  QList<Department> chosen;
  if (item.departments.isEmpty()) {
    chosen = topLevelDepartments(offered);
  } else {
    // Walking the item's own list keeps its order. An id that is not among the offered departments
    // is dropped, and if none is found the result is empty rather than the top-level departments.
    for (const QString& id : item.departments) {
      const auto found = std::find_if(offered.begin(), offered.end(), [&](const Department& d) { return d.id == id; });
      if (found != offered.end()) chosen << *found;
    }
  }
  // Keys without a tint of their own are grey rather than plain.
  const std::optional<KeyTint> tint = item.tint ? item.tint : std::optional<KeyTint>(KeyTint::grey);
  QList<PageKey> keys;
  for (const Department& department : chosen) {
    keys << PageKey{department.id, QStringLiteral("department-key-") + department.id, department.name, false,
                    departmentColours(department, tint)};
  }
  return keys;
}

// A price of zero counts as no price, just like a missing one. Callers may read pricePence once
// this is true.
bool tileHasPrice(const Product& product) { return product.pricePence && *product.pricePence != 0; }

QString tilePriceText(const Product& product) {
  if (!tileHasPrice(product)) return QStringLiteral("Open price");
  const QString money = formatPence(*product.pricePence);
  if (product.saleUnit == SaleUnit::each) return money;
  return money + QLatin1Char('/') + unitWord(product.saleUnit);
}

QString tileAgeText(const Product& product) {
  if (!product.ageRestricted) return {};
  return QString::number(product.minAge.value_or(18)) + QLatin1Char('+');
}

// An empty label or display name counts as missing, so the choice falls through to the product's
// plain name.
QString tileName(const Product& product, const std::optional<QString>& label) {
  if (label && !label->isEmpty()) return *label;
  const QString shown = product.displayName();
  return shown.isEmpty() ? product.name : shown;
}

KeyColours tileColours(const Product& product, bool colourLook, std::optional<KeyTint> keyTint,
                       std::optional<KeyTint> blockTint) {
  // Without the colour look the block's tint and the department and button colours play no part; a
  // tint on the key itself still does.
  if (!colourLook) return keyTint ? keyTintColors(keyTint) : keyTintColors(std::nullopt);
  return productKeyColours(blockTint, colourFromHex(product.departmentColour), keyTint, product.buttonColour);
}

bool sellableOnKey(const Product& product) {
  return product.active && !product.deleted && product.ranged && product.inShop;
}

QString noMatchTitle(const QString& query) {
  if (query.isEmpty()) return QStringLiteral("Nothing in this department");
  return QStringLiteral("No match for “") + query + QStringLiteral("”");
}

QList<QuickKeyTile> gridQuickKeys(const QList<QuickKeyTile>& page) {
  QList<QuickKeyTile> keys;
  for (const QuickKeyTile& tile : page) {
    if (tile.key.kind == QuickKeyKind::blank || tile.key.kind == QuickKeyKind::action) continue;
    keys << tile;
  }
  return keys;
}
