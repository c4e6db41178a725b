#include "features/receipt/domain/printing/barcode_bars.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

QVector<bool> barcodeBars(ReceiptBarcodeType type, const QString& text) {
  if (text.isEmpty()) return {};
  const auto format = type == ReceiptBarcodeType::code39 ? ZXing::BarcodeFormat::Code39 : ZXing::BarcodeFormat::Code128;
  try {
    ZXing::MultiFormatWriter writer(format);
    writer.setMargin(0);
    // Width 0 asks for one pixel per module; the height does not matter for a row.
    const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 0, 1);
    QVector<bool> bars;
    bars.reserve(matrix.width());
    for (int x = 0; x < matrix.width(); ++x) bars.push_back(matrix.get(x, 0));
    return bars;
  } catch (const std::exception&) {
    // The symbology cannot hold the text: nothing is drawn.
    return {};
  }
}

double barcodeViewWidth(ReceiptBarcodeType type, const QString& text) {
  const double perCharacter = type == ReceiptBarcodeType::code39 ? 16 : 11;
  return static_cast<double>(text.size()) * perCharacter + 22;
}
