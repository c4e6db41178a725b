/*
 * Paints a dashed rounded outline within the item's bounds and repaints it when its colour
 * changes.
 */
#include "features/product_check/presentation/dashed_edge.h"

#include <QPainter>
#include <QPen>

DashedEdge::DashedEdge(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  connect(this, &DashedEdge::colorChanged, this, [this] { update(); });
}

void DashedEdge::paint(QPainter* painter) {
  constexpr double kWidth = 1.5;
  QPen pen(_color, kWidth);
  // Dash lengths are in pen widths: 5 drawn, 3 left out.
  pen.setDashPattern({5.0 / kWidth, 3.0 / kWidth});
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // A stroke is centred on its path, so moving the path in by 0.75, half the pen width, keeps the
  // whole line inside the item.
  const QRectF edge = boundingRect().adjusted(0.75, 0.75, -0.75, -0.75);
  painter->drawRoundedRect(edge, 8, 8);
}
