#include "features/product_check/presentation/look/barcode_mark.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <array>

BarcodeMark::BarcodeMark(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  setImplicitSize(52, 52);
}

void BarcodeMark::paint(QPainter* painter) {
  constexpr double kBlock = 30;
  constexpr std::array<double, 6> kBars{4, 7, 11, 14, 18, 20};
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(Qt::NoPen);
  painter->setBrush(QColor(0xFF, 0xF1, 0xD6));
  painter->drawRoundedRect(boundingRect(), 12, 12);

  // The bars sit in a 30-unit block centred across; its top lies as far
  // below the tile's top as its left edge lies from the tile's left.
  const double left = (width() - kBlock) / 2;
  const double top = left;
  QPen bar(QColor(0x8A, 0x4B, 0x00), 2.5);
  bar.setCapStyle(Qt::RoundCap);
  painter->setPen(bar);
  for (const double at : kBars) {
    const double x = left + 1.25 * at;
    painter->drawLine(QPointF(x, top + 7.5), QPointF(x, top + 22.5));
  }
}
