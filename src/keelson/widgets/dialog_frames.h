// The rules of the till's dialog frame: when the bottom row of actions shows,
// the title's style, and where the dialog stands in its window, kept clear of
// the window edges and risen above the on-screen keyboard.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMarginsF>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>

#include <optional>

#include "keelson/theme/pos_text.h"

// A dialog's bottom row shows while it has a close button or a main action.
bool dialogActionsShown(bool showClose, bool hasAction);
// The title in the standard look: the dialog title style, at `titleSize`
// unless that is the default 24 (which draws at the style's own 20).
PosTextStyle dialogTitleStyle(double titleSize);
// Space under the scrolling content: none when the actions row follows.
double dialogContentBottomPadding(bool actionsShown);

// The dialog's rectangle in an `area` (its window): centred in the area less
// `inset`, whose bottom grows by the keyboard's height; at most `maxWidth`
// wide; `fixedHeight` high when given, else its content's height, never taller
// than the room left.
QRectF dialogPlacement(QSizeF area, double contentHeight, double maxWidth, std::optional<double> fixedHeight,
                       QMarginsF inset, double keyboardHeight);

class DialogFrames : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE bool actionsShown(bool showClose, bool hasAction) const {
    return dialogActionsShown(showClose, hasAction);
  }
  Q_INVOKABLE PosTextStyle titleStyle(double titleSize) const { return dialogTitleStyle(titleSize); }
  Q_INVOKABLE double contentBottomPadding(bool actionsShown) const { return dialogContentBottomPadding(actionsShown); }
  // `inset` holds left, top, right and bottom; `fixedHeight` 0 means none.
  Q_INVOKABLE QRectF placement(double areaWidth, double areaHeight, double contentHeight, double maxWidth,
                               double fixedHeight, const QVariantMap& inset, double keyboardHeight) const;
};
