// One item placed on a till layout (a block of product tiles, page buttons, an
// action key, the keypad, …) with the values the till's look reads from it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "keelson/pos_template/key_tint.h"
#include "keelson/pos_template/till_action.h"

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

enum class TenderKind { cash, card, voucher };
enum class ButtonFlow { across, down };
enum class TextSize { small, normal, large, xl };

// The factor by which a text size multiplies an item's default font size.
double textSizeScale(TextSize size);

struct LayoutItem {
  QString id;
  ItemKind kind = ItemKind::products;
  int y = 0;  // row on the layout grid; 0 is the top row
  std::optional<QString> label;
  std::optional<TillAction> action;
  std::optional<KeyTint> tint;
  std::optional<TenderKind> tender;
  // Products items only: 1 is a single product button, more a grid of that many keys.
  std::optional<int> count;
  std::optional<int> fontSize;
  TextSize text = TextSize::normal;
  ButtonFlow flow = ButtonFlow::across;
  QStringList departments;

  bool operator==(const LayoutItem&) const = default;
};
