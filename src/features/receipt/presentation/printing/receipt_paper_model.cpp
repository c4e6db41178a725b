#include "features/receipt/presentation/printing/receipt_paper_model.h"

#include <QFont>
#include <QTextLayout>

#include "keelson/theme/pos_fonts.h"

QList<ReceiptLines> receiptPaperGroups(const ReceiptLines& lines) {
  QList<ReceiptLines> groups;
  std::optional<ReceiptPart> current;
  for (const ReceiptLine& line : lines) {
    if (!groups.isEmpty() && line.part() && line.part() == current) {
      groups.last().append(line);
    } else {
      groups.append(ReceiptLines{line});
    }
    current = line.part();
  }
  return groups;
}

double receiptPaperFontSize(ReceiptSize size) {
  switch (size) {
    case ReceiptSize::small:
      return 9;
    case ReceiptSize::normal:
      return 12;
    case ReceiptSize::large:
      return 24;
  }
  return 12;
}

double receiptPaperLineHeight(ReceiptSize size) { return size == ReceiptSize::large ? 1.15 : 1.35; }

namespace {

double rowWidth(ReceiptSize size, int paperColumns) {
  receiptFontReady();
  QFont font(kReceiptFamily);
  font.setWeight(QFont::Medium);
  font.setPixelSize(static_cast<int>(receiptPaperFontSize(size)));
  font.setKerning(false);
  // Laid out as the paper's text items lay out their lines, hinted advances and all.
  QTextLayout layout(QString(columnsFor(size, paperColumns), u'0'), font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  return line.naturalTextWidth();
}

}  // namespace

double receiptPaperLetterSpacing(ReceiptSize size, int paperColumns) {
  if (size == ReceiptSize::normal) return 0;
  return (rowWidth(ReceiptSize::normal, paperColumns) - rowWidth(size, paperColumns)) / columnsFor(size, paperColumns);
}

ReceiptPaperModel::ReceiptPaperModel(QObject* parent) : QObject(parent) {}

void ReceiptPaperModel::setLines(ReceiptLines lines) {
  if (lines == _lines) return;
  _lines = std::move(lines);
  emit linesChanged();
}

QVariantList ReceiptPaperModel::groups() const {
  const int paperColumns = columns();
  QHash<ReceiptSize, double> spacing;
  for (const ReceiptSize size : {ReceiptSize::small, ReceiptSize::normal, ReceiptSize::large}) {
    spacing.insert(size, receiptPaperLetterSpacing(size, paperColumns));
  }
  QVariantList out;
  for (const ReceiptLines& group : receiptPaperGroups(_lines)) {
    QVariantList lines;
    for (const ReceiptLine& line : group) {
      lines.append(QVariantMap{
          {QStringLiteral("kind"), toText(line.kind())},
          {QStringLiteral("text"), line.text()},
          {QStringLiteral("bold"), line.bold()},
          {QStringLiteral("align"), toText(line.align())},
          {QStringLiteral("size"), toText(line.size())},
          {QStringLiteral("data"), line.data().value_or(QString())},
          {QStringLiteral("barcodeType"), toText(line.barcodeType().value_or(ReceiptBarcodeType::code128))},
          {QStringLiteral("fontSize"), receiptPaperFontSize(line.size())},
          {QStringLiteral("lineHeight"), receiptPaperLineHeight(line.size())},
          {QStringLiteral("weight"), line.bold() ? 700 : 500},
          {QStringLiteral("letterSpacing"), spacing.value(line.size())},
      });
    }
    out.append(QVariant(lines));
  }
  return out;
}
