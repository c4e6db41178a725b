/*
 * Two painted items: one draws a box with shadows, fill and border, the other a plain gradient
 * over its whole area. Their setters ignore an equal value; otherwise they store it, signal the
 * change and ask for a repaint, and paint() then works from the stored value alone. The box is
 * built up from back to front, so each layer covers the one before it.
 */
#include "keelson/widgets/orvik_box_item.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
QPainterPath rounded(const QRectF& rect, double radius) {
  QPainterPath path;
  path.addRoundedRect(rect, radius, radius);
  return path;
}

// A soft shadow drawn as rings that fade towards the outside: close enough
// to a blur, and cheap enough for a screen full of keys.
void paintShadow(QPainter* painter, const QRectF& box, double radius, const OrvikShadow& shadow) {
  const QRectF base = box.translated(shadow.offset);
  if (shadow.blur <= 0) {
    painter->fillPath(rounded(base, radius), shadow.colour);
    return;
  }
  // Each ring is a whole filled shape, not an outline, and they overlap. A blur of 8 gives 8
  // shapes with an eighth of the alpha each, grown by 4, 3, 2 and so on down to -3. The outermost
  // edge is covered once and the middle by all of them, which makes the fade. At least 2 are
  // drawn, even for a blur below 1.
  const int rings = std::max(2, static_cast<int>(std::ceil(shadow.blur)));
  QColor ring = shadow.colour;
  ring.setAlphaF(shadow.colour.alphaF() / rings);
  for (int i = 0; i < rings; ++i) {
    const double grow = shadow.blur / 2 - shadow.blur * i / rings;
    // Corners widen with the outer shapes, while shapes smaller than the box keep its own radius.
    painter->fillPath(rounded(base.adjusted(-grow, -grow, grow, grow), radius + std::max(grow, 0.0)), ring);
  }
}
}  // namespace

OrvikBoxItem::OrvikBoxItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void OrvikBoxItem::setBox(const OrvikBox& box) {
  if (box == _box) return;
  _box = box;
  emit boxChanged();
  update();
}

void OrvikBoxItem::paint(QPainter* painter) {
  // The box is the item less kMargin on each side, so an item 48 wide or high, or less, has no box
  // to draw. Shadows have only that margin to fall into.
  const QRectF box = QRectF(0, 0, width(), height()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
  if (box.isEmpty()) return;
  painter->setRenderHint(QPainter::Antialiasing);
  // Shadows come first so that the fill covers the part lying under the box; a later shadow in the
  // list is drawn over an earlier one.
  for (const OrvikShadow& shadow : std::as_const(_box.shadows)) paintShadow(painter, box, _box.radius, shadow);

  const QPainterPath outline = rounded(box, _box.radius);
  if (_box.fills.size() == 1) {
    painter->fillPath(outline, _box.fills.first());
  } else if (!_box.fills.isEmpty()) {
    QLinearGradient gradient(box.topLeft(), box.bottomLeft());
    for (qsizetype i = 0; i < _box.fills.size(); ++i) {
      // A fill without a stop of its own is spaced evenly: three fills with no stops stand at 0,
      // 0.5 and 1. This branch has at least two fills, so the divisor is not zero. The clamp is
      // needed because QGradient ignores positions outside 0 to 1.
      const double at = i < _box.stops.size() ? _box.stops.at(i) : double(i) / (_box.fills.size() - 1);
      gradient.setColorAt(std::clamp(at, 0.0, 1.0), _box.fills.at(i));
    }
    painter->fillPath(outline, gradient);
  }
  if (_box.borderWidth > 0) {
    // The edge lies inside the box, as a decoration's border does.
    const double half = _box.borderWidth / 2;
    painter->setPen(QPen(_box.border, _box.borderWidth));
    painter->setBrush(Qt::NoBrush);
    // The pen draws half its width to either side of the path. For a border of 2 the path moves in
    // by 1 and its radius drops by 1, which keeps the stroke's outer side on the box's edge.
    painter->drawPath(rounded(box.adjusted(half, half, -half, -half), std::max(_box.radius - half, 0.0)));
  }
}

OrvikGradientItem::OrvikGradientItem(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void OrvikGradientItem::setRadius(double radius) {
  if (radius == _radius) return;
  _radius = radius;
  emit gradientChanged();
  update();
}

void OrvikGradientItem::setGradient(const OrvikGradient& gradient) {
  if (gradient == _gradient) return;
  _gradient = gradient;
  emit gradientChanged();
  update();
}

void OrvikGradientItem::paint(QPainter* painter) {
  if (_gradient.colours.isEmpty()) return;
  // Alignments run from -1 to 1 across the item, with 0 in the centre: x = 0.5 on an item 200 wide
  // gives 150.
  const auto point = [this](const QPointF& alignment) {
    return QPointF((alignment.x() + 1) / 2 * width(), (alignment.y() + 1) / 2 * height());
  };
  QLinearGradient gradient(point(_gradient.begin), point(_gradient.end));
  const qsizetype count = _gradient.colours.size();
  // Colours are spread evenly from begin to end; a single colour goes to 0, as the division would
  // otherwise be by zero.
  for (qsizetype i = 0; i < count; ++i)
    gradient.setColorAt(count == 1 ? 0.0 : double(i) / (count - 1), _gradient.colours.at(i));
  painter->setRenderHint(QPainter::Antialiasing);
  painter->fillPath(rounded(QRectF(0, 0, width(), height()), _radius), gradient);
}
