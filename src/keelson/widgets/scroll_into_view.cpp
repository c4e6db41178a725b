#include "keelson/widgets/scroll_into_view.h"

#include <QPropertyAnimation>
#include <QQuickItem>

#include <algorithm>

double revealOffset(double offset, double viewHeight, double top, double bottom, double maxOffset) {
  double target = offset;
  if (bottom > offset + viewHeight) target = bottom - viewHeight;
  if (top < target) target = top;
  return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

bool ScrollIntoView::reveal(QQuickItem* item) const {
  if (!item) return false;
  QQuickItem* flickable = item->parentItem();
  while (flickable && !flickable->inherits("QQuickFlickable")) flickable = flickable->parentItem();
  if (!flickable) return false;
  auto* content = flickable->property("contentItem").value<QQuickItem*>();
  if (!content) return false;
  const QRectF span = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
  const double offset = flickable->property("contentY").toDouble();
  const double originY = flickable->property("originY").toDouble();
  const double maxOffset = flickable->property("contentHeight").toDouble() - flickable->height();
  const double target =
      revealOffset(offset - originY, flickable->height(), span.top() - originY, span.bottom() - originY, maxOffset) +
      originY;
  if (qFuzzyCompare(target + 1, offset + 1)) return false;
  auto* animation = new QPropertyAnimation(flickable, "contentY", flickable);
  animation->setDuration(240);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setEndValue(target);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return true;
}
