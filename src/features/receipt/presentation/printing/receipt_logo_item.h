// A receipt logo on the on-screen paper: the picture as the receipt printer
// prints it (one bit a dot, black on white), scaled to fit its box without
// distortion and centred; an empty box while the paper has no picture of it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>

#include "features/receipt/presentation/printing/receipt_paper_model.h"

class ReceiptLogo : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(ReceiptPaperModel* paperModel READ paperModel WRITE setPaperModel NOTIFY sourceChanged)
  Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY sourceChanged)
  Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
  Q_PROPERTY(bool shown READ shown NOTIFY imageChanged)

 public:
  explicit ReceiptLogo(QQuickItem* parent = nullptr);

  [[nodiscard]] ReceiptPaperModel* paperModel() const { return _paper; }
  void setPaperModel(ReceiptPaperModel* paper);
  [[nodiscard]] QString address() const { return _address; }
  void setAddress(const QString& address);
  [[nodiscard]] QImage image() const { return _image; }
  [[nodiscard]] bool shown() const { return !_image.isNull(); }

  void paint(QPainter* painter) override;

 signals:
  void sourceChanged();
  void imageChanged();

 private:
  void refresh();

  QPointer<ReceiptPaperModel> _paper;
  QString _address;
  QImage _image;
};
