/*
 * Prepares receipt lines for drawing on screen: groups, text measures and logo pictures.
 * setLines() stores the lines and has readLogos() fill the picture table before linesChanged tells
 * the views to read groups() and logo(). A logo that is not saved yet is fetched in the
 * background, and its arrival runs readLogos() and the signal again.
 */
#include "features/receipt/presentation/printing/receipt_paper_model.h"

#include <cstring>

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QTextLayout>

#include "core/hardware/printer/logo_cache.h"
#include "core/hardware/printer/printer_profile.h"
#include "core/hardware/printer/raster.h"
#include "keelson/theme/pos_fonts.h"

QList<ReceiptLines> receiptPaperGroups(const ReceiptLines& lines) {
  QList<ReceiptLines> groups;
  std::optional<ReceiptPart> current;
  for (const ReceiptLine& line : lines) {
    // Two lines without a part compare equal, so the part must also be present. Parts A, A, none,
    // none, A give groups of 2, 1, 1 and 1 lines.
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
  // Reached only by a value outside the enumeration, which is sized as normal text.
  return 12;
}

double receiptPaperLineHeight(ReceiptSize size) { return size == ReceiptSize::large ? 1.15 : 1.35; }

namespace {

// Measures a full row by laying out as many zeros as the paper has columns at this size. The cast
// to whole pixels loses nothing, as the sizes are 9, 12 and 24.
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
  // Spreads the difference in width over the letters of the row. If a normal row measured 300 and
  // a row of 60 smaller letters 270, each letter would get 0.5 more; a row wider than normal gets
  // a negative spacing.
  return (rowWidth(ReceiptSize::normal, paperColumns) - rowWidth(size, paperColumns)) / columnsFor(size, paperColumns);
}

int receiptLogoDots(int paperColumns) {
  PrinterProfile profile;
  // 32 columns mean 58 mm paper; every other count is taken as 80 mm.
  profile.paperMm = paperColumns == 32 ? 58 : 80;
  return profile.rasterWidthDots();
}

QImage receiptLogoImage(const Raster& raster) {
  if (raster.widthBytes <= 0 || raster.height <= 0) return {};
  QImage image(raster.widthBytes * 8, raster.height, QImage::Format_Mono);
  // A set bit is a dot that prints: the second colour.
  image.setColorTable({qRgb(255, 255, 255), qRgb(10, 10, 10)});
  for (int row = 0; row < raster.height; ++row) {
    // Copied row by row because QImage pads each scan line to a multiple of 4 bytes: a raster row
    // of 5 bytes fills the start of an 8-byte line, and one copy of the whole block would shift
    // the rows after the first.
    std::memcpy(image.scanLine(row), raster.bits.constData() + qsizetype(row) * raster.widthBytes,
                size_t(raster.widthBytes));
  }
  return image;
}

ReceiptPaperModel::ReceiptPaperModel(QObject* parent, LogoCache* logos)
    : QObject(parent), _logoCache(logos ? logos : &LogoCache::shared()) {}

void ReceiptPaperModel::setLines(ReceiptLines lines) {
  if (lines == _lines) return;
  _lines = std::move(lines);
  readLogos();
  emit linesChanged();
}

// The dot width is part of the key, so the same logo on narrower paper gets a picture of its own.
QString ReceiptPaperModel::logoKey(const QString& address) const {
  return QStringLiteral("%1 %2").arg(receiptLogoDots(columns())).arg(address);
}

void ReceiptPaperModel::readLogos() {
  for (const ReceiptLine& line : _lines) {
    if (line.kind() != ReceiptLineKind::logo) continue;
    const QString address = line.data().value_or(QString());
    // Skips logos already pictured at this width and addresses being downloaded, so a logo that
    // appears on two lines is fetched once.
    if (address.isEmpty() || _logos.contains(logoKey(address)) || _fetching.contains(address)) continue;
    // The cache reports a saved copy it cannot read and counts it as not saved.
    if (const std::optional<QByteArray> bytes = _logoCache->saved(address)) {
      const std::optional<Raster> raster = toRaster(*bytes, receiptLogoDots(columns()));
      // A saved file that is no picture is stored as a null image, which keeps it from being read
      // again on the next call.
      _logos.insert(logoKey(address), raster ? receiptLogoImage(*raster) : QImage());
    } else {
      // Marked before the fetch starts, since fetchLogo() removes the mark when it ends, even if
      // that is at once.
      _fetching.insert(address);
      auto fetching = fetchLogo(address);
    }
  }
}

QCoro::Task<> ReceiptPaperModel::fetchLogo(QString address) {
  LogoCache* cache = _logoCache;
  QPointer<ReceiptPaperModel> self(this);
  auto fetching = cache->fetch(address);
  const bool saved = co_await fetching;
  // The model may be destroyed during the download; its members must not be touched before this
  // check.
  if (!self) co_return;
  _fetching.remove(address);
  if (!saved) co_return;  // stays an empty box; the next showing tries again
  readLogos();
  emit linesChanged();
}

QVariantList ReceiptPaperModel::groups() const {
  const int paperColumns = columns();
  // Worked out once per size, because each spacing can take two text layouts and a receipt repeats
  // the same sizes on many lines.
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
    // Wrapped in a QVariant so that the group is added as one element; appending the list itself
    // would add its lines one by one and lose the grouping.
    out.append(QVariant(lines));
  }
  return out;
}
