// The touch keys of the standard look's product area, as values: how many
// columns of tiles a grid gets and how tall its rows are, the page keys and
// department keys with their words and colours, and what a product tile says.
#pragma once

#include <QList>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/pos_template/quick_key.h"
#include "keelson/theme/key_colours.h"

// The page id of the favourites page.
inline constexpr auto kFavouritesPage = "__favourites__";
// Products asked for at a time.
inline constexpr int kProductPageSize = 60;

struct TileGrid {
  int columns = 1;
  double rowHeight = 72;
  double spacing = 12;

  bool operator==(const TileGrid&) const = default;
};

// Columns and row height of a product grid for the room it is given.
[[nodiscard]] TileGrid tileGridFor(const PosTemplate& layout, const LayoutItem& block, QSizeF room);

// One page key or department key.
struct PageKey {
  QString id;    // the page picked, or the department sold
  QString name;  // the key's objectName
  QString label;
  bool selected = false;
  KeyColours colours{};

  bool operator==(const PageKey&) const = default;
};

// The page keys: one per quick-key page when the layout has them, else
// Favourites (unless hidden) and the key departments not hidden.
[[nodiscard]] QList<PageKey> pageKeysOf(const PosTemplate& layout, const LayoutItem& item,
                                        const QList<Department>& departments, const QString& pageId, int quickPage,
                                        bool queryTyped);
// The department keys of an item: its own departments in its order, else the top-level ones.
[[nodiscard]] QList<PageKey> departmentKeysOf(const LayoutItem& item, const QList<Department>& departments);

// "Open price", "£1.20" or "£2.50/kg".
[[nodiscard]] QString tilePriceText(const Product& product);
[[nodiscard]] bool tileHasPrice(const Product& product);
// "18+" for an age-restricted product (18 when no age is set), else empty.
[[nodiscard]] QString tileAgeText(const Product& product);
// The key's own label, else the product's display name.
[[nodiscard]] QString tileName(const Product& product, const std::optional<QString>& label = std::nullopt);
// The tile's colours in the colour look or the photo look.
[[nodiscard]] KeyColours tileColours(const Product& product, bool colourLook, std::optional<KeyTint> keyTint,
                                     std::optional<KeyTint> blockTint);
// Whether a single product key shows its product at all.
[[nodiscard]] bool sellableOnKey(const Product& product);

// One key of a quick-key page with what it stands for, as the session worked
// it out: its product for a product key, its department for a department or
// category key.
struct QuickKeyTile {
  QuickKey key{};
  std::optional<Product> product{};
  std::optional<Department> department{};
  // The cashback pending on the sale, which the cashback key shows.
  std::int64_t cashbackPence = 0;

  bool operator==(const QuickKeyTile&) const = default;
};

// The keys a quick-key grid draws: no blank keys and no action keys (those
// sit elsewhere on the screen).
[[nodiscard]] QList<QuickKeyTile> gridQuickKeys(const QList<QuickKeyTile>& page);

// The empty grid's words.
[[nodiscard]] QString noMatchTitle(const QString& query);
