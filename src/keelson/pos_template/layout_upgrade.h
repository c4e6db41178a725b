// Old layout documents (versions 1 to 3) placed a few big blocks by
// arrangement words instead of listing items. These turn them into the items
// of today's layouts: a search and clock row on top, and a customer box over
// the sale panel where there is room for one.
#pragma once

#include <QList>

#include "keelson/json_fields.h"
#include "keelson/pos_template/layout_item.h"

// The blocks an old document's "arrange", "sizes" and "layout" describe.
QList<LayoutItem> itemsFromArrangement(const OrderedJson& document);
// Old items moved under the header row, with a customer box when wanted.
QList<LayoutItem> upgradedFromV3(const QList<LayoutItem>& items, bool customerBox);
