// The named colours a till key can be given on a layout, stored by member name.
#pragma once

#include <QString>

#include <optional>

enum class KeyTint { neutral, amber, green, red, blue, purple, teal, pink, grey, yellow, greenSolid, amberSolid, ink };

QString toString(KeyTint tint);
// The tint whose name is exactly `text`; any other word gives none.
std::optional<KeyTint> keyTintFromString(const QString& text);
// A product's stored button colour: the word "grey" is the plain key, any other
// word reads as a tint name.
std::optional<KeyTint> keyTintFromButtonColour(const QString& text);
