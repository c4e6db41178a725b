// The till's menu: one tile per action with its title, sub-title, icon and
// the guarded step it needs (named as the till's permission check names it),
// the built-in table, the extras the sale screen adds, and the size of the
// menu's grid on a screen of a given height.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct MenuTile {
  QString id;
  QString title;
  QString subtitle;
  QString icon;
  // The guarded step, by name ("closeTill"), or none.
  std::optional<QString> action{};
  // Only staff who may take the step may use the tile; others see it faded.
  bool permissionOnly = false;

  bool operator==(const MenuTile&) const = default;
};

// The built-in tiles, in the menu's order.
[[nodiscard]] const QList<MenuTile>& menuActions();
[[nodiscard]] MenuTile gettingStartedTile();
[[nodiscard]] MenuTile trainingModeTile();
[[nodiscard]] MenuTile exitTrainingTile();

// The layout's menu items in their order, each matched to the table by id
// (unknown ids and those left out are dropped), then the extras. Remembers
// how many tiles it gave for the menu's size.
[[nodiscard]] QList<MenuTile> menuTiles(const QList<QString>& layoutIds, const QSet<QString>& leftOut,
                                          const QList<MenuTile>& extras);
// How many tiles the menu last had; 19 before the first menu.
[[nodiscard]] int lastMenuTileCount();

struct MenuSize {
  double tileHeight = 0;
  double gridHeight = 0;
};
// Four tiles a row, 10 between them; each tile between 88 and 136 high.
[[nodiscard]] MenuSize menuDialogSize(double screenHeight, int tileCount = lastMenuTileCount());
// The height the sale screen keeps for the whole menu.
[[nodiscard]] double menuDialogHeight(double screenHeight, int tileCount = lastMenuTileCount());

// "There is already a sale on hold." or "There are already n sales on hold."
[[nodiscard]] QString holdLimitText(qint64 held);
