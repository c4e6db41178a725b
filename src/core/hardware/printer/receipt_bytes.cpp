#include "core/hardware/printer/receipt_bytes.h"

#include <QStringView>

#include <algorithm>
#include <stdexcept>

#include "core/hardware/printer/escpos_builder.h"
#include "keelson/errors.h"

namespace {

const QString kWhere = QStringLiteral("receipt bytes");

int alignByte(EscPosAlign align) {
  switch (align) {
    case EscPosAlign::left:
      return 0;
    case EscPosAlign::center:
      return 1;
    case EscPosAlign::right:
      return 2;
  }
  return 0;
}

void textLine(EscPosBuilder& builder, const EscPosLine& line, int indent) {
  const bool switchesFont = line.size == EscPosTextSize::small && !builder.profile().smallFont;
  const bool large = line.size == EscPosTextSize::large;
  if (switchesFont) builder.raw("\x1B\x4D\x01");
  if (large) builder.raw("\x1D\x21\x11");
  if (line.bold) builder.bold(true);
  if (line.align == EscPosAlign::left) {
    if (!line.text.isEmpty()) {
      // Font B fits four characters where font A fits three; double width
      // fits one where normal fits two.
      const int spaces = large ? indent / 2 : switchesFont ? indent * 4 / 3 : indent;
      builder.raw(QByteArray(spaces, ' '));
      builder.text(line.text);
    }
    builder.line();
  } else {
    builder.align(alignByte(line.align));
    builder.line(line.text.trimmed());
    builder.align(0);
  }
  if (line.bold) builder.bold(false);
  if (large) builder.raw(QByteArrayView("\x1D\x21\x00", 3));
  if (switchesFont) builder.raw(QByteArrayView("\x1B\x4D\x00", 3));
}

std::optional<QString> rasterProblem(const Raster& raster, const PrinterProfile& profile) {
  const int widest = profile.rasterWidthDots() / 8;
  if (raster.widthBytes < 1 || raster.widthBytes > widest) {
    return QStringLiteral("%1 bytes wide, the paper takes 1 to %2").arg(raster.widthBytes).arg(widest);
  }
  if (raster.height < 1 || raster.height > kMaxRasterHeight) {
    return QStringLiteral("%1 rows high, the printer takes 1 to %2").arg(raster.height).arg(kMaxRasterHeight);
  }
  if (raster.bits.size() != qsizetype(raster.widthBytes) * raster.height) {
    return QStringLiteral("%1 bytes of bits for %2 × %3")
        .arg(raster.bits.size())
        .arg(raster.widthBytes)
        .arg(raster.height);
  }
  return std::nullopt;
}

void logoLine(EscPosBuilder& builder, const EscPosLine& line, const QHash<QString, Raster>& logos) {
  const auto found = logos.constFind(line.data.value_or(QString()));
  if (found == logos.constEnd()) return;
  const Raster& raster = *found;
  if (const auto problem = rasterProblem(raster, builder.profile())) {
    reportError(QStringLiteral("logo left out of the receipt: ") + *problem, std::nullopt, kWhere);
    return;
  }
  builder.align(1);
  const char header[] = {'\x1D',
                         '\x76',
                         '\x30',
                         '\x00',
                         char(raster.widthBytes & 0xFF),
                         char((raster.widthBytes >> 8) & 0xFF),
                         char(raster.height & 0xFF),
                         char((raster.height >> 8) & 0xFF)};
  builder.raw(QByteArrayView(header, sizeof header));
  builder.raw(raster.bits);
  builder.line();
  builder.align(0);
}

void symbolLine(EscPosBuilder& builder, const EscPosLine& line) {
  const QString data = line.data.value_or(QString());
  const EscPosSymbol symbol = line.kind == EscPosLineKind::qr                 ? EscPosSymbol::qr
                              : line.barcodeType == EscPosBarcodeType::code39 ? EscPosSymbol::code39
                                                                              : EscPosSymbol::code128;
  if (const auto problem = symbolProblem(symbol, data)) {
    reportError(QStringLiteral("%1 left out of the receipt: %2")
                    .arg(symbol == EscPosSymbol::qr       ? QStringLiteral("QR code")
                         : symbol == EscPosSymbol::code39 ? QStringLiteral("Code 39 barcode")
                                                          : QStringLiteral("Code 128 barcode"),
                         *problem),
                std::nullopt, kWhere);
    return;
  }
  builder.align(alignByte(line.align));
  if (symbol == EscPosSymbol::qr) {
    builder.qr(data);
    builder.line();
  } else {
    const EscPosBarcodeOptions options{.height = line.align == EscPosAlign::left ? 40 : 80,
                                       .hri = !line.receiptBarcode};
    if (symbol == EscPosSymbol::code39) {
      builder.code39(data, options);
    } else {
      builder.code128(data, options);
    }
  }
  builder.align(0);
}

}  // namespace

int escPosColumnsOf(const QList<EscPosLine>& lines) {
  qsizetype widest = 0;
  for (const EscPosLine& line : lines) {
    if (line.kind == EscPosLineKind::text && line.size == EscPosTextSize::normal) {
      widest = std::max(widest, line.text.size());
    }
  }
  return widest == 32 ? 32 : 42;
}

QByteArray receiptBytes(const QList<EscPosLine>& lines, const PrinterProfile& profile,
                        const QHash<QString, Raster>& logos) {
  for (const EscPosLine& line : lines) {
    const bool symbol = line.kind == EscPosLineKind::qr || line.kind == EscPosLineKind::barcode;
    if (symbol && line.data.value_or(QString()).isEmpty()) {
      throw std::invalid_argument(line.kind == EscPosLineKind::qr ? "QR code line without data"
                                                                  : "barcode line without data");
    }
  }
  EscPosBuilder builder(profile);
  builder.init();
  const int indent = std::clamp((profile.columns - escPosColumnsOf(lines)) / 2, 0, 40);
  for (const EscPosLine& line : lines) {
    switch (line.kind) {
      case EscPosLineKind::text:
        textLine(builder, line, indent);
        break;
      case EscPosLineKind::logo:
        logoLine(builder, line, logos);
        break;
      case EscPosLineKind::qr:
      case EscPosLineKind::barcode:
        symbolLine(builder, line);
        break;
    }
  }
  builder.cut();
  return builder.bytes();
}
