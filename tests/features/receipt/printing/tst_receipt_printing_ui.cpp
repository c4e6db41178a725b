// The receipt paper and the slip dialogs on screen: the paper shows a slip
// line for line as the golden slip reads, rows of every size are equally
// wide, barcodes take their set widths, the logo shows in black and white as
// the printer prints it; the slip dialogs show their figures, print by hand
// and close (or, for wastage, stay open reading "Printed").
#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <chrono>

#include "core/data/mock_shop_repository.h"
#include "core/demo/mock_store.h"
#include "core/hardware/printer/logo_cache.h"
#include "fake_receipt_session.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/receipt/presentation/printing/receipt_paper_model.h"
#include "features/receipt/presentation/printing/receipt_printing.h"
#include "features/receipt/presentation/printing/slip_dialog.h"
#include "features/sale/data/mock_sale_repository.h"
#include "keelson/cash/cash_movement_type.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/cash_slip.h"
#include "support/fake_clock.h"
#include "support/paper_text.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"
#include "support/test_paths.h"

using namespace std::chrono;

// QTest data columns carry their values in QVariant, so ReceiptPrint needs a metatype for the
// "setting" column of slipsAreNotOfferedUnderNeverOrList. The macro has to stand outside the
// unnamed namespace below.
Q_DECLARE_METATYPE(ReceiptPrint)

namespace {

// The page for the paper tests. Each test passes its model in as `paperModel` when it loads the
// page. The white sheet is 400 wide with a margin of 16 on each side, which leaves the 368 the
// paper is given; its height follows the paper's, plus the same two margins.
const QByteArray kPaper = R"(
import QtQuick
import Vantrel
import Vantrel.Receipt
Rectangle {
    id: root
    property ReceiptPaperModel paperModel
    width: 1440; height: 900; color: PosColor.canvas
    Rectangle {
        x: 520; y: 20; width: 400; height: paper.height + 32; color: "white"
        ReceiptPaper { id: paper; objectName: "paper"; x: 16; y: 16; width: 368; paperModel: root.paperModel }
    }
}
)";

// A bare page for the dialog tests: the slip dialogs are opened over the item named "screen", and
// nothing else is there to be mistaken for part of a dialog.
const QByteArray kScreen = R"(
import QtQuick
import Vantrel
Rectangle { objectName: "screen"; width: 1440; height: 900; color: PosColor.canvas }
)";

// The golden safe drop slip's own fixture.
ReceiptLines safeDrop(int columns) {
  ReceiptShop shop;
  shop.name = "Harbour Stores";
  shop.address = "12 Quay Street\nPortwell, PW1 2AB";
  // A fixed moment, 5 January 2026 at 14:03, so the slip's text does not change with the day the
  // test runs.
  const Instant at = Instant{sys_days{year{2026} / January / day{5}} + hours{14} + minutes{3}};
  // The note is some 76 characters long, so it cannot fit on one row at 32 or at 42 columns, and
  // the address holds a line break of its own. The amount is in pence: 25000 is £250.00.
  return cashSlip(25000, std::nullopt, at, QString("Ann Patel"), columns, false, QString("A1234T2D7KQ2MX"),
                  QString("Can number 0042 · End of shift, taken by the manager before the evening rush"), shop, 2,
                  "Safe drop");
}

// The text lines as the paper draws them, read back from the drawn items.
ReceiptLines drawnLines(QmlHarness& harness) {
  ReceiptLines lines;
  // The golden comparison goes line by line, so this relies on findAll giving the items in the
  // order they stand on the paper.
  for (QQuickItem* item : harness.findAll("receipt-line")) {
    const QFont font = item->property("font").value<QFont>();
    const int alignment = item->property("horizontalAlignment").toInt();
    const ReceiptAlign align = alignment == Qt::AlignHCenter ? ReceiptAlign::center
                               : alignment == Qt::AlignRight ? ReceiptAlign::right
                                                             : ReceiptAlign::left;
    // The size is told from the font's pixel height alone: 9 is small, 24 is large and anything
    // else counts as normal. If the paper's QML changes those heights, these numbers must change
    // with them, or small and large lines will be read back as normal ones.
    const ReceiptSize size = font.pixelSize() == 9    ? ReceiptSize::small
                             : font.pixelSize() == 24 ? ReceiptSize::large
                                                      : ReceiptSize::normal;
    lines.append(ReceiptLine(item->property("text").toString(),
                             {.bold = font.weight() == QFont::Bold, .align = align, .size = size}));
  }
  return lines;
}

// The width of the drawn text itself, not of the item around it. An item stretched across the
// paper would report the same width whatever its text.
double inkWidth(QQuickItem* text) { return text->property("contentWidth").toDouble(); }

// A logo picture: a red band over a pale yellow one. Red is darker than half
// and prints; pale yellow does not.
QByteArray twoBandLogo() {
  QImage picture(400, 100, QImage::Format_RGB32);
  picture.fill(QColor(255, 240, 160));
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 400; ++x) picture.setPixel(x, y, qRgb(220, 0, 0));
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // PNG keeps every pixel exactly, so the edge between the bands stays sharp and no in-between
  // colours enter the picture before the logo is turned to black and white.
  picture.save(&buffer, "PNG");
  return bytes;
}

// Tells a waiting logo download that its bytes are in.
class LogoArrival : public QObject {
  Q_OBJECT
 signals:
  // A signal is not remembered: only a download already waiting on it wakes. A test must therefore
  // let the download start before it emits.
  void arrived();
};

// Logos kept in a folder of the test's own; a download waits for `arrive`
// (when given) and then gives `bytes`, or fails when there are none.
struct TestLogos {
  // Declared before `cache`, whose initialiser takes its path; being destroyed in reverse order,
  // the cache goes first and the folder is removed after it.
  QTemporaryDir dir;
  QByteArray bytes;
  LogoArrival* arrive = nullptr;
  // Counted as a download starts, before any waiting, so one that is still held up or later fails
  // is counted too.
  int downloads = 0;
  // The lambda holds `this` and reads `arrive` and `bytes` only when a download runs, so a test
  // may set both after building the struct. The struct must stay where it was built, since a copy
  // or move would leave the lambda pointing at the old one.
  LogoCache cache{DiskLogos(dir.filePath("logos")), [this](QString) -> QCoro::Task<QByteArray> {
                    ++downloads;
                    if (arrive) co_await qCoro(arrive, &LogoArrival::arrived);
                    // The exception is kept in the task and thrown again in whoever awaits it,
                    // which is how a failed download reaches the cache.
                    if (bytes.isEmpty()) throw std::runtime_error("no such logo");
                    co_return bytes;
                  }};
};

// A till for the dialog tests, with mock repositories and a printer that notes its jobs. The sales
// repository works on the same `store` the tests change, so a setting written to the store is seen
// through it.
struct SlipTill {
  FakeClock clock;
  std::shared_ptr<MockStore> store = std::make_shared<MockStore>();
  std::shared_ptr<MockSaleRepository> sales = std::make_shared<MockSaleRepository>(store);
  // One title for each job printed. It is declared before `printing` because the printer reached
  // through `printing` keeps a reference to this list, and so must not outlive it.
  QList<QString> printed;
  std::shared_ptr<ReceiptPrinting> printing;

  // A printer that takes every job.
  class Taking final : public TillPrinter {
   public:
    explicit Taking(QList<QString>& jobs) : _jobs(jobs) {}
    QString describe() const override { return QStringLiteral("taking printer"); }
    bool canKickDrawer() const override { return false; }
    QCoro::Task<DeviceStatus> status() override {
      DeviceStatus ready;
      ready.state = DeviceState::ready;
      co_return ready;
    }
    QCoro::Task<> testPage(std::optional<QString>) override { co_return; }
    QCoro::Task<> kickDrawer() override { co_return; }
    // Only the title is kept and the lines are dropped: the dialog tests count jobs, while the
    // paper tests check what a slip says.
    QCoro::Task<> print(QList<ReceiptLine>, QString title) override {
      _jobs << title;
      co_return;
    }

   private:
    QList<QString>& _jobs;
  };

  SlipTill() {
    // Set to ask so that the slip dialogs are offered. A test may write another setting to the
    // store afterwards, as slipsAreNotOfferedUnderNeverOrList does.
    store->receiptPrint = ReceiptPrint::ask;
    auto session = std::make_shared<FakeReceiptSession>();
    // This is the only place the noting printer is put in, so a title in `printed` shows that the
    // job went through the session's printer.
    session->printerNow = std::make_shared<Taking>(printed);
    printing =
        std::make_shared<ReceiptPrinting>(ReceiptStores{sales, std::make_shared<MockStaffRepository>(),
                                                        std::make_shared<PrinterSwitch>(std::nullopt, std::nullopt),
                                                        std::make_shared<MockShopRepository>()},
                                          session);
  }
};

// A missing item reads as empty text, the same as an item with no text, so only a comparison with
// some expected words also proves that the item is there.
QString textOf(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("text").toString() : QString();
}

// isVisible is false when any parent is hidden, so this answers whether the item can be seen. A
// missing item counts as not shown, which lets the tests use it both before and after a dialog
// closes.
bool shown(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item && item->isVisible();
}

// Buttons carry their words in `label` rather than `text`, so textOf would read them as empty.
QString labelOfButton(QmlHarness& harness, const QString& name) {
  QQuickItem* item = harness.find(name);
  return item ? item->property("label").toString() : QString();
}

}  // namespace

// Each slot ending in _data supplies rows to the slot of the same name, which runs once per row.
// Every run builds its own models, harness and till, so no test depends on what another left
// behind.
class TestReceiptPrintingUi : public QObject {
  Q_OBJECT

 private slots:
  void thePaperShowsTheSlipAsItPrints_data() {
    QTest::addColumn<int>("columns");
    QTest::newRow("58 mm") << 32;
    QTest::newRow("80 mm") << 42;
  }
  void thePaperShowsTheSlipAsItPrints() {
    QFETCH(int, columns);
    // Declared before the harness so that it is destroyed after it: the loaded page holds a plain
    // pointer to the model. The other paper tests keep the same order.
    ReceiptPaperModel model;
    model.setLines(safeDrop(columns));
    QmlHarness harness;
    QVERIFY2(harness.load(kPaper, {{"paperModel", QVariant::fromValue(&model)}}), qPrintable(harness.errors()));
    harness.settle();
    const QString golden = testSourcePath(QStringLiteral(RECEIPT_GOLDEN_DIR "/safe_drop_slip_%1.txt").arg(columns));
    QVERIFY(matchesGolden(golden, paperText(drawnLines(harness), columns)));
    // Scaled to the width it is given.
    QQuickItem* paper = harness.find("paper");
    // The paper is laid out at its own width and then scaled, so its width times its scale must
    // come to the 368 the page gives it, at 32 columns as at 42.
    QCOMPARE(harness.find("receipt-paper")->width() * harness.find("receipt-paper")->scale(), paper->width());
    harness.saveScreen(QStringLiteral("receipt-paper-%1").arg(columns));
  }

  void fullRowsOfEverySizeAreEquallyWide_data() {
    QTest::addColumn<int>("columns");
    QTest::newRow("58 mm") << 32;
    QTest::newRow("80 mm") << 42;
  }
  void fullRowsOfEverySizeAreEquallyWide() {
    QFETCH(int, columns);
    ReceiptPaperModel model;
    // The same digit fills each row, and the count is what columnsFor allows for that size: fewer
    // characters for large, more for small. If those counts and the paper's font sizes disagree, a
    // full row of one size comes out wider or narrower than the others.
    model.setLines({ReceiptLine(QString(columns, u'0')),
                    ReceiptLine(QString(columnsFor(ReceiptSize::large, columns), u'0'), {.size = ReceiptSize::large}),
                    ReceiptLine(QString(columnsFor(ReceiptSize::small, columns), u'0'), {.size = ReceiptSize::small})});
    QmlHarness harness;
    QVERIFY2(harness.load(kPaper, {{"paperModel", QVariant::fromValue(&model)}}), qPrintable(harness.errors()));
    harness.settle();
    const QList<QQuickItem*> rows = harness.findAll("receipt-line");
    QCOMPARE(rows.size(), 3);
    const double normal = inkWidth(rows[0]);
    // Without this, three rows that drew nothing would all measure zero and pass as equally wide.
    QVERIFY(normal > 0);
    // Within a pixel: text items place glyphs on hinted advances.
    QVERIFY2(std::abs(inkWidth(rows[1]) - normal) < 1.0, qPrintable(QString::number(inkWidth(rows[1]))));
    QVERIFY2(std::abs(inkWidth(rows[2]) - normal) < 1.0, qPrintable(QString::number(inkWidth(rows[2]))));
  }

  void barcodesQrCodesAndLogosTakeTheirPlaces() {
    // No bytes are given, so any download fails at once; this is the logo that cannot be loaded,
    // checked at the end of the test.
    TestLogos logos;
    ReceiptPaperModel model(nullptr, &logos.cache);
    const ReceiptLine rule(QString(42, u'-'));
    model.setLines(
        {ReceiptLine::logo("http://127.0.0.1:1/none.png", ReceiptPart::logo),
         ReceiptLine("1 x Milk", {.part = ReceiptPart::items}),
         ReceiptLine::barcode("5012345678900", ReceiptBarcodeType::code128, ReceiptAlign::left, ReceiptPart::items),
         rule, ReceiptLine::qr("https://r.example/r/abc", ReceiptAlign::center, ReceiptPart::qrCode),
         ReceiptLine::barcode("T1-000042-ABCDEF", ReceiptBarcodeType::code39, ReceiptAlign::center,
                              ReceiptPart::receiptBarcode),
         ReceiptLine::barcode("milk é", ReceiptBarcodeType::code39, ReceiptAlign::center)});
    QmlHarness harness;
    QVERIFY2(harness.load(kPaper, {{"paperModel", QVariant::fromValue(&model)}}), qPrintable(harness.errors()));
    harness.settle();
    // Logo, the two item lines together, the rule, the QR code, and each barcode.
    QCOMPARE(harness.findAll("receipt-part").size(), 6);
    const QList<QQuickItem*> barcodes = harness.findAll("receipt-barcode");
    QCOMPARE(barcodes.size(), 3);
    QCOMPARE(barcodes[0]->width(), 165.0);
    // The barcode under an item is lower than the receipt's own barcode below, 18 against 40.
    QCOMPARE(barcodes[0]->height(), 18.0);
    QVERIFY(barcodes[0]->property("encoded").toBool());
    // A Code 39 barcode takes 16 for each character plus 22: "T1-000042-ABCDEF" has 16 characters,
    // so 16 × 16 + 22 = 278.
    QCOMPARE(barcodes[1]->width(), 278.0);
    QCOMPARE(barcodes[1]->height(), 40.0);
    QVERIFY(barcodes[1]->property("encoded").toBool());
    // Code 39 has no lower-case letters: an empty box of the same rule.
    QVERIFY(!barcodes[2]->property("encoded").toBool());
    // "milk é" counts as 6 characters, the space and the accented letter included, so the box is
    // 118 wide. Text that cannot be encoded still takes up the room its barcode would have had.
    QCOMPARE(barcodes[2]->width(), 6 * 16.0 + 22);
    QCOMPARE(harness.find("receipt-qr")->width(), 108.0);
    // A logo that cannot be loaded leaves its band.
    QCOMPARE(harness.find("receipt-logo")->height(), 64.0);
    QVERIFY(!harness.find("receipt-logo-image")->property("shown").toBool());
    harness.saveScreen("receipt-paper-codes");
  }

  void theLogoShowsInBlackAndWhiteAsItPrints_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("savedBefore");
    // The size of the picture in printer dots. On 80 mm paper, 0.6 of 576 is 345 whole dots,
    // padded to 352, which is 44 bytes of 8. The picture is four times as wide as it is high, so
    // 345 gives 86 rows, well under a third of 576.
    QTest::addColumn<QSize>("dots");
    // At most 0.6 of the paper's dots wide and a third of them high, padded
    // to whole bytes as the printer lays it down: 576 dots on 80 mm paper,
    // 384 on 58 mm.
    QTest::newRow("80 mm, saved before") << 42 << true << QSize(352, 86);
    // 0.6 of 384 is 230 whole dots, padded to 232, or 29 bytes; a quarter of 230 gives 57 whole
    // rows.
    QTest::newRow("58 mm, downloaded while shown") << 32 << false << QSize(232, 57);
  }
  void theLogoShowsInBlackAndWhiteAsItPrints() {
    QFETCH(int, columns);
    QFETCH(bool, savedBefore);
    QFETCH(QSize, dots);
    const QString address = "https://cdn.example/logo.png";
    TestLogos logos;
    logos.bytes = twoBandLogo();
    LogoArrival arrive;
    // Set for both rows. In the saved row nothing emits the signal, so a logo that came by
    // download instead of from the folder would never show.
    logos.arrive = &arrive;
    if (savedBefore) QVERIFY(logos.cache.store(address, logos.bytes));
    ReceiptPaperModel model(nullptr, &logos.cache);
    model.setLines({ReceiptLine::logo(address, ReceiptPart::logo), ReceiptLine(QString(columns, u'-'))});
    QmlHarness harness;
    QVERIFY2(harness.load(kPaper, {{"paperModel", QVariant::fromValue(&model)}}), qPrintable(harness.errors()));
    harness.settle();

    if (!savedBefore) {
      // A blank band until the download is in, then the logo.
      QVERIFY(!harness.find("receipt-logo-image")->property("shown").toBool());
      QCOMPARE(harness.find("receipt-logo")->height(), 64.0);
      // The settle above has let the download start and wait on this signal; emitted any earlier,
      // it would be lost and the band would stay blank.
      emit arrive.arrived();
      // The item is looked up afresh on each try and checked for null, so the wait does not hold
      // on to an item that the paper may have replaced.
      QTRY_VERIFY(harness.find("receipt-logo-image") && harness.find("receipt-logo-image")->property("shown").toBool());
      harness.settle();
    }
    // A logo saved before is shown without any download, and one fetched while shown is asked for
    // just once.
    QCOMPARE(logos.downloads, savedBefore ? 0 : 1);
    QQuickItem* logo = harness.find("receipt-logo-image");
    // The height on screen is the same for both papers, 56 inside the band of 64, whatever the
    // number of dots in the picture itself.
    QCOMPARE(logo->height(), 56.0);
    // Brought to one plain format so that the pixels compare as red, green and blue; the masks
    // below drop the alpha byte.
    const QImage shown = logo->property("image").value<QImage>().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), dots);
    // Two colours only: the red band prints, the pale band and the padding do not.
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) colours.insert(shown.pixel(x, y) & 0xFFFFFF);
    }
    // Exactly two also rules out greys, which smoothing would leave where the red and yellow bands
    // meet.
    QCOMPARE(colours.size(), 2);
    QCOMPARE(shown.pixel(10, 5) & 0xFFFFFF, qRgb(10, 10, 10) & 0xFFFFFF);
    QCOMPARE(shown.pixel(10, shown.height() - 5) & 0xFFFFFF, 0xFFFFFFu);
    // Row 5 lies in the red band, so white in the last column can only be padding: 7 spare columns
    // on 80 mm paper and 2 on 58 mm, all at the right.
    QCOMPARE(shown.pixel(shown.width() - 1, 5) & 0xFFFFFF, 0xFFFFFFu);
    harness.saveScreen(QStringLiteral("receipt-paper-logo-%1").arg(columns));
  }

  // `kind` picks the slip that the test opens and the rest is what its dialog must show. An empty
  // `can` means that the can line must be hidden, not merely blank.
  void theSlipDialogOffersTheSlip_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("can");
    QTest::addColumn<QString>("printLabel");
    QTest::addColumn<bool>("closesAfterPrint");
    QTest::newRow("safe drop with a can") << "safe-drop"
                                          << "Safe drop"
                                          << "£250.00"
                                          << "0042"
                                          << "Print receipt" << true;
    QTest::newRow("safe drop without a can") << "safe-drop-no-can"
                                             << "Safe drop"
                                             << "£80.00"
                                             << ""
                                             << "Print receipt" << true;
    // The note given for this slip does name a can, "Can number 7", yet no can is expected: on a
    // paid out it is not picked out of the note as it is on a safe drop.
    QTest::newRow("paid out") << "paid-out"
                              << "Paid out"
                              << "£9.99"
                              << ""
                              << "Print receipt" << true;
    QTest::newRow("refund") << "refund"
                            << "Refund R1-00007"
                            << "£12.50"
                            << ""
                            << "Print receipt" << true;
    // The figure here is a plain count rather than money, and this is the one dialog that stays
    // open after printing.
    QTest::newRow("wastage") << "wastage"
                             << "Wastage recorded"
                             << "3"
                             << ""
                             << "Print wastage slip" << false;
  }
  void theSlipDialogOffersTheSlip() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, amount);
    QFETCH(QString, can);
    QFETCH(QString, printLabel);
    QFETCH(bool, closesAfterPrint);
    SlipTill till;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    QQuickItem* screen = harness.find("screen");

    // The id the slip is printed under. The test asks the sales repository for the prints counted
    // against this same id, so each branch must set it to what it hands over.
    QString key;
    // The dialog's task, which starts running as soon as it is called and ends when the dialog
    // closes. It is kept here so that the test can press buttons while it is under way and await
    // it afterwards.
    std::optional<QCoro::Task<>> flow;
    if (kind == "safe-drop") {
      key = "A1234T1D7KQ2MX";
      flow.emplace(showCashSlip(screen, till.printing, 25000, std::nullopt, key, QString("Can number 0042 · Banked"),
                                "staff-1", labelOf(CashMovementType::safeDrop)));
    } else if (kind == "safe-drop-no-can") {
      key = "A1234T1D7KQ2MY";
      flow.emplace(showCashSlip(screen, till.printing, 8000, std::nullopt, key, QString("Banked"), "staff-1",
                                labelOf(CashMovementType::safeDrop)));
    } else if (kind == "paid-out") {
      key = "A1234T1P7KQ2MZ";
      flow.emplace(printCashSlip(screen, till.printing, 999, QString("staff-2"), key, QString("Can number 7 · Window"),
                                 "staff-1", labelOf(CashMovementType::paidOut)));
    } else if (kind == "refund") {
      ReturnRecord refund;
      refund.id = key = "refund-7";
      refund.returnNumber = "R1-00007";
      refund.totalPence = 1250;
      refund.subtotalPence = 1250;
      // The refund and wastage records need a time, but none of the checks below reads it, so the
      // till's present time will do.
      refund.occurredAt = tillNow();
      flow.emplace(showRefundSlip(screen, till.printing, refund, QString("1-00001")));
    } else {
      WastageSlipRecord record;
      // One assignment sets both, so the record's id and the id looked up later cannot drift
      // apart.
      record.id = key = "wastage-3";
      record.number = 3;
      record.slipNumber = "A1234T1W3RT9QZ";
      record.at = tillNow();
      record.lines = {WastageSlipLine{.milli = 2000,
                                      .name = "Semi-skimmed milk 2 pints",
                                      .reason = "Out of date",
                                      .costPence = std::nullopt,
                                      .sellingPence = std::nullopt}};
      flow.emplace(showWastageSlip(screen, till.printing, std::nullopt, 3, record, false, "staff-1"));
    }
    harness.settle();

    QCOMPARE(textOf(harness, "dialog-title"), title);
    QCOMPARE(textOf(harness, "slip-amount"), amount);
    QCOMPARE(shown(harness, "slip-can"), !can.isEmpty());
    if (!can.isEmpty()) QCOMPARE(textOf(harness, "slip-can"), can);
    QCOMPARE(labelOfButton(harness, "print-receipt"), printLabel);
    QCOMPARE(labelOfButton(harness, "close-receipt"), "Close");
    harness.saveScreen("slip-dialog-" + kind);

    // A tap outside leaves it open.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(8, 8));
    harness.settle();
    QVERIFY(shown(harness, "print-receipt"));

    harness.click("print-receipt");
    // The click only starts the printing, which goes on in tasks of its own, so the job is waited
    // for rather than checked at once.
    QTRY_COMPARE(till.printed.size(), 1);
    // The count kept in the sales repository is a separate step from the paper, so it has its own
    // wait, and the repository is asked again on each try.
    QTRY_COMPARE(awaitTask(till.sales->receiptPrints(key)), 1);
    if (closesAfterPrint) {
      // Nothing has pressed close, so the task can end only because the dialog closed itself after
      // printing.
      awaitTask(*flow);
      harness.settle();
      QVERIFY(!shown(harness, "print-receipt"));
      return;
    }
    QTRY_COMPARE(labelOfButton(harness, "print-receipt"), "Printed");
    harness.saveScreen("slip-dialog-" + kind + "-printed");
    harness.click("print-receipt");  // disabled now: prints nothing more
    harness.settle();
    QCOMPARE(till.printed.size(), 1);
    harness.click("close-receipt");
    // Awaited so that the flow has ended before the till and the harness it uses are destroyed.
    awaitTask(*flow);
  }

  void slipsAreNotOfferedUnderNeverOrList_data() {
    QTest::addColumn<ReceiptPrint>("setting");
    QTest::newRow("never") << ReceiptPrint::never;
    QTest::newRow("list") << ReceiptPrint::list;
  }
  void slipsAreNotOfferedUnderNeverOrList() {
    QFETCH(ReceiptPrint, setting);
    SlipTill till;
    // Replaces the ask that SlipTill set, before any slip is offered.
    till.store->receiptPrint = setting;
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    // Awaited straight away with nobody to press a button: the task has to finish by itself, which
    // it would not do if a dialog had opened.
    awaitTask(showCashSlip(harness.find("screen"), till.printing, 1000, std::nullopt, QString("A1"), std::nullopt,
                           "staff-1", "Paid in"));
    harness.settle();
    QVERIFY(!harness.find("slip-dialog"));
    // Not being offered must not mean being printed unasked: no job may have reached the printer
    // either.
    QCOMPARE(till.printed.size(), 0);
  }
};

// LogoArrival and the test class are declared with Q_OBJECT in a .cpp file, so the moc output has
// to be included here, after both.
QTEST_MAIN(TestReceiptPrintingUi)
#include "tst_receipt_printing_ui.moc"
