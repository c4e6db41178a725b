// The till menu's tiles: the fixed table of what the menu can offer, each
// with the guarded step it needs, and the turning of a layout's menu into
// the tiles shown (switched-off entries left out, the sale screen's extra
// tiles added at the end). The menu dialog sizes its grid by the last count.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "keelson/pos_template/layout_menus.h"

struct MenuAction {
  QString id{};
  QString title{};
  QString subtitle{};
  QString icon{};  // a glyph of the icon font
  // The guarded step the tile needs, by its stored name ("closeTill", "paidIn", …), or none.
  std::optional<QString> action{};
  // When true the tile is disabled for staff who may not do the step, instead of offering an approval.
  bool ownPermissionOnly = false;

  bool operator==(const MenuAction&) const = default;
};

// The 19 entries, in table order.
[[nodiscard]] const QList<MenuAction>& menuActionTable();
// "exit-training", "getting-started" and "training-mode": never in a layout's menu.
[[nodiscard]] const QList<MenuAction>& extraMenuActions();
// An entry of the table or of the extras; none for an unknown id.
[[nodiscard]] std::optional<MenuAction> menuActionById(const QString& id);
// In training: Exit training alone; otherwise Getting started, then Training mode.
[[nodiscard]] QList<MenuAction> extraMenuTiles(bool training);

// The layout's menu in its order, without switched-off ids and ids the table
// lacks, followed by every extra. Sets the menu count to the result's length.
[[nodiscard]] QList<MenuAction> menuTiles(const QList<MenuAction>& extras, const QList<MenuItem>& menuItems,
                                          const QSet<QString>& switchedOff);
// The number of tiles the last menuTiles gave; 19 before the first.
[[nodiscard]] int menuCount();

struct MenuSize {
  double tileHeight = 0;
  double gridHeight = 0;
};
// The menu's grid on a screen of a height: four tiles a row, 10 between
// tiles and rows, each tile between 88 and 136 high.
[[nodiscard]] MenuSize menuDialogSize(double screenHeight, int tileCount = menuCount());
// The height kept for the whole menu dialog: its grid and 170 for the rest.
[[nodiscard]] double menuDialogHeight(double screenHeight, int tileCount = menuCount());
