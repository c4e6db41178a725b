// The seven layouts the till carries itself, picked by id instead of a stored
// document, and the fixed item lists built on them: the classic looks' items,
// the items a document without usable items gets, and the pieces used to
// upgrade old documents. "orvik" (Vantrel Classic) is the layout the till
// falls back on whenever nothing usable is chosen or read.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/pos_template/pos_template.h"

// In the order they are listed and searched.
QList<PosTemplate> builtInTemplates();
// The built-in template of the id, retired ids included.
std::optional<PosTemplate> builtInById(const QString& id);
// Retired built-in ids give "orvik"; any other id is returned unchanged.
QString currentId(const QString& id);
// The built-in "orvik".
PosTemplate fallbackTemplate();

// The items of every template in a classic look.
QList<LayoutItem> classicFixedItems();
// The items of a document whose own items are missing or unusable.
QList<LayoutItem> defaultItems();
// The arrangement old documents had when nothing was moved.
QList<LayoutItem> v3DefaultArrangement();
// The search box and clock put above the items of an old document.
QList<LayoutItem> v3HeaderRow();
