/*
 * Turns a text and a barcode type into a row of modules and paints the dark ones. Either setter
 * re-encodes only on a real change, and paint() uses the stored row.
 */
#include "features/receipt/presentation/printing/barcode_bars_item.h"

#include <QPainter>

#include "features/receipt/domain/printing/barcode_bars.h"

BarcodeBars::BarcodeBars(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void BarcodeBars::setText(const QString& text) {
  if (text == _text) return;
  _text = text;
  encode();
}

void BarcodeBars::setBarcodeType(const QString& name) {
  const ReceiptBarcodeType type = receiptBarcodeTypeFromText(name).value_or(ReceiptBarcodeType::code128);
  if (type == _type) return;
  _type = type;
  encode();
}

void BarcodeBars::encode() {
  _bars = barcodeBars(_type, _text);
  emit barsChanged();
  update();
}

void BarcodeBars::paint(QPainter* painter) {
  if (_bars.isEmpty()) return;
  const QColor ink(10, 10, 10);
  // Modules share the width evenly, fractions included: 100 modules in a width of 250 are 2.5
  // each, so module 3 starts at 7.5.
  const double module = width() / static_cast<double>(_bars.size());
  for (qsizetype i = 0; i < _bars.size(); ++i) {
    if (_bars[i]) painter->fillRect(QRectF(static_cast<double>(i) * module, 0, module, height()), ink);
  }
}
