// The print-window printer: the page a receipt needs, when the window's page
// is used instead, the text of the PDF read back from its text layer, the
// logos it asks the cache for, a window staff cancel, and the system's window
// showing the page while it is open.
#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

#include "core/hardware/printer/logo_cache.h"
#include "core/hardware/printer/receipt_bytes.h"
#include "core/hardware/till_printer.h"
#include "features/receipt/data/printing/receipt_print_exception.h"
#include "features/receipt/data/printing/system_receipt_printer.h"
#include "keelson/receipt/cash_slip.h"
#include "keelson/receipt/sale_receipt.h"
#include "pdf_text.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono;

namespace {

// The width matters as much as the count: the base font size is 7.2 for 42 columns and 9.45 for
// 32, and columns times size is 302.4 in both cases. Fewer columns therefore print larger.
ReceiptLines rows(int count, int width = 42) {
  ReceiptLines lines;
  for (int i = 0; i < count; ++i) lines.append(ReceiptLine(QString(width, u'-')));
  return lines;
}

// A safe drop's slip: shop name, figures, a bold large amount.
ReceiptLines slip(int columns = 42) {
  ReceiptShop shop;
  shop.name = "Harbour Stores";
  shop.address = "12 Quay Street\nPortwell, PW1 2AB";
  // Monday 5 January 2026, 14:03 UTC. British time equals UTC in January, so the date printed is
  // the same in either.
  const Instant at = Instant{sys_days{year{2026} / January / day{5}} + hours{14} + minutes{3}};
  // The PDF tests look for these values in their printed form: 25000 pence as £250.00, and till 2
  // with the staff name as "Till 2 · Ann Patel".
  return cashSlip(25000, std::nullopt, at, QString("Ann Patel"), columns, false, QString("A1234T2D7KQ2MX"),
                  QString("Can number 0042"), shop, 2, "Safe drop");
}

// The text objects of a PDF with their spaces taken out: how a glyph run is
// split into objects, and which character its spaces map back to (a tab, for
// Qt's writer), is the PDF writer's business; the other characters are ours.
QString squeezed(const QStringList& objects) { return objects.join(QString()).remove(u' ').remove(u'\t'); }

// A print window that prints to a PDF file, or is cancelled.
struct FakeWindow {
  QString file;
  bool cancel = false;
  int shown = 0;
  QString jobName{};
  ReceiptPageFormat proposed{};

  PrintWindowRun run() {
    // The function keeps a pointer to this FakeWindow, so the window must outlive the printer that
    // holds the function. What the printer passed in is noted before anything else, so a cancelled
    // run can be examined too.
    return [this](QString name, ReceiptPageFormat format, std::function<void(QPrinter&)> render) -> QCoro::Task<bool> {
      ++shown;
      jobName = name;
      proposed = format;
      // Leaves before a QPrinter exists, so a cancelled window makes no file.
      if (cancel) co_return false;
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(file);
      // The proposed format is only noted, not set on this printer, so the page that `render`
      // meets here is the PDF printer's default.
      render(printer);
      co_return true;
    };
  }
};

// The system print window that is open, if any.
QPrintPreviewDialog* openPrintWindow() {
  // The list also holds hidden windows and windows of other kinds. The cast gives null for other
  // kinds, and the visibility check passes over a dialog that exists but is not shown.
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* window = qobject_cast<QPrintPreviewDialog*>(widget);
    if (window && window->isVisible()) return window;
  }
  return nullptr;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives the same empty bytes as an empty file, so callers must
  // check the content.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestSystemReceiptPrinter : public QObject {
  Q_OBJECT

 private slots:
  void thePageIsAsTallAsTheLines_data() {
    QTest::addColumn<ReceiptLines>("lines");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("fontSize");
    // With no rows to measure, the size is that of 42 columns, and the height is held at the
    // minimum.
    QTest::newRow("nothing: the shortest page") << ReceiptLines{} << kReceiptPageMinHeight << 7.2;
    QTest::newRow("twenty lines still the shortest") << rows(20) << kReceiptPageMinHeight << 7.2;
    // A plain row is 10.5 points tall, so thirty take 30 × 10.5 = 315. Twenty take 210, which with
    // the extra is still within the minimum page.
    QTest::newRow("thirty lines") << rows(30) << 315.0 + kReceiptPageExtra << 7.2;
    // The larger type does not make the page taller: a row stays 10.5 points high at either width.
    QTest::newRow("58 mm paper prints larger") << rows(30, 32) << 315.0 + kReceiptPageExtra << 9.45;
    ReceiptLines mixed = rows(10);
    mixed << ReceiptLine("TOTAL", {.size = ReceiptSize::large}) << ReceiptLine::logo("https://x/logo.png")
          << ReceiptLine::qr("https://x/r/abc", ReceiptAlign::center)
          << ReceiptLine::barcode("5012345678900", ReceiptBarcodeType::code128, ReceiptAlign::left)
          << ReceiptLine::barcode("T1-000042", ReceiptBarcodeType::code39, ReceiptAlign::center);
    // The ten plain rows give 105 and the large one counts double, 21. The logo, the QR code and
    // the two barcodes make up the other 222, so the sum is 348 plus the extra.
    QTest::newRow("every kind of line") << mixed << 105.0 + 21 + 60 + 96 + 22 + 44 + kReceiptPageExtra << 7.2;
  }
  void thePageIsAsTallAsTheLines() {
    QFETCH(ReceiptLines, lines);
    QFETCH(double, height);
    QFETCH(double, fontSize);
    const ReceiptPageFormat format = receiptPageFormat(lines);
    QCOMPARE(format.width, kReceiptPageWidth);
    // The expected height is a sum of fractions, so it is compared within a tiny tolerance and not
    // bit for bit.
    QVERIFY2(std::abs(format.height - height) < 1e-9, qPrintable(QString::number(format.height)));
    QCOMPARE(receiptBaseFontSize(lines), fontSize);
  }

  void theWindowsPageIsUsedOnlyWhenTheReceiptDoesNotFit_data() {
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("onePage");
    const double needs = receiptPageFormat(rows(30)).height;
    // A roll has no page end, which is expressed as an infinite height; the comparison has to hold
    // for that as well.
    QTest::newRow("a roll") << std::numeric_limits<double>::infinity() << true;
    // Half a point is the most a page may fall short and still count as tall enough. The next row,
    // a hundredth of a point shorter, is the first to fail.
    QTest::newRow("half a point short") << needs - 0.5 << true;
    QTest::newRow("just over half a point short") << needs - 0.51 << false;
    QTest::newRow("A4") << 841.89 << true;
  }
  void theWindowsPageIsUsedOnlyWhenTheReceiptDoesNotFit() {
    QFETCH(double, height);
    QFETCH(bool, onePage);
    // The width is the receipt's own in every row, so the height alone decides.
    QCOMPARE(fitsOnePage(rows(30), ReceiptPageFormat{.width = kReceiptPageWidth, .height = height}), onePage);
  }

  void aPdfOfAReceiptHasItsText() {
    // The empty argument means no logo images are supplied; the slip has no logo line.
    const QByteArray pdf = buildPdf(slip(), bundledReceiptFaces(), {}, "Safe drop Mon05012026-T2-140300");
    QVERIFY(pdf.startsWith("%PDF"));
    const QString text = squeezed(pdfTextObjects(pdf));
    for (const char* expected : {"HarbourStores", "SAFEDROP", "No.A1234T2D7KQ2MX", "05/01/2026", "Till2·AnnPatel",
                                 "Cannumber", "0042", "£250.00"}) {
      // The expected words are written in UTF-8, which the pound sign and the middle dot need. On
      // failure the whole text is shown, since the cause is often a different split of the words.
      QVERIFY2(text.contains(QString::fromUtf8(expected)),
               qPrintable(QString::fromUtf8(expected) + " is missing from: " + text));
    }
    // In the order they print.
    QVERIFY(text.indexOf("HarbourStores") < text.indexOf("SAFEDROP"));
    // indexOf answers -1 for text that is not there, which would pass as "earlier". The loop above
    // has already proved that each of these is present.
    QVERIFY(text.indexOf("SAFEDROP") < text.indexOf("£250.00"));
  }

  void aLongReceiptFlowsOverTheWindowsPages() {
    ReceiptLines lines;
    for (int i = 0; i < 120; ++i) lines.append(ReceiptLine(QStringLiteral("Line %1").arg(i, 3, 10, QChar('0'))));
    const ReceiptPageFormat a6{.width = 297.64, .height = 419.53};
    // Three pages take 37 lines each and the fourth the last 9. The page count looks for "/Type
    // /Page" followed by a line end or a blank, so that the "/Type /Pages" of the page tree is not
    // counted as a page.
    const QByteArray pdf = buildPdf(lines, bundledReceiptFaces(), {}, "Long", a6);
    // 120 lines of 10.5 pt on pages of 419.53 − 22.68 pt: 37 a page.
    QCOMPARE(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 4);
    const QString text = squeezed(pdfTextObjects(pdf));
    QVERIFY(text.contains("Line000"));
    QVERIFY(text.contains("Line119"));
  }

  void printingThroughTheWindowWritesTheReceiptUnderItsJobName() {
    QTemporaryDir dir;
    FakeWindow window;
    window.file = dir.filePath("receipt.pdf");
    SystemReceiptPrinter printer(window.run());
    awaitTask(printer.print(slip(32), "Receipt: T1-000042 · copy"));
    QCOMPARE(window.shown, 1);
    // The job name can end up as a file name: the colon and the middle dot are gone, and no double
    // blank is left where the dot stood.
    QCOMPARE(window.jobName, "Vantrel Receipt T1-000042 copy");
    QCOMPARE(window.proposed, receiptPageFormat(slip(32)));
    const QString text = squeezed(pdfTextObjects(readAll(window.file)));
    QVERIFY2(text.contains("SAFEDROP") && text.contains("£250.00"), qPrintable(text));
  }

  void aReceiptTooLongForTheWindowPrintsAsFarAsItMayAndFailsAsTooLong() {
    QTemporaryDir dir;
    FakeWindow window;
    window.file = dir.filePath("receipt.pdf");
    SystemReceiptPrinter printer(window.run());
    ReceiptLines lines;
    // Five digits for every number keep one line's text from being found inside another's.
    for (int i = 0; i < 20000; ++i) lines.append(ReceiptLine(QStringLiteral("Line %1").arg(i, 5, 10, QChar('0'))));
    QStringList reports;
    // The listener writes to a local list, so it has to be removed before this function ends.
    errorListeners().push_back([&](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      reports << where + ": " + errorText(error);
    });

    // The failure is copied out and checked later. A failing check returns from the function at
    // once, and inside the catch block that would leave the listener registered.
    std::optional<HardwareException> failure;
    try {
      awaitTask(printer.print(lines, "Receipt T1-000042"));
    } catch (const HardwareException& tooLong) {
      failure = tooLong;
    }
    errorListeners().pop_back();

    QVERIFY(failure);
    QCOMPARE(failure->code(), "too-long");
    // The limit is 1400 lines and the notice of the cut takes one of them, so 1399 receipt lines
    // print and 20000 - 1400 + 1 = 18601 are left out.
    QCOMPARE(failure->detail(), QStringLiteral("%1 of 20000 lines left out").arg(20000 - kMaxPrintWindowLines + 1));
    QCOMPARE(reports,
             QStringList{QStringLiteral("print window: receipt cut to 1400 lines: %1 of its 20000 lines left out")
                             .arg(20000 - kMaxPrintWindowLines + 1)});
    const QString text = squeezed(pdfTextObjects(readAll(window.file)));
    QVERIFY(text.contains(QStringLiteral("Line%1").arg(kMaxPrintWindowLines - 2, 5, 10, QChar('0'))));
    QVERIFY(!text.contains(QStringLiteral("Line%1").arg(kMaxPrintWindowLines - 1, 5, 10, QChar('0'))));
    QVERIFY(text.endsWith(QString(kReceiptCutWords).remove(u' ')));
  }

  void aCancelledWindowIsNotAPrint() {
    QTemporaryDir dir;
    FakeWindow window;
    window.file = dir.filePath("receipt.pdf");
    window.cancel = true;
    SystemReceiptPrinter printer(window.run());
    bool cancelled = false;
    try {
      awaitTask(printer.print(slip(), "Receipt T1-000042"));
    } catch (const ReceiptPrintCancelled&) {
      // Cancelling has its own exception type, so a caller can tell it from a printer that failed.
      cancelled = true;
    }
    QVERIFY(cancelled);
    QVERIFY(!QFile::exists(window.file));
  }

  void theSystemWindowShowsThePageWhileOpenAndForEachPageSetUp() {
    QTemporaryDir dir;
    LogoCache cache(DiskLogos(dir.filePath("logos")), [](QString) -> QCoro::Task<QByteArray> { co_return {}; });
    SystemReceiptPrinter printer(systemPrintWindow(), &cache);
    const ReceiptLines lines = rows(30);
    // The task is kept and not awaited here, because it cannot end while the window is open. The
    // checks below run in between, and the task is awaited once the window is closed.
    QCoro::Task<> printing = printer.print(lines, "Receipt T1-000042");

    QPrintPreviewDialog* window = nullptr;
    // The retry keeps the event loop turning until the dialog appears, and leaves the pointer set
    // for the lines that follow.
    QTRY_VERIFY((window = openPrintWindow()) != nullptr);
    QCOMPARE(window->windowTitle(), printFileName("Receipt T1-000042"));
    auto* preview = window->findChild<QPrintPreviewWidget*>();
    QVERIFY(preview);
    // Reads the printer's layout afresh on each call, since every new layout of the preview may
    // change it.
    const auto pageHeight = [window] { return window->printer()->pageLayout().fullRect(QPageLayout::Point).height(); };
    // Laid out as the window opens: one page of the receipt's own size.
    QCOMPARE(preview->pageCount(), 1);
    QVERIFY2(std::abs(pageHeight() - receiptPageFormat(lines).height) < 0.5, qPrintable(QString::number(pageHeight())));
    const auto saveScreen = [window](const QString& name) {
      QDir().mkpath(testScreensDir());
      window->grab().save(testScreensDir() + "/" + name + ".png");
    };
    // A fixed size keeps the saved pictures comparable from run to run.
    window->resize(900, 800);
    saveScreen("print-window");

    // Staff choose a page too short for it: laid out again, over two pages.
    window->printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A7), QPageLayout::Portrait, QMarginsF()));
    // updatePreview asks for the pages to be painted again before it returns, so the count can be
    // read at once. A7 is 105 mm tall, about 298 points, and the thirty rows alone need 315.
    preview->updatePreview();
    QCOMPARE(preview->pageCount(), 2);
    saveScreen("print-window-two-pages");
    // A page tall enough: the receipt's own page again.
    window->printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    preview->updatePreview();
    QCOMPARE(preview->pageCount(), 1);
    // A4 is about 842 points tall, so this shows that the printer was set back to the receipt's
    // height and did not keep the page chosen.
    QVERIFY(std::abs(pageHeight() - receiptPageFormat(lines).height) < 0.5);

    window->reject();
    bool cancelled = false;
    try {
      // The task must finish before the printer and the cache it uses go out of scope.
      awaitTask(printing);
    } catch (const ReceiptPrintCancelled&) {
      cancelled = true;
    }
    QVERIFY(cancelled);
  }

  void aFailureOfTheWindowReadsAsTheReceiptPrinter() {
    SystemReceiptPrinter printer([](QString, ReceiptPageFormat, std::function<void(QPrinter&)>) -> QCoro::Task<bool> {
      throw std::runtime_error("no print system");
      // Not reached, but a co_return makes the lambda a coroutine. The error is then held in the
      // task and raised when the printer awaits it, as it would be from a real window.
      co_return true;
    });
    try {
      awaitTask(printer.print(slip(), "Receipt T1-000042"));
      QFAIL("the print did not fail");
    } catch (const ReceiptPrintException& failure) {
      // Staff see the general message for the receipt printer, not the text of the inner error.
      QCOMPARE(failure.message(), kReceiptPrinterFailed);
    }
  }

  void logosAreReadOnceAndMissingOnesFetchedForLater() {
    QTemporaryDir dir;
    QStringList downloads;
    // Notes each address asked for and answers with no bytes, so the logo stays unavailable during
    // the print.
    LogoCache cache(DiskLogos(dir.filePath("logos")), [&downloads](QString address) -> QCoro::Task<QByteArray> {
      downloads << address;
      co_return QByteArray();
    });
    FakeWindow window;
    window.file = dir.filePath("receipt.pdf");
    SystemReceiptPrinter printer(window.run(), &cache);

    awaitTask(printer.print(slip(), "No logo"));
    QCOMPARE(downloads, QStringList{});

    ReceiptLines lines = slip();
    lines.prepend(ReceiptLine::logo("https://cdn.example/a.png"));
    lines.append(ReceiptLine::logo("https://cdn.example/a.png"));
    awaitTask(printer.print(lines, "Two logos"));
    // Two lines with the same address lead to one download. It is waited for because the print
    // itself does not promise that the download has begun by the time it ends.
    QTRY_COMPARE(downloads, QStringList{"https://cdn.example/a.png"});
    // The receipt still printed, with a blank band where the logo goes.
    QVERIFY(squeezed(pdfTextObjects(readAll(window.file))).contains("SAFEDROP"));
  }
};

// The print dialog is a widget and needs a full QApplication, which this macro creates when the
// test is built with Qt Widgets.
QTEST_MAIN(TestSystemReceiptPrinter)
#include "tst_system_receipt_printer.moc"
