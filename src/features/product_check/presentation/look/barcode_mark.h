// The barcode badge of the check dialogs: a 52 × 52 pale amber tile with six
// brown bars, drawn once.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>

class BarcodeMark : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT

 public:
  explicit BarcodeMark(QQuickItem* parent = nullptr);
  void paint(QPainter* painter) override;
};
