/*
 * Measures receipt lines as a stack of boxes in points and draws them with one routine, either
 * into PDF bytes or onto the printer behind a preview window. The kind, size and alignment of a
 * line fix its box height; the heights add up to the page the receipt needs and also place the
 * boxes while drawing, so both must use the same figures. A print first cuts the lines to the
 * limit, then gathers faces and saved logos, then hands the window a callback that redraws the
 * receipt on request. Drawing failures wait until that window has closed.
 */
#include "features/receipt/data/printing/system_receipt_printer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <cmath>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorosignal.h>

#include "core/hardware/printer/logo_cache.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "features/receipt/data/printing/receipt_print_exception.h"
#include "features/receipt/domain/printing/barcode_bars.h"
#include "keelson/errors.h"
#include "keelson/receipt/sale_receipt.h"
#include "keelson/theme/pos_fonts.h"
#include "keelson/widgets/qr_code_symbol.h"

namespace {

const QColor kInk(Qt::black);

double heightOf(const ReceiptLines& lines) {
  double total = 0;
  for (const ReceiptLine& line : lines) total += receiptLineHeight(line);
  return total;
}

// The box's left edge for content `width` wide placed by `align`.
double placed(ReceiptAlign align, double width) {
  // A QR code 88 wide, centred in the 181.44 box, starts at 46.72.
  switch (align) {
    case ReceiptAlign::left:
      return 0;
    case ReceiptAlign::center:
      return (kReceiptBoxWidth - width) / 2;
    case ReceiptAlign::right:
      return kReceiptBoxWidth - width;
  }
  return 0;
}

// ExactMatch keeps the measured size, where the default match could settle on a standard size
// close by. The height must be finite here; callers use their own format for a roll, since
// fitsOnePage is true for an infinite height.
QPageLayout layoutOf(const ReceiptPageFormat& format) {
  return QPageLayout(QPageSize(QSizeF(format.width, format.height), QPageSize::Point, QString(), QPageSize::ExactMatch),
                     QPageLayout::Portrait, QMarginsF(format.margin, format.margin, format.margin, format.margin),
                     QPageLayout::Point);
}

ReceiptPageFormat formatOf(const QPageLayout& layout) {
  // Qt gives this rectangle in whole points, so a page set to 243.18 high reads back as 243.
  const QRectF page = layout.fullRectPoints();
  // Printers that feed a roll report no usable height.
  const double height = page.height() > 0 ? page.height() : std::numeric_limits<double>::infinity();
  // The margin is the receipt's own, whatever the layout holds, because only the height decides
  // whether the lines fit.
  return ReceiptPageFormat{.width = page.width(), .height = height, .margin = kReceiptPageMargin};
}

void paintLine(QPainter& painter, const ReceiptLine& line, double top, double height, double baseSize, double fontScale,
               const ReceiptFaces& faces, const ReceiptLogos& logos) {
  switch (line.kind()) {
    case ReceiptLineKind::text: {
      QFont font = line.bold() ? faces.bold : faces.regular;
      // Large text doubles the size to match its 21 point box; small text shrinks but keeps the
      // full 10.5 point box.
      const double factor = line.size() == ReceiptSize::small ? 0.75 : line.size() == ReceiptSize::large ? 2.0 : 1.0;
      // Font engines round sizes to whole pixels (7.2 pt would print at 7), so
      // the text is set a hundred times larger and drawn a hundred times smaller.
      constexpr double kFine = 100;
      font.setPointSizeF(baseSize * factor * fontScale * kFine);
      painter.save();
      painter.translate(0, top);
      painter.scale(1 / kFine, 1 / kFine);
      painter.setFont(font);
      painter.setPen(kInk);
      const int flags = (line.align() == ReceiptAlign::center  ? Qt::AlignHCenter
                         : line.align() == ReceiptAlign::right ? Qt::AlignRight
                                                               : Qt::AlignLeft) |
                        Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
      // Without clipping, text wider than the box runs past its edge instead of being cut. The
      // rectangle is enlarged by the same hundred as the font, so the scaling above brings both
      // back to points.
      painter.drawText(QRectF(0, 0, kReceiptBoxWidth * kFine, height * kFine), flags, line.text());
      painter.restore();
      return;
    }
    case ReceiptLineKind::logo: {
      const auto found = logos.constFind(line.data().value_or(QString()));
      // Drawing nothing still leaves a gap, as paintReceipt moves down by the box height whatever
      // was drawn.
      if (found == logos.constEnd() || found->isNull()) return;
      // Fits the logo into 181.44 by 52 without distortion, enlarging small ones too. An image of
      // 400 by 200 becomes 104 by 52, with 4 points free above and below in its 60 point box.
      const QSizeF size = QSizeF(found->size()).scaled(QSizeF(kReceiptBoxWidth, 52), Qt::KeepAspectRatio);
      const QRectF target(placed(ReceiptAlign::center, size.width()), top + (height - size.height()) / 2, size.width(),
                          size.height());
      painter.drawImage(target, *found);
      return;
    }
    case ReceiptLineKind::qr: {
      const QrModules modules = encodeQrCode(line.data().value_or(QString()));
      if (modules.side == 0) return;
      const double side = 88;
      // The symbol stays 88 points wide however dense it is: 25 modules a side give squares of
      // 3.52 points.
      const double module = side / modules.side;
      const double left = placed(line.align(), side);
      const double y0 = top + (height - side) / 2;
      for (int row = 0; row < modules.side; ++row) {
        for (int column = 0; column < modules.side; ++column) {
          if (modules.at(column, row)) {
            painter.fillRect(QRectF(left + column * module, y0 + row * module, module, module), kInk);
          }
        }
      }
      return;
    }
    case ReceiptLineKind::barcode: {
      const QString data = line.data().value_or(QString());
      const QVector<bool> bars = barcodeBars(line.barcodeType().value_or(ReceiptBarcodeType::code128), data);
      if (bars.isEmpty()) return;
      // The width follows the number of characters, not of bars: 13 characters take 107 points,
      // shared evenly among the bars. Spaces between bars are false entries, which are skipped but
      // still take up their width.
      const double width = 7.0 * static_cast<double>(data.size()) + 16;
      const double barHeight = height - 4;
      const double module = width / static_cast<double>(bars.size());
      const double left = placed(line.align(), width);
      for (qsizetype i = 0; i < bars.size(); ++i) {
        if (bars[i]) painter.fillRect(QRectF(left + static_cast<double>(i) * module, top + 2, module, barHeight), kInk);
      }
      return;
    }
  }
}

}  // namespace

// Used both for measuring the page and for stepping down it, so a change here must still leave
// room for what paintLine draws: 88 points for a QR code, up to 52 for a logo.
double receiptLineHeight(const ReceiptLine& line) {
  switch (line.kind()) {
    case ReceiptLineKind::text:
      return line.size() == ReceiptSize::large ? 21 : 10.5;
    case ReceiptLineKind::logo:
      return 60;
    case ReceiptLineKind::qr:
      return 96;
    case ReceiptLineKind::barcode:
      return line.align() == ReceiptAlign::left ? 22 : 44;
  }
  return 10.5;
}

// 302.4 is the box width divided by 0.6, so each column gets 0.6 of the font size: 32 columns at
// 9.45 points fill exactly 181.44.
double receiptBaseFontSize(const ReceiptLines& lines) { return 302.4 / receiptColumnsOf(lines); }

// Twenty normal lines need 210 plus 22.68, which the minimum raises to 238.11; twenty-one need
// 243.18 and set the height themselves.
ReceiptPageFormat receiptPageFormat(const ReceiptLines& lines) {
  return ReceiptPageFormat{.width = kReceiptPageWidth,
                           .height = std::max(heightOf(lines) + kReceiptPageExtra, kReceiptPageMinHeight),
                           .margin = kReceiptPageMargin};
}

// The half point absorbs page sizes read back in whole points. On a page 842 high, 78 normal lines
// fit (841.68 needed) and 79 do not (852.18).
bool fitsOnePage(const ReceiptLines& lines, const ReceiptPageFormat& format) {
  return std::isinf(format.height) || format.height >= receiptPageFormat(lines).height - 0.5;
}

ReceiptFaces bundledReceiptFaces() {
  // Qt would quietly substitute another face for a missing family, and the column widths would no
  // longer hold.
  if (!receiptFontReady()) throw std::runtime_error("the receipt face is not available");
  ReceiptFaces faces{.regular = QFont(kReceiptFamily), .bold = QFont(kReceiptFamily)};
  faces.regular.setWeight(QFont::Medium);
  faces.bold.setWeight(QFont::Bold);
  for (QFont* font : {&faces.regular, &faces.bold}) {
    font->setStyleHint(QFont::Monospace);
    // Kerning would shift single characters off the column grid.
    font->setKerning(false);
  }
  return faces;
}

void paintReceipt(QPagedPaintDevice& device, const ReceiptLines& lines, const ReceiptFaces& faces,
                  const ReceiptLogos& logos) {
  QPainter painter;
  if (!painter.begin(&device)) throw std::runtime_error("the page cannot be drawn on");
  // Drawn in points whatever the device's resolution; the font sizes are in
  // points too, so they are taken back by the same factor the painter scales by.
  const double scale = device.logicalDpiY() / 72.0;
  const double fontScale = 1.0 / scale;
  // The printable height is read once, so the layout must be set before this call and stay the
  // same for all pages.
  const double pageHeight = device.pageLayout().paintRectPoints().height();
  const double baseSize = receiptBaseFontSize(lines);
  painter.scale(scale, scale);
  double top = 0;
  for (const ReceiptLine& line : lines) {
    const double height = receiptLineHeight(line);
    // A box taller than the whole page is still drawn at the top, since breaking there would only
    // leave an empty page. The 0.01 keeps rounding in the summed heights from forcing a break.
    if (top > 0 && top + height > pageHeight + 0.01) {
      if (!device.newPage()) throw std::runtime_error("no new page");
      top = 0;
    }
    paintLine(painter, line, top, height, baseSize, fontScale, faces, logos);
    top += height;
  }
  painter.end();
}

QByteArray buildPdf(const ReceiptLines& lines, const ReceiptFaces& faces, const ReceiptLogos& logos,
                    const QString& title, std::optional<ReceiptPageFormat> page) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the writer's life before the buffer it writes to is closed.
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setTitle(title);
    writer.setCreator(title);
    ReceiptPageFormat format = receiptPageFormat(lines);
    // A given page on which the lines fit is ignored in favour of their own format. An infinite
    // height always counts as fitting, so it never reaches the layout.
    if (page && !fitsOnePage(lines, *page)) format = ReceiptPageFormat{page->width, page->height, kReceiptPageMargin};
    writer.setPageLayout(layoutOf(format));
    paintReceipt(writer, lines, faces, logos);
  }
  buffer.close();
  return bytes;
}

PrintWindowRun systemPrintWindow() {
  return [](QString jobName, ReceiptPageFormat proposed, std::function<void(QPrinter&)> render) -> QCoro::Task<bool> {
    // The dialog only borrows the printer; this coroutine's frame owns it while the window is
    // open.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(jobName);
    printer->setPageLayout(layoutOf(proposed));
    QPointer<QPrintPreviewDialog> window = new QPrintPreviewDialog(printer.get());
    window->setWindowTitle(jobName);
    // The window must outlive its closing, as the result is still awaited and the deletion is
    // asked for below.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window asks for the page whenever it needs it: as it opens, each
    // time staff change the page set-up, and once more to print. A failure
    // may not leave through the window's signal, so it is kept for after.
    auto failure = std::make_shared<std::exception_ptr>();
    QObject::connect(window.data(), &QPrintPreviewDialog::paintRequested, window.data(),
                     [render, failure](QPrinter* target) {
                       try {
                         render(*target);
                       } catch (...) {
                         // Only the first failure is kept; later redraws may fail for the same
                         // cause.
                         if (!*failure) *failure = std::current_exception();
                       }
                     });
    // Returns at once without blocking the event loop, so the drawing handler has to be connected
    // before it.
    window->open();
    const int result = co_await qCoro(window.data(), &QDialog::finished);
    if (window) window->deleteLater();
    // Comes before the result is looked at: a failed drawing counts as a failure even when staff
    // pressed print or closed the window.
    if (*failure) std::rethrow_exception(*failure);
    co_return result == QDialog::Accepted;
  };
}

SystemReceiptPrinter::SystemReceiptPrinter(PrintWindowRun window, LogoCache* logos, std::function<ReceiptFaces()> faces)
    : _window(std::move(window)), _logos(logos), _faces(std::move(faces)) {}

namespace {
// The frame keeps the printer alive for the whole print.
QCoro::Task<> printThrough(std::shared_ptr<SystemReceiptPrinter> printer, QList<ReceiptLine> lines, QString title) {
  co_await printer->print(std::move(lines), std::move(title));
}
}  // namespace

// Works on a copy of this printer, so the returned function may outlive the original. The copy
// holds the same logo cache pointer, and a cache that was passed in must live as long as the
// function.
PrintWindow SystemReceiptPrinter::asPrintWindow() const {
  auto printer = std::make_shared<SystemReceiptPrinter>(*this);
  return [printer](QList<ReceiptLine> lines, QString title) {
    return printThrough(printer, std::move(lines), std::move(title));
  };
}

ReceiptLogos SystemReceiptPrinter::savedLogos(const ReceiptLines& lines) {
  ReceiptLogos logos;
  QSet<QString> asked;
  LogoCache& cache = _logos ? *_logos : LogoCache::shared();
  for (const ReceiptLine& line : lines) {
    if (line.kind() != ReceiptLineKind::logo) continue;
    const QString address = line.data().value_or(QString());
    // An address that occurs on several lines is looked up, and if need be fetched, once per
    // print.
    if (address.isEmpty() || asked.contains(address)) continue;
    asked.insert(address);
    if (const auto bytes = cache.saved(address)) {
      const QImage image = QImage::fromData(*bytes);
      if (image.isNull()) throw std::runtime_error("a saved logo cannot be decoded");
      logos.insert(address, image);
    } else {
      // This print goes without it; the download readies it for the next one.
      auto fetching = cache.fetch(address);
    }
  }
  return logos;
}

QCoro::Task<> SystemReceiptPrinter::print(ReceiptLines lines, QString title) {
  // Failures the callers tell apart pass unchanged and unreported; anything else, such as a
  // missing face or an undecodable logo, is reported and becomes the one general failure.
  try {
    co_await printOnce(std::move(lines), std::move(title));
  } catch (const ReceiptPrintException&) {
    throw;
  } catch (const ReceiptPrintCancelled&) {
    throw;
  } catch (const HardwareException&) {
    throw;
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("print window"));
    throw ReceiptPrintException();
  }
}

QCoro::Task<> SystemReceiptPrinter::printOnce(ReceiptLines lines, QString title) {
  const qsizetype given = lines.size();
  qsizetype leftOut = 0;
  if (given > kMaxPrintWindowLines) {
    leftOut = given - (kMaxPrintWindowLines - 1);
    lines.resize(kMaxPrintWindowLines - 1);
    lines.append(ReceiptLine(kReceiptCutWords, {.bold = true, .center = true}));
    reportError(QStringLiteral("receipt cut to %1 lines: %2 of its %3 lines left out")
                    .arg(kMaxPrintWindowLines)
                    .arg(leftOut)
                    .arg(given),
                std::nullopt, QStringLiteral("print window"));
  }
  const ReceiptFaces faces = _faces();
  const ReceiptLogos logos = savedLogos(lines);
  const QString jobName = printFileName(title);
  const ReceiptPageFormat own = receiptPageFormat(lines);
  // Everything is captured by value because the window calls this later and more than once.
  auto render = [lines, faces, logos, own](QPrinter& printer) {
    // The layout is settled before painting starts, as paintReceipt takes its page height from it.
    // Lines that fit get their own page; otherwise the chosen format stays and only its margins
    // change.
    if (fitsOnePage(lines, formatOf(printer.pageLayout()))) {
      printer.setPageLayout(layoutOf(own));
    } else {
      printer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
    }
    paintReceipt(printer, lines, faces, logos);
  };
  const bool printed = co_await _window(jobName, own, render);
  if (!printed) throw ReceiptPrintCancelled();
  // Thrown only after printing, so the shortened receipt is already on paper when the caller hears
  // of it.
  if (leftOut > 0) throw receiptTooLong(leftOut, given);
}
