/*
 * Shows one logo picture taken from a paper model by address. A new model, a new address or
 * changed lines all lead to refresh(), which repaints only when the picture differs.
 */
#include "features/receipt/presentation/printing/receipt_logo_item.h"

#include <QPainter>

ReceiptLogo::ReceiptLogo(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ReceiptLogo::setPaperModel(ReceiptPaperModel* paper) {
  if (paper == _paper) return;
  // Without this the former paper would go on triggering refresh().
  if (_paper) disconnect(_paper, nullptr, this, nullptr);
  _paper = paper;
  // A logo downloaded while the paper shows arrives as a change of its lines.
  if (_paper) connect(_paper, &ReceiptPaperModel::linesChanged, this, &ReceiptLogo::refresh);
  emit sourceChanged();
  refresh();
}

void ReceiptLogo::setAddress(const QString& address) {
  if (address == _address) return;
  _address = address;
  emit sourceChanged();
  refresh();
}

void ReceiptLogo::refresh() {
  const QImage image = _paper ? _paper->logo(_address) : QImage();
  if (image == _image) return;
  _image = image;
  emit imageChanged();
  update();
}

void ReceiptLogo::paint(QPainter* painter) {
  if (_image.isNull()) return;
  // A 400 by 100 picture in a 200 by 200 box becomes 200 by 50, drawn 75 from the top.
  const QSizeF size = QSizeF(_image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, _image);
}
