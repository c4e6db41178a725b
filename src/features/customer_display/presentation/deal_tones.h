// The text colours of a promotion poster, chosen from its background so the
// words stay readable on any slide colour, and the sizing rules the poster's
// layout asks of C++: whether it stands upright, how far a block shrinks to
// fit its room and the size a text shrinks to so it fits its lines.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include "keelson/theme/pos_text.h"

struct DealTones {
  Q_GADGET
  QML_VALUE_TYPE(dealTones)
  Q_PROPERTY(QColor ink MEMBER ink CONSTANT)
  Q_PROPERTY(QColor soft MEMBER soft CONSTANT)
  Q_PROPERTY(QColor red MEMBER red CONSTANT)
  Q_PROPERTY(QColor green MEMBER green CONSTANT)
  Q_PROPERTY(QColor gold MEMBER gold CONSTANT)

 public:
  QColor ink;    // the main words: near-black or white
  QColor soft;   // ink at 65 %, for secondary words
  QColor red;    // deal wording and crossed-out prices
  QColor green;  // the saving
  QColor gold;   // the member price

  // The tones on `background`: the brighter accents on a dark background,
  // the deeper ones on a light one, and any accent that would still read
  // poorly on it (contrast under 2.5) in the ink colour instead.
  static DealTones on(const QColor& background);

  bool operator==(const DealTones&) const = default;
};

// The poster stands upright when it is given a bounded height and is less
// than 0.9 times as wide as high; otherwise, also without a height, it is wide.
[[nodiscard]] bool dealIsNarrow(double width, double height);

// The factor (never above 1) that brings a block of `width` × `height` inside
// a room of `roomWidth` × `roomHeight`; a block with no size is not scaled.
[[nodiscard]] double shrinkToFit(double width, double height, double roomWidth, double roomHeight);

// The size a text is shown at so that it fits `width` within `lines` lines:
// from the style's size (14 when it has none) down in half pixels to
// `smallest`, the first size at which every word fits whole and the text,
// broken only between words and at its own line breaks, fills no more than
// `lines` lines; `smallest` when none does. An unbounded width (0 or below)
// keeps the style's size.
[[nodiscard]] double fitTextSize(const QString& text, const PosTextStyle& style, double width, int lines,
                                 double smallest, const PosText::LineWidth& measure);
[[nodiscard]] double fitTextSize(const QString& text, const PosTextStyle& style, double width, int lines,
                                 double smallest);

// The rules above as the poster's QML calls them.
class DealLayout : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE DealTones tonesOn(const QColor& background) const { return DealTones::on(background); }
  Q_INVOKABLE bool narrow(double width, double height) const { return dealIsNarrow(width, height); }
  Q_INVOKABLE double shrink(double width, double height, double roomWidth, double roomHeight) const {
    return shrinkToFit(width, height, roomWidth, roomHeight);
  }
  Q_INVOKABLE double fitSize(const QString& text, const PosTextStyle& style, double width, int lines,
                             double smallest) const {
    return fitTextSize(text, style, width, lines, smallest);
  }
};
