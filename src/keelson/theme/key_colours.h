// The colours of the till's keys: the three colours (border, fill, ink) of each
// named tint, of a custom or department colour, of the pay keys; the standard
// tint and icon of every till action; and the colour conversions the customer
// display writes and reads colours with.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>

#include "keelson/pos_template/layout_item.h"

struct KeyColours {
  Q_GADGET
  QML_VALUE_TYPE(keyColours)
  Q_PROPERTY(QColor border MEMBER border CONSTANT)
  Q_PROPERTY(QColor fill MEMBER fill CONSTANT)
  Q_PROPERTY(QColor ink MEMBER ink CONSTANT)

 public:
  QColor border;
  QColor fill;
  QColor ink;
  bool operator==(const KeyColours&) const = default;
};

// A glyph of the icon font by its name, drawn filled or outlined.
struct ActionIcon {
  Q_GADGET
  QML_VALUE_TYPE(actionIcon)
  Q_PROPERTY(QString name MEMBER name CONSTANT)
  Q_PROPERTY(bool outlined MEMBER outlined CONSTANT)

 public:
  QString name;
  bool outlined = false;
  bool operator==(const ActionIcon&) const = default;
};

// The colours of a named tint; no tint is the plain (neutral) key.
KeyColours keyTintColors(std::optional<KeyTint> tint);
// The colours of a key filled with a custom, opaque colour: a border 20 % darker
// and words that stay readable on it.
KeyColours keyColoursFor(const QColor& colour);
// The key that shows that sales are held.
KeyColours heldKeyColours();
// A product tile: its own tint, else the product's tint, else its department's
// colour, else the fallback tint (none giving the plain key).
KeyColours productKeyColours(std::optional<KeyTint> fallbackTint, std::optional<QColor> departmentColour,
                             std::optional<KeyTint> tileTint, std::optional<KeyTint> productTint);
// A layout item: pay keys by their tender (cash when none), other keys by their
// own tint, else green for cash notes and the action's standard tint for actions.
KeyColours buttonColours(const LayoutItem& item);
KeyColours tenderColours(TenderKind tender);
KeyTint standardActionTint(std::optional<TillAction> action);
// The icon of an action's key, or none (no action).
std::optional<ActionIcon> tillActionIcon(std::optional<TillAction> action);

// "#" and six hexadecimal digits (either case, surrounding white space
// ignored) as an opaque colour; anything else gives none.
std::optional<QColor> colourFromHex(const std::optional<QString>& text);
// "#RRGGBB" in upper case; alpha is ignored.
QString colourHex(const QColor& colour);
// WCAG 2 relative luminance, 0 (black) to 1 (white).
double relativeLuminance(const QColor& colour);
// Ink on a light background, white on a dark one.
QColor textOn(const QColor& background);
// WCAG 2 contrast ratio of two colours, 1 (none) to 21.
double contrastRatio(const QColor& a, const QColor& b);
// `colour` as it is when it reads on `background` (contrast 3 or more);
// otherwise the same hue made darker on a light background, or lighter on a
// dark one, until it reaches a contrast of 4.5.
QColor readableOn(const QColor& colour, const QColor& background);

// The key colours as QML sees them; tints, tenders and actions by their stored names.
class KeyLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE KeyColours tintColours(const QString& tint) const;
  Q_INVOKABLE KeyColours coloursFor(const QColor& colour) const { return keyColoursFor(colour); }
  Q_INVOKABLE KeyColours heldColours() const { return heldKeyColours(); }
  Q_INVOKABLE KeyColours tenderColours(const QString& tender) const;
  Q_INVOKABLE QString actionTint(const QString& action) const;
  Q_INVOKABLE ActionIcon actionIcon(const QString& action) const;
  Q_INVOKABLE QColor textOn(const QColor& background) const { return ::textOn(background); }
};
