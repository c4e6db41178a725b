// Whether product keys show the product's photo or a plain coloured key, as
// the organisation chose among the product fields its back office uses.
#pragma once

#include <QString>

#include <optional>

// Stored by member name.
enum class ButtonLook { photo, colour };

QString toText(ButtonLook look);
std::optional<ButtonLook> buttonLookFromText(const QString& name);
// `colour` only when the fields (a JSON list of texts) name "button_colour"
// and not "photo"; `photo` for everything else, unreadable text included.
ButtonLook buttonLookFromProductFields(const std::optional<QString>& productFields);
