// The rules that decide whether a layout's items can be shown and sold from,
// and what is done to a template as it is loaded or drawn: the classic looks'
// fixed items and their button changes, bar flows from their shape, pay buttons
// the till cannot use taken away, and which looks are offered. The problem
// sentences are for whoever edits the layout; the till only uses them to decide
// whether a document's items are replaced by the default items.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "keelson/json_fields.h"
#include "keelson/pos_template/pos_template.h"

inline constexpr int kMaxLayoutItems = 60;

// The first problem of the items, or none. With `allowUnpicked`, single product
// buttons may still be waiting for their product.
std::optional<QString> itemsProblem(const QList<LayoutItem>& items, bool allowUnpicked);
// The first reason the items cannot sell, or none.
std::optional<QString> sellProblem(const QList<LayoutItem>& items);

// For a template in a classic look, the classic fixed items with the products
// picked for the single product buttons among `items`; otherwise `items`.
QList<LayoutItem> withFixedItems(const PosTemplate& layout, const QList<LayoutItem>& items);
// Applies a document's "buttons" (fixed item id to an action's stored id, or
// null to remove the button) to classic items.
QList<LayoutItem> withButtons(const QList<LayoutItem>& items, const OrderedJson* buttons);
// Menu bars and page buttons flow across when wider than high on the design screen, else down.
QList<LayoutItem> withShapeFlows(const QList<LayoutItem>& items, ScreenSize screen);
// The template without its pay buttons of the kinds, the pay buttons beside
// each removed one grown into its space.
PosTemplate withoutTenders(const PosTemplate& layout, const QSet<TenderKind>& kinds);

// Only the plain classic look is offered at present.
bool isOffered(const PosTemplate& layout);
// The template when its look is offered, else the built-in fallback.
PosTemplate asLoaded(const PosTemplate& layout);
