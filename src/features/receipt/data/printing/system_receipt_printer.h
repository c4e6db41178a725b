// Receipt lines printed through the system print window, for PCs whose
// printer is reached through the operating system rather than spoken to
// directly. The lines are drawn the way a receipt roll prints them: on a page
// 80 mm wide and as tall as the lines need, or flowed over the pages of the
// format staff chose in the window when that is too short. The same drawing
// makes the PDF bytes of a receipt.
#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <limits>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/till_printer.h"
#include "keelson/receipt/receipt_line.h"

class LogoCache;
class QPrinter;
class QPagedPaintDevice;

// All in PDF points, 72 to the inch.
inline constexpr double kReceiptPageWidth = 226.7716535433071;       // 80 mm
inline constexpr double kReceiptPageMargin = 11.338582677165356;     // 4 mm, each side
inline constexpr double kReceiptPageExtra = 22.67716535433071;       // the two margins
inline constexpr double kReceiptPageMinHeight = 238.11023622047247;  // 84 mm
inline constexpr double kReceiptBoxWidth = 181.44;

// A page: its width and height (infinite for a roll) with equal margins.
struct ReceiptPageFormat {
  double width = kReceiptPageWidth;
  double height = kReceiptPageMinHeight;
  double margin = kReceiptPageMargin;

  bool operator==(const ReceiptPageFormat&) const = default;
};

// The height of a line's box on paper.
[[nodiscard]] double receiptLineHeight(const ReceiptLine& line);
// The size of normal text: 9.45 pt on 32-column paper, 7.2 pt on 42.
[[nodiscard]] double receiptBaseFontSize(const ReceiptLines& lines);
// The one page the lines need: 80 mm wide, the lines' heights plus the margins
// tall, never shorter than 84 mm.
[[nodiscard]] ReceiptPageFormat receiptPageFormat(const ReceiptLines& lines);
// True when the lines fit on one page of `format`: a roll, or a page at most
// half a point shorter than the page they need.
[[nodiscard]] bool fitsOnePage(const ReceiptLines& lines, const ReceiptPageFormat& format);

// The receipt face at its two weights.
struct ReceiptFaces {
  QFont regular;
  QFont bold;
};
// The bundled receipt face; throws when it cannot be had.
[[nodiscard]] ReceiptFaces bundledReceiptFaces();

// Decoded logos by their address.
using ReceiptLogos = QHash<QString, QImage>;

// Draws the lines onto a device whose page layout is already set: one box per
// line, stacked from the top of the printable area, a new page whenever the
// next box does not fit.
void paintReceipt(QPagedPaintDevice& device, const ReceiptLines& lines, const ReceiptFaces& faces,
                  const ReceiptLogos& logos);

// The PDF of the lines, titled `title`: one page of their own format unless a
// page format is given that they do not fit on, then as many pages of that
// format (with 4 mm margins) as they need.
[[nodiscard]] QByteArray buildPdf(const ReceiptLines& lines, const ReceiptFaces& faces, const ReceiptLogos& logos,
                                  const QString& title, std::optional<ReceiptPageFormat> page = std::nullopt);

// The print window: shown with a proposed page format under the job's name.
// `render` lays the page out on the printer as it is set up at that moment;
// the window calls it whenever it needs the page: to show it while open, again
// each time staff change the page set-up, and to print. The answer is true
// when staff printed, false when they closed the window without printing.
using PrintWindowRun = std::function<QCoro::Task<bool>(QString jobName, ReceiptPageFormat proposed,
                                                       std::function<void(QPrinter&)> render)>;
// The system's own print window (it needs a QApplication): the page as it
// will print, with the page set-up and the printer choice before printing.
[[nodiscard]] PrintWindowRun systemPrintWindow();

// The most lines one receipt takes to the print window: about what the
// receipt printer's own stream holds of plain text, some four metres of roll.
inline constexpr qsizetype kMaxPrintWindowLines = 1400;

class SystemReceiptPrinter {
 public:
  // Logos come from the process's logo cache unless another is given.
  explicit SystemReceiptPrinter(PrintWindowRun window = systemPrintWindow(), LogoCache* logos = nullptr,
                                std::function<ReceiptFaces()> faces = bundledReceiptFaces);

  // Completes once staff have printed. A cancelled window fails with
  // ReceiptPrintCancelled, so the receipt is not counted as printed; any
  // other failure is reported as "print window" and fails with
  // ReceiptPrintException. A logo not saved on this PC prints as a blank band
  // and starts its download for the next print. A receipt of more than
  // kMaxPrintWindowLines prints that many, the last saying the rest was too
  // long, and fails as too long once printed.
  QCoro::Task<> print(ReceiptLines lines, QString title);

  // This printer as the till's devices take the print window.
  [[nodiscard]] PrintWindow asPrintWindow() const;

 private:
  QCoro::Task<> printOnce(ReceiptLines lines, QString title);
  [[nodiscard]] ReceiptLogos savedLogos(const ReceiptLines& lines);

  PrintWindowRun _window;
  LogoCache* _logos;
  std::function<ReceiptFaces()> _faces;
};
