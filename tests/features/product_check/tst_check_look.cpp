// The check dialogs' own scale and placing: a 916 × 632 dialog drawn at most
// at full size on the window it really has, its canvas filling that window,
// the keyboard's height turned into design pixels, and the product form kept
// above the keyboard; and the names the price check's enumerations give
// themselves in reports.
#include <QTest>

#include "features/product_check/domain/check_results.h"
#include "features/product_check/domain/check_source.h"
#include "features/product_check/domain/online_details.h"
#include "features/product_check/presentation/look/design_fit.h"
#include "features/product_check/presentation/look/pc_look.h"
#include "features/product_check/presentation/price_check/price_check_dialog.h"
#include "features/product_check/presentation/product_check_dialog.h"

class TestCheckLook : public QObject {
  Q_OBJECT

 private slots:
  void designFit_data() {
    QTest::addColumn<QSizeF>("handedDown");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<double>("keyboard");
    QTest::addColumn<double>("dialogScale");
    QTest::addColumn<double>("extraScale");
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<double>("designKeyboard");

    const QSizeF stage(1440, 900);
    // A dialog in the window's own space.
    QTest::newRow("1440 × 900") << stage << stage << 0.0 << 1.0 << 1.0 << stage << 0.0;
    QTest::newRow("1024 × 768") << QSizeF(1024, 768) << QSizeF(1024, 768) << 0.0 << 1.0 << 1.0 << QSizeF(1024, 768)
                                << 0.0;
    QTest::newRow("800 × 600, width decides") << QSizeF(800, 600) << QSizeF(800, 600) << 0.0 << 800.0 / 916
                                              << 800.0 / 916 << QSizeF(916, 600 * 916.0 / 800) << 0.0;
    QTest::newRow("1000 × 500, height decides") << QSizeF(1000, 500) << QSizeF(1000, 500) << 0.0 << 500.0 / 632
                                                << 500.0 / 632 << QSizeF(1000 * 632.0 / 500, 632) << 0.0;
    QTest::newRow("keyboard up at full size") << stage << stage << 320.0 << 1.0 << 1.0 << stage << 320.0;
    QTest::newRow("keyboard up, scaled") << QSizeF(800, 600) << QSizeF(800, 600) << 300.0 << 800.0 / 916 << 800.0 / 916
                                         << QSizeF(916, 600 * 916.0 / 800) << 300 * 916.0 / 800;
    // Inside the till's stage, already scaled to fit the window: the dialog
    // undoes that scale and is drawn at full size on 1024 × 640 window pixels.
    QTest::newRow("in the stage, 1024 wide")
        << stage << QSizeF(1024, 768) << 0.0 << 1.0 << 1440.0 / 1024 << QSizeF(1024, 640) << 0.0;
    // The stage at 800 wide shows 800 × 500: the height decides.
    QTest::newRow("in the stage, 800 wide")
        << stage << QSizeF(800, 600) << 250.0 << 500.0 / 632 << (500.0 / 632) / (800.0 / 1440)
        << QSizeF(1440 * 632.0 / 900, 632) << 250 * 632.0 / 500;
  }

  void designFit() {
    QFETCH(QSizeF, handedDown);
    QFETCH(QSizeF, window);
    QFETCH(double, keyboard);
    QFETCH(double, dialogScale);
    QFETCH(double, extraScale);
    QFETCH(QSizeF, canvas);
    QFETCH(double, designKeyboard);

    const DesignFit fit = ::designFit(handedDown, window, QSizeF(916, 632), keyboard);
    QCOMPARE(fit.dialogScale, dialogScale);
    QCOMPARE(fit.extraScale, extraScale);
    QCOMPARE(fit.canvasWidth, canvas.width());
    QCOMPARE(fit.canvasHeight, canvas.height());
    QCOMPARE(fit.keyboardHeight, designKeyboard);
    // The canvas drawn at the extra scale is exactly the space handed down.
    QCOMPARE(fit.canvasWidth * fit.extraScale, handedDown.width());
    QVERIFY(fit.canvasWidth >= 916 - 1e-9 && fit.canvasHeight >= 632 - 1e-9);
  }

  void formPlace_data() {
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<double>("keyboard");
    QTest::addColumn<double>("formHeight");
    QTest::addColumn<QRectF>("place");

    QTest::newRow("1440 × 900, short form") << QSizeF(1440, 900) << 0.0 << 500.0 << QRectF(240, 40, 960, 500);
    QTest::newRow("1024 × 768, short form") << QSizeF(1024, 768) << 0.0 << 500.0 << QRectF(32, 40, 960, 500);
    // 40 below the top would run 8 into the bottom margin: it moves up.
    QTest::newRow("tall form moves up") << QSizeF(1440, 900) << 0.0 << 870.0 << QRectF(240, 22, 960, 870);
    QTest::newRow("taller than the canvas scrolls") << QSizeF(1440, 900) << 0.0 << 2000.0 << QRectF(240, 8, 960, 884);
    QTest::newRow("keyboard up, short form") << QSizeF(1440, 900) << 320.0 << 400.0 << QRectF(240, 8, 960, 400);
    QTest::newRow("keyboard up, tall form scrolls above it")
        << QSizeF(1440, 900) << 320.0 << 700.0 << QRectF(240, 8, 960, 564);
    // An 800 × 600 window's canvas is 916 wide: the form is not cut at the sides.
    QTest::newRow("canvas narrower than the form") << QSizeF(916, 687) << 0.0 << 500.0 << QRectF(0, 40, 916, 500);
    QTest::newRow("keyboard takes everything") << QSizeF(1024, 768) << 768.0 << 400.0 << QRectF(32, 8, 960, 0);
  }

  void formPlace() {
    QFETCH(QSizeF, canvas);
    QFETCH(double, keyboard);
    QFETCH(double, formHeight);
    QFETCH(QRectF, place);

    const FormPlace placed = ::formPlace(canvas, keyboard, formHeight);
    QCOMPARE(QRectF(placed.x, placed.y, placed.width, placed.height), place);
    if (placed.height > 0) QVERIFY(placed.y + placed.height <= canvas.height() - keyboard - 8);
  }

  void classicPaletteUnderEveryOrvikLook() {
    const PcPalette plain = pcPalette(std::nullopt);
    QCOMPARE(plain.text, QColor(0x0A, 0x0A, 0x0A));
    QVERIFY(!plain.classic);
    for (const OrvikStyle style : {OrvikStyle{}, OrvikStyle{true, false}, OrvikStyle{false, true}}) {
      const PcPalette classic = pcPalette(style);
      QVERIFY(classic.classic);
      QCOMPARE(classic.title, QColor(0x1B, 0x2A, 0x4E));
    }
    const PosTextStyle words = pcText(plain, 20, 700, std::nullopt, 26.0);
    QCOMPARE(words.color, std::optional<QColor>(plain.text));
    QCOMPARE(words.height, std::optional<double>(1.3));
    QVERIFY(words.tabularFigures);
  }

  void enumerationsNameTheirType_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("expected");
    QTest::newRow("online") << diagnosticName(CheckSource::online) << QStringLiteral("CheckSource.online");
    QTest::newRow("community") << diagnosticName(CheckSource::community) << QStringLiteral("CheckSource.community");
    QTest::newRow("both") << diagnosticName(CheckSource::both) << QStringLiteral("CheckSource.both");
    QTest::newRow("price row") << diagnosticName(BothRow::price) << QStringLiteral("BothRow.price");
    QTest::newRow("ID check row") << diagnosticName(BothRow::idCheck) << QStringLiteral("BothRow.idCheck");
    QTest::newRow("online detail") << diagnosticName(OnlineDetail::idCheck) << QStringLiteral("OnlineDetail.idCheck");
    QTest::newRow("online question") << diagnosticName(PriceCheckDialogController::Asked::failed)
                                     << QStringLiteral("_Asked.failed");
    QTest::newRow("nothing found") << diagnosticName(Missed::noAnswer) << QStringLiteral("_Missed.noAnswer");
  }

  void enumerationsNameTheirType() {
    QFETCH(QString, written);
    QFETCH(QString, expected);
    QCOMPARE(written, expected);
  }
};

QTEST_GUILESS_MAIN(TestCheckLook)
#include "tst_check_look.moc"
