// Draws a QR code of a text (receipt links on the receipt preview and the
// customer display): byte mode, error correction level M, the smallest version
// that holds the text, each dark module a near-black square.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QQuickPaintedItem>
#include <QString>
#include <QVector>

// The modules of a QR code, row by row; empty for an empty text or one too
// long for any version.
struct QrModules {
  int side = 0;  // modules per side
  QVector<bool> dark;

  [[nodiscard]] int version() const { return side > 0 ? (side - 17) / 4 : 0; }
  [[nodiscard]] bool at(int column, int row) const { return dark[row * side + column]; }
};

QrModules encodeQrCode(const QString& text);

class QrCodeSymbol : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(int version READ version NOTIFY textChanged)
  Q_PROPERTY(int modulesPerSide READ modulesPerSide NOTIFY textChanged)

 public:
  explicit QrCodeSymbol(QQuickItem* parent = nullptr);

  [[nodiscard]] QString text() const { return _text; }
  void setText(const QString& text);
  [[nodiscard]] int version() const { return _modules.version(); }
  [[nodiscard]] int modulesPerSide() const { return _modules.side; }

  void paint(QPainter* painter) override;

 signals:
  void textChanged();

 private:
  QString _text;
  QrModules _modules;
};
