// How many of a voided line to sell again: the quantity dialog in its
// add-again form over the sale screen, starting at 1, with no offer nudge, no
// limit bar and no product check. It answers the count chosen, or none when
// it is closed.
#pragma once

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/basket_line.h"

class QQuickItem;

QCoro::Task<std::optional<int>> showAddAgainDialog(QQuickItem* over, BasketLine line);
