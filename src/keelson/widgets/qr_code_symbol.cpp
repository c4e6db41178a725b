#include "keelson/widgets/qr_code_symbol.h"

#include <QLoggingCategory>
#include <QPainter>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcQr, "till.qr")

// The writer's error-correction scale runs from 0 to 8; 3 and 4 give level M.
constexpr int kLevelM = 3;
constexpr QRgb kModuleInk = 0xFF0A0A0A;
// Each module overlaps its neighbours a little so no hairline gaps show.
constexpr double kModuleOverlap = 0.3;
}  // namespace

QrModules encodeQrCode(const QString& text) {
  if (text.isEmpty()) return {};  // nothing to draw yet
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setEccLevel(kLevelM).setMargin(0);
  // Latin-1 text goes as plain bytes; anything wider as UTF-8 with its ECI mark.
  const bool latin1 = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
  if (!latin1) writer.setEncoding(ZXing::CharacterSet::UTF8);
  QrModules modules;
  try {
    const ZXing::BitMatrix matrix = writer.encode(text.toStdWString(), 0, 0);
    modules.side = matrix.width();
    modules.dark.resize(modules.side * modules.side);
    for (int row = 0; row < modules.side; ++row) {
      for (int column = 0; column < modules.side; ++column)
        modules.dark[row * modules.side + column] = matrix.get(column, row);
    }
  } catch (const std::exception& error) {
    qCWarning(lcQr, "draw a QR code: %s", error.what());
    return {};
  }
  return modules;
}

QrCodeSymbol::QrCodeSymbol(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(false); }

void QrCodeSymbol::setText(const QString& text) {
  if (text == _text && _modules.side > 0) return;
  _text = text;
  _modules = encodeQrCode(text);
  emit textChanged();
  update();
}

void QrCodeSymbol::paint(QPainter* painter) {
  if (_modules.side == 0) return;
  const double inner = std::min(width(), height());
  const double module = inner / _modules.side;
  const QColor ink = QColor::fromRgba(kModuleInk);
  for (int row = 0; row < _modules.side; ++row) {
    for (int column = 0; column < _modules.side; ++column) {
      if (_modules.at(column, row))
        painter->fillRect(QRectF(column * module, row * module, module + kModuleOverlap, module + kModuleOverlap), ink);
    }
  }
}
