// A till layout: what the sale screen shows and how its keys look. Only the
// values the till's look reads are held here.
#pragma once

#include <QList>

#include "keelson/pos_template/layout_item.h"

enum class LayoutLook { standard, orvik, orvikClassic, orvikModern };
enum class TileLook { buttons, list };
enum class BarAction { voidLine, priceCheck, recall, refund, noSale, lock, park, profile, receiptHistory, menu };

struct PosTemplate {
  LayoutLook look = LayoutLook::standard;
  TileLook tileLook = TileLook::buttons;        // product tiles
  TileLook pageButtonLook = TileLook::buttons;  // page buttons
  QList<BarAction> actionBar;
};
