// One item placed on a till layout (the sale panel, a block of product tiles,
// page buttons, an action key, the number pad, a pay button, …): where it sits
// on the layout grid, what it does and how its words are drawn.
#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

#include "keelson/json_fields.h"
#include "keelson/pos_template/key_tint.h"
#include "keelson/pos_template/till_action.h"

// The layout grid every item is placed on: columns 0 to 47, rows 0 to 34.
inline constexpr int kGridColumns = 48;
inline constexpr int kGridRows = 35;

// Stored by the ids below (which are the member names).
enum class ItemKind {
  sale,
  products,
  pageButtons,
  departmentKeys,
  quickKeys,
  bar,
  action,
  customer,
  search,
  clock,
  keypad,
  tender,
  cashNote,
  payment,
  totals,
  statusLine,
};
inline constexpr int kItemKindCount = 16;

QString toText(ItemKind kind);
std::optional<ItemKind> itemKindFromText(const QString& storedId);
// "Sale panel", "Product buttons", …; used in the layout's problem sentences.
QString labelOf(ItemKind kind);
int minWidthOf(ItemKind kind);
int minHeightOf(ItemKind kind);
// Whether a layout may hold at most one item of the kind.
bool onlyOneOf(ItemKind kind);

// How a pay button takes payment. Stored by member name.
enum class TenderKind { cash, card, voucher };
QString toText(TenderKind kind);
std::optional<TenderKind> tenderKindFromText(const QString& name);
QString labelOf(TenderKind kind);
inline size_t qHash(TenderKind kind, size_t seed = 0) noexcept { return ::qHash(static_cast<int>(kind), seed); }

// The order of the buttons of a menu bar or page buttons. Stored by member name.
enum class ButtonFlow { across, down };
QString toText(ButtonFlow flow);
std::optional<ButtonFlow> buttonFlowFromText(const QString& name);
QString labelOf(ButtonFlow flow);

// Stored by member name.
enum class TextSize { small, normal, large, xl };
QString toText(TextSize size);
std::optional<TextSize> textSizeFromText(const QString& name);
QString labelOf(TextSize size);
// The factor by which a text size multiplies an item's default font size.
double textSizeScale(TextSize size);

// Horizontal placing of an item's words; `none` draws no words. Stored by member name.
enum class WordsAlign { left, center, right, none };
QString toText(WordsAlign align);
std::optional<WordsAlign> wordsAlignFromText(const QString& name);
QString labelOf(WordsAlign align);

// Stored by member name.
enum class WordsVAlign { top, middle, bottom };
QString toText(WordsVAlign align);
std::optional<WordsVAlign> wordsVAlignFromText(const QString& name);
QString labelOf(WordsVAlign align);

struct LayoutItem {
  QString id{};  // unique within a layout
  ItemKind kind = ItemKind::products;
  int x = 0;  // column of the left edge; 0 is the left column
  int y = 0;  // row of the top edge; 0 is the top row
  int w = 1;
  int h = 1;
  std::optional<QString> productId{};  // the product of a single product button
  std::optional<QString> label{};      // 1 to 24 characters
  std::optional<TillAction> action{};
  std::optional<KeyTint> tint{};
  TextSize text = TextSize::normal;
  std::optional<TenderKind> tender{};
  std::optional<std::int64_t> amountPence{};  // a cash note's value
  ButtonFlow flow = ButtonFlow::across;
  // Products items only: 1 is a single product button, more a grid of that
  // many keys; none lets the grid size itself.
  std::optional<int> count{};
  std::optional<int> fontSize{};  // 10 to 64
  std::optional<WordsAlign> align{};
  std::optional<WordsVAlign> valign{};
  std::optional<bool> bold{};
  QStringList departments{};  // department keys only: the chosen departments, no repeats

  bool operator==(const LayoutItem&) const = default;

  [[nodiscard]] bool isSingleProduct() const { return kind == ItemKind::products && count == 1; }
  [[nodiscard]] bool isProductGrid() const { return kind == ItemKind::products && count != 1; }
  // Wholly inside the 48 × 35 grid.
  [[nodiscard]] bool onScreen() const;
  [[nodiscard]] int minW() const;
  [[nodiscard]] int minH() const;
  [[nodiscard]] WordsAlign wordsAlign() const;
  [[nodiscard]] WordsVAlign wordsVAlign() const;
  [[nodiscard]] bool defaultBold() const;
  [[nodiscard]] bool wordsBold() const;
  // Whether the two items share a cell; items that only touch do not.
  [[nodiscard]] bool overlaps(const LayoutItem& other) const;

  struct Changes {
    std::optional<int> x{};
    std::optional<int> y{};
    std::optional<int> w{};
    std::optional<int> h{};
    std::optional<QString> productId{};
    std::optional<QString> label{};
    bool clearLabel = false;
    std::optional<TillAction> action{};
    std::optional<TextSize> text{};
    std::optional<ButtonFlow> flow{};
    std::optional<int> count{};
  };
  // The id, kind, colours, tender, amount, font and departments are always kept.
  [[nodiscard]] LayoutItem copyWith(const Changes& changes) const;

  // One element of a layout document's "items".
  [[nodiscard]] OrderedJson toJson() const;
  // None for an element that cannot be used as an item: not an object, no id,
  // a grid position that is not whole numbers, or an unknown kind.
  static std::optional<LayoutItem> fromJson(const OrderedJson& value);
};

size_t qHash(const LayoutItem& item, size_t seed = 0) noexcept;
