/*
 * Turns receipt lines into one printer byte stream by handing each line, in order, to a text, logo
 * or symbol writer that appends to a shared EscPosBuilder. Each writer undoes the alignment and
 * styles it sets, and the size check relies on that: the line that goes over the limit is cut off
 * the end of the buffer whole. Symbol lines are checked for missing data before the first byte is
 * built, while unusable logos and symbols are reported and skipped as they are reached.
 */
#include "core/hardware/printer/receipt_bytes.h"

#include <QStringView>

#include <algorithm>
#include <stdexcept>

#include "core/hardware/printer/escpos_builder.h"
#include "keelson/errors.h"

namespace {

const QString kWhere = QStringLiteral("receipt bytes");

int alignByte(ReceiptAlign align) {
  switch (align) {
    case ReceiptAlign::left:
      return 0;
    case ReceiptAlign::center:
      return 1;
    case ReceiptAlign::right:
      return 2;
  }
  return 0;
}

void textLine(EscPosBuilder& builder, const ReceiptLine& line, int indent) {
  // Font B is switched on for one line only when the profile does not already print in it;
  // otherwise the switch back to font A below would change the rest of a small-font receipt.
  const bool switchesFont = line.size() == ReceiptSize::small && !builder.profile().smallFont;
  const bool large = line.size() == ReceiptSize::large;
  if (switchesFont) builder.raw("\x1B\x4D\x01");
  if (large) builder.raw("\x1D\x21\x11");
  if (line.bold()) builder.bold(true);
  if (line.align() == ReceiptAlign::left) {
    if (!line.text().isEmpty()) {
      // Font B fits four characters where font A fits three; double width
      // fits one where normal fits two.
      const int spaces = large ? indent / 2 : switchesFont ? indent * 4 / 3 : indent;
      // With an indent of 3, large text gets 1 space, small text 4 and normal text 3. An empty
      // line gets none and is just a feed.
      builder.raw(QByteArray(spaces, ' '));
      builder.text(line.text());
    }
    builder.line();
  } else {
    builder.align(alignByte(line.align()));
    // The printer does the centring or right alignment itself, so spaces padded into the text are
    // trimmed, or they would shift it.
    builder.line(line.text().trimmed());
    builder.align(0);
  }
  if (line.bold()) builder.bold(false);
  // The length is given because the command ends in a zero byte, at which a view made from the
  // bare literal would stop.
  if (large) builder.raw(QByteArrayView("\x1D\x21\x00", 3));
  if (switchesFont) builder.raw(QByteArrayView("\x1B\x4D\x00", 3));
}

std::optional<QString> rasterProblem(const Raster& raster, const PrinterProfile& profile) {
  // Eight dots go into a byte: 576 dots allow 72 bytes a row, 384 allow 48.
  const int widest = profile.rasterWidthDots() / 8;
  if (raster.widthBytes < 1 || raster.widthBytes > widest) {
    return QStringLiteral("%1 bytes wide, the paper takes 1 to %2").arg(raster.widthBytes).arg(widest);
  }
  if (raster.height < 1 || raster.height > kMaxRasterHeight) {
    return QStringLiteral("%1 rows high, the printer takes 1 to %2").arg(raster.height).arg(kMaxRasterHeight);
  }
  // The printer takes exactly width times height bytes as picture data after the header. With
  // fewer it would swallow the commands that follow; with more it would print the surplus as text.
  if (raster.bits.size() != qsizetype(raster.widthBytes) * raster.height) {
    return QStringLiteral("%1 bytes of bits for %2 × %3")
        .arg(raster.bits.size())
        .arg(raster.widthBytes)
        .arg(raster.height);
  }
  return std::nullopt;
}

void logoLine(EscPosBuilder& builder, const ReceiptLine& line, const QHash<QString, Raster>& logos) {
  const auto found = logos.constFind(line.data().value_or(QString()));
  if (found == logos.constEnd()) return;
  const Raster& raster = *found;
  if (const auto problem = rasterProblem(raster, builder.profile())) {
    reportError(QStringLiteral("logo left out of the receipt: ") + *problem, std::nullopt, kWhere);
    return;
  }
  builder.align(1);
  // GS v 0 in normal size, then the width in bytes and the height in dots, each low byte first: 72
  // bytes by 300 rows gives 72, 0, 44, 1.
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

void symbolLine(EscPosBuilder& builder, const ReceiptLine& line) {
  const QString data = line.data().value_or(QString());
  const EscPosSymbol symbol = line.kind() == ReceiptLineKind::qr                 ? EscPosSymbol::qr
                              : line.barcodeType() == ReceiptBarcodeType::code39 ? EscPosSymbol::code39
                                                                                 : EscPosSymbol::code128;
  // Checked before anything is appended, so a symbol left out leaves no stray bytes or blank line
  // behind.
  if (const auto problem = symbolProblem(symbol, data)) {
    reportError(QStringLiteral("%1 left out of the receipt: %2")
                    .arg(symbol == EscPosSymbol::qr       ? QStringLiteral("QR code")
                         : symbol == EscPosSymbol::code39 ? QStringLiteral("Code 39 barcode")
                                                          : QStringLiteral("Code 128 barcode"),
                         *problem),
                std::nullopt, kWhere);
    return;
  }
  builder.align(alignByte(line.align()));
  if (symbol == EscPosSymbol::qr) {
    builder.qr(data);
    builder.line();
  } else {
    // The receipt's own barcode prints without the digits under the bars.
    const EscPosBarcodeOptions options{.height = line.align() == ReceiptAlign::left ? 40 : 80,
                                       .hri = line.part() != ReceiptPart::receiptBarcode};
    if (symbol == EscPosSymbol::code39) {
      builder.code39(data, options);
    } else {
      builder.code128(data, options);
    }
  }
  builder.align(0);
}

}  // namespace

ReceiptStream receiptStream(const QList<ReceiptLine>& lines, const PrinterProfile& profile,
                            const QHash<QString, Raster>& logos) {
  for (const ReceiptLine& line : lines) {
    const bool symbol = line.kind() == ReceiptLineKind::qr || line.kind() == ReceiptLineKind::barcode;
    if (symbol && line.data().value_or(QString()).isEmpty()) {
      throw std::invalid_argument(line.kind() == ReceiptLineKind::qr ? "QR code line without data"
                                                                     : "barcode line without data");
    }
  }
  // Room for the closing line and the cut after the last line that fits.
  constexpr qsizetype kClosing = 64;
  EscPosBuilder builder(profile);
  builder.init();
  // A 42-column receipt on a 48-column printer is indented by 3. One wider than the printer gives
  // a negative number, which is clamped to 0.
  const int indent = std::clamp((profile.columns - receiptColumnsOf(lines)) / 2, 0, 40);
  ReceiptStream stream;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const ReceiptLine& line = lines.at(i);
    const qsizetype before = builder.bytes().size();
    switch (line.kind()) {
      case ReceiptLineKind::text:
        textLine(builder, line, indent);
        break;
      case ReceiptLineKind::logo:
        logoLine(builder, line, logos);
        break;
      case ReceiptLineKind::qr:
      case ReceiptLineKind::barcode:
        symbolLine(builder, line);
        break;
    }
    // Every line ends in the printer's plain state, so the stream may end
    // before any of them.
    if (builder.bytes().size() > kMaxReceiptBytes - kClosing) {
      // The size is measured after the line is appended: with 65,536 bytes allowed and 64 kept
      // back, a line may bring the stream to 65,472 bytes. The first line past that is removed and
      // counted as left out with all the lines after it, even short ones that would still fit.
      builder.truncate(before);
      stream.linesLeftOut = lines.size() - i;
      break;
    }
  }
  if (stream.linesLeftOut > 0) {
    builder.bold(true);
    builder.align(1);
    builder.line(kReceiptCutWords);
    builder.align(0);
    builder.bold(false);
    reportError(QStringLiteral("receipt cut to %1 bytes: %2 of its %3 lines left out")
                    .arg(kMaxReceiptBytes)
                    .arg(stream.linesLeftOut)
                    .arg(lines.size()),
                std::nullopt, kWhere);
  }
  builder.cut();
  stream.bytes = builder.bytes();
  return stream;
}

QByteArray receiptBytes(const QList<ReceiptLine>& lines, const PrinterProfile& profile,
                        const QHash<QString, Raster>& logos) {
  return receiptStream(lines, profile, logos).bytes;
}
