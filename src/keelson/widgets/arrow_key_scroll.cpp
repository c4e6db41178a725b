/*
 * Turns an arrow key into a move of the target list's contentY, provided no popup layer stands in
 * front of this control. takesArrows() asks covered(), and arrow() passes the signed step to
 * scrollBy(), whose result tells whether there was anything to scroll.
 */
#include "keelson/widgets/arrow_key_scroll.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>

#include <algorithm>

double arrowScrollTarget(double offset, double step, double maxOffset) {
  // Offset 30 with step -72 gives 0. The inner max keeps the upper bound from falling below the
  // lower, which std::clamp requires.
  return std::clamp(offset + step, 0.0, std::max(0.0, maxOffset));
}

ArrowKeyScroll::ArrowKeyScroll(QQuickItem* parent) : WindowArrowKeys(parent) {}

void ArrowKeyScroll::setTarget(QQuickItem* target) {
  if (target == _target) return;
  _target = target;
  emit targetChanged();
}

void ArrowKeyScroll::setStep(double step) {
  if (step == _step) return;
  _step = step;
  emit stepChanged();
}

bool ArrowKeyScroll::covered() const {
  QQuickWindow* own = window();
  // Without a window the control counts as covered, so it takes no arrows.
  if (!own) return true;
  // Popups (dialogs, menus) live in the window's overlay, a child of its content.
  for (QQuickItem* child : own->contentItem()->childItems()) {
    if (!child->inherits("QQuickOverlay")) continue;
    const QList<QQuickItem*> layers = child->childItems();
    // Later children are drawn over earlier ones at equal z, hence the walk from the back.
    for (auto layer = layers.crbegin(); layer != layers.crend(); ++layer) {
      if (!(*layer)->isVisible()) continue;
      // The top-most layer of the overlay is the screen in front.
      return !(*layer)->isAncestorOf(const_cast<ArrowKeyScroll*>(this));
    }
  }
  return false;
}

bool ArrowKeyScroll::scrollBy(double step) {
  if (!_target || !_target->inherits("QQuickFlickable")) return false;
  const double maxOffset = _target->property("contentHeight").toDouble() - _target->height();
  if (maxOffset <= 0) return false;
  // A ListView's origin can move away from 0, so the offset is measured from it and added back
  // when written.
  const double origin = _target->property("originY").toDouble();
  const double offset = _target->property("contentY").toDouble() - origin;
  _target->setProperty("contentY", origin + arrowScrollTarget(offset, step, maxOffset));
  return true;
}
