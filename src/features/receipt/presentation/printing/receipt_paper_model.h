// What the on-screen paper draws for a list of printable lines: the paper's
// column count, the lines grouped by the receipt part that made them, and for
// each line its face, size, weight, line height and the letter spacing that
// makes a full row of any size exactly as wide as a full normal row.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include "keelson/receipt/receipt_line.h"

// Consecutive lines of the same part form one group; a line of no part is a
// group of its own.
[[nodiscard]] QList<ReceiptLines> receiptPaperGroups(const ReceiptLines& lines);

// Font size of a text size in the receipt face: 9, 12 and 24 logical pixels.
[[nodiscard]] double receiptPaperFontSize(ReceiptSize size);
// Line height as a multiple of the size: 1.15 for large text, 1.35 otherwise.
[[nodiscard]] double receiptPaperLineHeight(ReceiptSize size);
// The extra spacing between letters of a size on paper of `paperColumns`.
[[nodiscard]] double receiptPaperLetterSpacing(ReceiptSize size, int paperColumns);

class ReceiptPaperModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("given by the screen that shows a receipt")
  Q_PROPERTY(int columns READ columns NOTIFY linesChanged)
  Q_PROPERTY(QVariantList groups READ groups NOTIFY linesChanged)

 public:
  explicit ReceiptPaperModel(QObject* parent = nullptr);

  [[nodiscard]] const ReceiptLines& lines() const { return _lines; }
  void setLines(ReceiptLines lines);

  [[nodiscard]] int columns() const { return receiptColumnsOf(_lines); }
  // Each group a list of lines; each line a map of kind, text, bold, align,
  // size, data, barcodeType, fontSize, lineHeight, weight and letterSpacing.
  [[nodiscard]] QVariantList groups() const;

 signals:
  void linesChanged();

 private:
  ReceiptLines _lines;
};
