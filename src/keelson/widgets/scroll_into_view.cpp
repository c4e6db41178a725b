/*
 * Scrolls the nearest Flickable around an item by animating its contentY. The scroller lookup
 * measures the item and the view in offsets from the content's origin, the pure offset functions
 * choose a target in those terms, and the scroll step adds the origin back. Nothing is kept
 * between calls, so each call measures the current layout afresh.
 */
#include "keelson/widgets/scroll_into_view.h"

#include <QPropertyAnimation>
#include <QQuickItem>

#include <algorithm>
#include <optional>

double revealOffset(double offset, double viewHeight, double top, double bottom, double maxOffset) {
  // The top is tested last, so it wins when the span is taller than the view: at offset 0 in a
  // view of 100, a span 150 to 180 gives 80, but 150 to 300 gives 200 and then 150.
  double target = offset;
  if (bottom > offset + viewHeight) target = bottom - viewHeight;
  if (top < target) target = top;
  // Content shorter than the view makes maxOffset negative, and std::clamp needs its upper bound
  // no lower than its lower one.
  return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

bool spanInView(double offset, double viewHeight, double top, double bottom) {
  constexpr double kSlack = 0.5;
  const double atBottomEdge = bottom - viewHeight;
  const double atTopEdge = top;
  // A span more than a pixel taller than the view fails this at every offset.
  return offset >= atBottomEdge - kSlack && offset <= atTopEdge + kSlack;
}

double middleOffset(double viewHeight, double top, double bottom, double maxOffset) {
  // Half the spare height goes above the span: 500 to 540 in a view of 300 gives 500 - 130 = 370.
  const double target = top - (viewHeight - (bottom - top)) * 0.5;
  return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

namespace {
// The enclosing Flickable of `item` and the item's span in the Flickable's
// content, offsets counted from the content's origin.
struct Scroller {
  QQuickItem* flickable = nullptr;
  double offset = 0;
  double originY = 0;
  double viewHeight = 0;
  double maxOffset = 0;
  double top = 0;
  double bottom = 0;
};

std::optional<Scroller> scrollerOf(QQuickItem* item) {
  if (!item) return std::nullopt;
  QQuickItem* flickable = item->parentItem();
  while (flickable && !flickable->inherits("QQuickFlickable")) flickable = flickable->parentItem();
  if (!flickable) return std::nullopt;
  auto* content = flickable->property("contentItem").value<QQuickItem*>();
  if (!content) return std::nullopt;
  Scroller scroller;
  scroller.flickable = flickable;
  const QRectF span = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
  scroller.originY = flickable->property("originY").toDouble();
  scroller.offset = flickable->property("contentY").toDouble() - scroller.originY;
  scroller.viewHeight = flickable->height();
  scroller.maxOffset = flickable->property("contentHeight").toDouble() - flickable->height();
  scroller.top = span.top() - scroller.originY;
  scroller.bottom = span.bottom() - scroller.originY;
  return scroller;
}

bool scrollTo(const Scroller& scroller, double target, int milliseconds) {
  // qFuzzyCompare is relative and breaks down near zero, hence the 1 added to both sides.
  if (qFuzzyCompare(target + 1, scroller.offset + 1)) return false;
  // With no start value set, the animation runs from the current contentY.
  auto* animation = new QPropertyAnimation(scroller.flickable, "contentY", scroller.flickable);
  animation->setDuration(milliseconds);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setEndValue(target + scroller.originY);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return true;
}
}  // namespace

bool ScrollIntoView::reveal(QQuickItem* item) const {
  const std::optional<Scroller> scroller = scrollerOf(item);
  if (!scroller) return false;
  return scrollTo(
      *scroller,
      revealOffset(scroller->offset, scroller->viewHeight, scroller->top, scroller->bottom, scroller->maxOffset), 240);
}

bool ScrollIntoView::revealInMiddle(QQuickItem* item) const {
  if (!item || item->width() <= 0 || item->height() <= 0) return false;
  const std::optional<Scroller> scroller = scrollerOf(item);
  if (!scroller || scroller->viewHeight <= 0) return false;
  // Checked first because centring would move even a span already in view.
  if (spanInView(scroller->offset, scroller->viewHeight, scroller->top, scroller->bottom)) return false;
  return scrollTo(*scroller, middleOffset(scroller->viewHeight, scroller->top, scroller->bottom, scroller->maxOffset),
                  150);
}
