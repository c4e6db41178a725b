// Paints the bars of a one-dimensional barcode filling its box, in the
// receipt's near-black; nothing when the text cannot be encoded.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>

#include "keelson/receipt/receipt_line.h"

class BarcodeBars : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY barsChanged)
  // "code128" or "code39"; anything else reads as Code 128.
  Q_PROPERTY(QString barcodeType READ barcodeType WRITE setBarcodeType NOTIFY barsChanged)
  Q_PROPERTY(bool encoded READ encoded NOTIFY barsChanged)
  Q_PROPERTY(int modules READ modules NOTIFY barsChanged)

 public:
  explicit BarcodeBars(QQuickItem* parent = nullptr);

  [[nodiscard]] QString text() const { return _text; }
  void setText(const QString& text);
  [[nodiscard]] QString barcodeType() const { return toText(_type); }
  void setBarcodeType(const QString& name);
  [[nodiscard]] bool encoded() const { return !_bars.isEmpty(); }
  [[nodiscard]] int modules() const { return static_cast<int>(_bars.size()); }

  void paint(QPainter* painter) override;

 signals:
  void barsChanged();

 private:
  void encode();

  QString _text;
  ReceiptBarcodeType _type = ReceiptBarcodeType::code128;
  QVector<bool> _bars;
};
