// How keys and text fit the rectangles of a till layout: how many columns and
// rows of keys a block holds, and how large an item's text may be, so keys are
// never too small to touch nor text too large to read. Sizes are logical pixels.
#pragma once

#include <QSizeF>

#include "keelson/pos_template/pos_template.h"

struct KeyGrid {
  int columns = 1;
  int rows = 1;
  bool operator==(const KeyGrid&) const = default;
};

// A block of product tiles: its own count of tiles when it has one, laid out as
// close to square cells as the block allows, else as many tiles as fit.
KeyGrid productGridFit(const PosTemplate& layout, const LayoutItem& item, QSizeF size);
// `n` page buttons, in cells as close to square as the block allows.
KeyGrid pageGridFit(int n, QSizeF size);
// Whether `n` page buttons should scroll in one row instead of being fitted.
bool pageButtonsScroll(int n, QSizeF size);
// `n` keys of a strip that flows across (fills rows first) or down.
KeyGrid flowGrid(int n, ButtonFlow flow, QSizeF size, double keyHeight, double keyWidth);
// The key size the action bar passes to flowGrid.
inline constexpr double kBarKeyWidth = 150;
inline constexpr double kBarKeyHeight = 64;

// The designed text size of an item kind.
double defaultFontSize(ItemKind kind);
// The largest text size that fits the item, a whole number from 10 to 64.
// `pageCount` is the number of page buttons the screen shows.
int maxFontSize(const PosTemplate& layout, const LayoutItem& item, QSizeF size, int pageCount);
// The text size to draw the item's text at: its own size, else the designed
// size scaled by its text size, never above maxFontSize.
double fontSizeFor(const PosTemplate& layout, const LayoutItem& item, QSizeF size, int pageCount);
