// What a basket in wastage mode takes out of stock: one line per product and
// reason, with kits counted by their parts.
#pragma once

#include <QList>

#include "keelson/catalogue/wastage_line.h"

class Basket;

// The basket's waste lines merged by product and reason, in order of first appearance.
[[nodiscard]] QList<WastageLine> wastageLines(const Basket& basket);
