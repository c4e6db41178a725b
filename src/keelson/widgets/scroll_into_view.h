// Scrolling an enclosing list so that a control (a failure note under a form)
// comes into view: the least scroll that shows it, its end kept visible.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQuickItem;

// The content offset that shows the span [top, bottom] (in content
// coordinates) in a view `viewHeight` high now at `offset`, moving as little
// as possible, within 0 and `maxOffset`.
double revealOffset(double offset, double viewHeight, double top, double bottom, double maxOffset);

class ScrollIntoView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Scrolls the nearest enclosing Flickable to show `item` (over 240 ms, easing
  // out). False when no Flickable encloses it or nothing needed to move.
  Q_INVOKABLE bool reveal(QQuickItem* item) const;
};
