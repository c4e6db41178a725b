// The dashed outline of a results cell that holds no value to take: a
// rounded rectangle just inside the cell, in dashes 5 long every 8.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QQuickPaintedItem>

class DashedEdge : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor color MEMBER _color NOTIFY colorChanged)

 public:
  explicit DashedEdge(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;

 signals:
  void colorChanged();

 private:
  QColor _color{QStringLiteral("#c5ccd6")};
};
