/*
 * Turns the sale screens of old layout documents into lists of today's items. itemsFromArrangement
 * rebuilds the blocks from a document's words, on a grid of 48 columns and 32 rows. upgradedFromV3
 * takes those blocks, or items listed by an old document, moves them down 3 rows under a header
 * row and may cut a customer box out of the sale panel. Both rely on v3DefaultArrangement: the
 * first returns it and the second recognises it.
 */
#include "keelson/pos_template/layout_upgrade.h"

#include <algorithm>

#include "keelson/pos_template/built_in_layouts.h"
#include "keelson/pos_template/layout_names.h"

namespace {
LayoutItem block(const char* id, ItemKind kind, int x, int y, int w, int h) {
  LayoutItem item;
  item.id = QString::fromLatin1(id);
  item.kind = kind;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  return item;
}

// A missing field or one that is not text reads as none, which equals no word, so it counts as not
// set.
bool wordIs(const OrderedJson& object, const char* key, const char* word) {
  return layout_json::readText(layout_json::field(object, key)) == QLatin1String(word);
}
}  // namespace

QList<LayoutItem> itemsFromArrangement(const OrderedJson& document) {
  const OrderedJson& arrange = layout_json::objectOr(document, "arrange");
  const OrderedJson& sizes = layout_json::objectOr(document, "sizes");
  const bool saleLeft = wordIs(arrange, "sale", "left");
  const bool barTop = wordIs(arrange, "bar", "top");
  const bool pagesSide = wordIs(arrange, "pageButtons", "side");
  const bool wide = wordIs(sizes, "salePanel", "wide");
  const int barHeight = wordIs(sizes, "bar", "tall") || wordIs(sizes, "bar", "xl") ? 4 : 3;
  const bool scanner = wordIs(document, "layout", "scanner");
  // The shared list is returned here so that the comparison in upgradedFromV3 matches it.
  if (!saleLeft && !barTop && !pagesSide && !wide && barHeight == 3 && !scanner) return v3DefaultArrangement();

  const int body = 32 - barHeight;
  const int barY = barTop ? 0 : body;
  const int top = barTop ? barHeight : 0;
  if (scanner)
    return {block("sale", ItemKind::sale, 0, top, 48, body), block("bar", ItemKind::bar, 0, barY, 48, barHeight)};

  // With a normal panel on the right, rest is 34: the other blocks take columns 0 to 33 and the
  // sale columns 34 to 47.
  const int saleWidth = wide ? 17 : 14;
  const int rest = 48 - saleWidth;
  const int restX = saleLeft ? saleWidth : 0;
  QList<LayoutItem> items{
      block("sale", ItemKind::sale, saleLeft ? 0 : rest, 0, saleWidth, 32),
      block("bar", ItemKind::bar, restX, barY, rest, barHeight),
  };
  if (pagesSide) {
    items << block("pageButtons", ItemKind::pageButtons, restX, top, 7, body)
          << block("products", ItemKind::products, restX + 7, top, rest - 7, body);
  } else {
    items << block("pageButtons", ItemKind::pageButtons, restX, top, rest, 2)
          << block("products", ItemKind::products, restX, top + 2, rest, body - 2);
  }
  return items;
}

QList<LayoutItem> upgradedFromV3(const QList<LayoutItem>& items, bool customerBox) {
  if (customerBox && items == v3DefaultArrangement()) return defaultItems();
  QList<LayoutItem> moved;
  for (const LayoutItem& item : items) {
    LayoutItem down = item.copyWith({.y = item.y + 3});
    // A page column of 7 by 29 gives 210 < 754 and flows down; a bar of 34 by 3 gives 1020 against
    // 78 and flows across.
    const bool strip = item.kind == ItemKind::bar || item.kind == ItemKind::pageButtons;
    // Old bars flowed by their shape; 30 and 26 weigh a column against a row.
    down.flow = strip && qint64(item.w) * 30 < qint64(item.h) * 26 ? ButtonFlow::down : ButtonFlow::across;
    moved << down;
  }
  QList<LayoutItem> result = v3HeaderRow();
  const auto sale =
      std::find_if(moved.begin(), moved.end(), [](const LayoutItem& i) { return i.kind == ItemKind::sale; });
  // The box takes 3 rows from the panel, so a panel of 17 rows keeps 14.
  const bool addBox = customerBox && sale != moved.end() && sale->h >= 17 && sale->w >= 8;
  std::optional<LayoutItem> box;
  if (addBox) {
    // The box takes the panel's old y, so it is made before the panel moves.
    box = block("customer", ItemKind::customer, sale->x, sale->y, sale->w, 3);
    *sale = sale->copyWith({.y = sale->y + 3, .h = sale->h - 3});
  }
  result << moved;
  if (box) result << *box;
  return result;
}
