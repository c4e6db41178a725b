// What the on-screen paper draws for a list of printable lines: the paper's
// column count, the lines grouped by the receipt part that made them, for
// each line its face, size, weight, line height and the letter spacing that
// makes a full row of any size exactly as wide as a full normal row, and for
// each logo the picture as the receipt printer prints it.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/receipt_line.h"

class LogoCache;
struct Raster;

// Consecutive lines of the same part form one group; a line of no part is a
// group of its own.
[[nodiscard]] QList<ReceiptLines> receiptPaperGroups(const ReceiptLines& lines);

// Font size of a text size in the receipt face: 9, 12 and 24 logical pixels.
[[nodiscard]] double receiptPaperFontSize(ReceiptSize size);
// Line height as a multiple of the size: 1.15 for large text, 1.35 otherwise.
[[nodiscard]] double receiptPaperLineHeight(ReceiptSize size);
// The extra spacing between letters of a size on paper of `paperColumns`.
[[nodiscard]] double receiptPaperLetterSpacing(ReceiptSize size, int paperColumns);

// Dots across a logo on paper of that many columns, as the receipt printer
// lays it down.
[[nodiscard]] int receiptLogoDots(int paperColumns);
// A printer raster as a picture: each dot that prints near-black, every other
// white, as wide as the raster's whole bytes, the way the printer lays it down.
[[nodiscard]] QImage receiptLogoImage(const Raster& raster);

class ReceiptPaperModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the screen that shows a receipt")
  Q_PROPERTY(int columns READ columns NOTIFY linesChanged)
  Q_PROPERTY(QVariantList groups READ groups NOTIFY linesChanged)

 public:
  // Logos come from the process's logo cache unless another is given; it
  // must outlive the model.
  explicit ReceiptPaperModel(QObject* parent = nullptr, LogoCache* logos = nullptr);

  [[nodiscard]] const ReceiptLines& lines() const { return _lines; }
  void setLines(ReceiptLines lines);

  [[nodiscard]] int columns() const { return receiptColumnsOf(_lines); }
  // Each group a list of lines; each line a map of kind, text, bold, align,
  // size, data, barcodeType, fontSize, lineHeight, weight and letterSpacing.
  [[nodiscard]] QVariantList groups() const;
  // The logo at the address as the printer prints it on this paper; a null
  // image while it is not on this PC or is not a picture.
  [[nodiscard]] QImage logo(const QString& address) const { return _logos.value(logoKey(address)); }

 signals:
  // The lines changed, or a logo they show arrived.
  void linesChanged();

 private:
  // Makes the picture of every logo of the lines that is saved on this PC and
  // starts the download of each one that is not, so it shows once it is in.
  void readLogos();
  QCoro::Task<> fetchLogo(QString address);
  [[nodiscard]] QString logoKey(const QString& address) const;

  ReceiptLines _lines;
  LogoCache* _logoCache;
  // By paper width and address; a null image for a saved logo that is not a picture.
  QHash<QString, QImage> _logos;
  QSet<QString> _fetching;
};
