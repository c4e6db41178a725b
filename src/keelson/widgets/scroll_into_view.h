// Scrolling an enclosing list so that a control comes into view: a failure
// note under a form by the least scroll that shows it, a text box the
// keyboard is typing into by bringing it to the middle.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QQuickItem;

// The content offset that shows the span [top, bottom] (in content
// coordinates) in a view `viewHeight` high now at `offset`, moving as little
// as possible, within 0 and `maxOffset`.
double revealOffset(double offset, double viewHeight, double top, double bottom, double maxOffset);
// Whether the span [top, bottom] stands fully in the view at `offset`: the
// offset lies between the one that puts the span at the view's bottom edge
// and the one that puts it at the top edge, half a pixel of slack each way.
bool spanInView(double offset, double viewHeight, double top, double bottom);
// The content offset that puts the span in the middle of the view, within 0
// and `maxOffset`.
double middleOffset(double viewHeight, double top, double bottom, double maxOffset);

class ScrollIntoView : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;
  // Scrolls the nearest enclosing Flickable to show `item` (over 240 ms, easing
  // out). False when no Flickable encloses it or nothing needed to move.
  Q_INVOKABLE bool reveal(QQuickItem* item) const;
  // Scrolls the nearest enclosing Flickable over 150 ms so that `item` stands
  // in its middle, unless it is already fully in view. False when nothing
  // moved (in view, not laid out, or no Flickable encloses it).
  Q_INVOKABLE bool revealInMiddle(QQuickItem* item) const;
};
