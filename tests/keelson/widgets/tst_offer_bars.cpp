// Offer tags and bars under the basket lines, and the QR code view.
#include <QPainter>
#include <QQuickItem>
#include <QTest>

// Must come before the ZXing header, which then returns its texts as UTF-8 std::string. The
// fromStdString calls at the end of the drawing test depend on that.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include "keelson/widgets/offer_kind.h"
#include "keelson/widgets/qr_code_symbol.h"
#include "support/qml_harness.h"

namespace {
// The bars share the names of their inner lines, so a test must look for a line inside a given
// bar. The QR view starts without a text and gets one from the test. The tags are there for the
// saved picture, one of them on a dark ground.
const QByteArray kScene = R"(
import QtQuick
import Vantrel
Rectangle { width: 720; height: 560; color: PosColor.surface
  Column { x: 24; y: 24; width: 520; spacing: 12
    Row { spacing: 8
      OfferTag { size: 12 }
      OfferTag { size: 12; kind: OfferKinds.typePrice("vip", false) }
      OfferTag { size: 12; kind: OfferKinds.typePrice("student", true) }
      Rectangle { width: 80; height: 24; color: PosColor.ink; OfferTag { x: 6; y: 2; size: 12; onDark: true } }
    }
    OfferBar { objectName: "step-bar"; width: parent.width; deal: "Meal deal"; detail: "Main, snack and drink for £3.50"
               step: "Add a drink to complete it"; done: "Offer added" }
    OfferBar { objectName: "done-bar"; width: parent.width; size: 18; deal: "Meal deal"; detail: "£3.50"; done: "Offer added" }
    OfferBar { objectName: "long-bar"; width: parent.width
               deal: "Any three of the summer barbecue range including burgers sausages and rolls"; detail: "3 for £10" }
    LimitBar { width: parent.width; productName: "Aspirin"; limit: 1 }
    QrCodeView { objectName: "qr"; size: 108 }
  }
})";
}  // namespace

class TestOfferBars : public QObject {
  Q_OBJECT
 private slots:
  // Loyalty wins over the customer type's own colours: a vip price turns from purple to the yellow
  // pair and its label gains the "PRK · " prefix. A type without wording of its own, such as
  // student, reads "MEMBER PRICE". The colours are ARGB, so the leading FF is full opacity.
  void offerKindsForCustomerTypes_data() {
    QTest::addColumn<OfferKind>("kind");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QRgb>("background");
    QTest::addColumn<QRgb>("text");
    QTest::newRow("promotion") << OfferKind::promotion() << "PROMO" << QRgb(0xFFC8102E) << QRgb(0xFFFFFFFF);
    QTest::newRow("limit") << OfferKind::purchaseLimit() << "LIMIT" << QRgb(0xFFB42318) << QRgb(0xFFFFFFFF);
    QTest::newRow("vip price") << OfferKind::typePrice("vip", false) << "VIP PRICE" << QRgb(0xFF5B2C83)
                               << QRgb(0xFFFFFFFF);
    QTest::newRow("colleague promo") << OfferKind::typePromo("colleague", false) << "COLLEAGUE PROMO"
                                     << QRgb(0xFFC8102E) << QRgb(0xFFFFFFFF);
    QTest::newRow("other type with loyalty")
        << OfferKind::typePrice("student", true) << QStringLiteral("PRK · MEMBER PRICE") << QRgb(0xFFFDD734)
        << QRgb(0xFF5F5000);
    QTest::newRow("vip promo with loyalty") << OfferKind::typePromo("vip", true) << QStringLiteral("PRK · VIP PROMO")
                                            << QRgb(0xFFFDD734) << QRgb(0xFF5F5000);
  }
  void offerKindsForCustomerTypes() {
    QFETCH(OfferKind, kind);
    QFETCH(QString, label);
    QFETCH(QRgb, background);
    QFETCH(QRgb, text);
    // The fields are compared one by one, because the type's own equality leaves the text colour
    // out and would let a wrong one pass.
    QCOMPARE(kind.label, label);
    QCOMPARE(kind.background.rgba(), background);
    QCOMPARE(kind.text.rgba(), text);
  }

  // A different text colour keeps two kinds equal, while a different background makes them differ.
  // Code that relies on equality to notice changes will therefore miss a change of text colour
  // alone.
  void offerKindsCompareByLabelAndBackground() {
    OfferKind other = OfferKind::promotion();
    other.text = Qt::black;
    QVERIFY(other == OfferKind::promotion());
    other.background = Qt::black;
    QVERIFY(!(other == OfferKind::promotion()));
  }

  // The rows sit on the edges of what level M holds in byte mode: 62 bytes still fit version 4,
  // and one more moves to version 5. Version 40, the largest, ends at 2331 bytes, so 2400 gives
  // version 0 and no modules.
  void qrCodeTakesTheSmallestVersionAtLevelM_data() {
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("version");
    QTest::newRow("62 bytes fit version 4") << 62 << 4;
    QTest::newRow("63 bytes need version 5") << 63 << 5;
    QTest::newRow("14 bytes fit version 1") << 14 << 1;
    QTest::newRow("over the largest version draws nothing") << 2400 << 0;
  }
  void qrCodeTakesTheSmallestVersionAtLevelM() {
    QFETCH(int, bytes);
    QFETCH(int, version);
    // A receipt link: lower-case letters keep the encoder in byte mode.
    const QString link = QStringLiteral("https://r.vantrel.co.uk/").leftJustified(bytes, QLatin1Char('a'), true);
    // The base link has 24 characters, so it is padded with "a" for the longer rows and cut for
    // the 14 byte one. This check makes sure the row really tests the byte count it names.
    QCOMPARE(link.toUtf8().size(), bytes);
    const QrModules modules = encodeQrCode(link);
    QCOMPARE(modules.version(), version);
    // A side grows by four modules per version, so version 4 has 17 + 16 = 33. The empty code is a
    // separate case, as the formula would give 17 for version 0.
    QCOMPARE(modules.side, version ? 17 + 4 * version : 0);
  }

  void barsAndQrCodeDraw() {
    QmlHarness harness;
    QVERIFY2(harness.load(kScene, {}, QSize(720, 560)), qPrintable(harness.errors()));
    QQuickItem* qr = harness.find(QStringLiteral("qr"));
    qr->setProperty("text", QStringLiteral("https://r.vantrel.co.uk/s/1F3A9C"));
    harness.saveScreen(QStringLiteral("offer-bars-and-qr"));

    // Finds the line with this name that lies inside the given bar, or null if there is none. A
    // plain search by name could return the line of another bar.
    const auto lineOf = [&harness](const QString& bar, const QString& line) -> QQuickItem* {
      for (QQuickItem* item : harness.findAll(line)) {
        if (harness.find(bar)->isAncestorOf(item)) return item;
      }
      return nullptr;
    };
    // Both a next step and a done text: only the step shows.
    QVERIFY(lineOf("step-bar", "offer-bar-step")->isVisible());
    // The unused line stays in the tree and is merely hidden, so the lookup still finds it and
    // visibility is what has to be tested.
    QVERIFY(!lineOf("step-bar", "offer-bar-done")->isVisible());
    QVERIFY(lineOf("done-bar", "offer-bar-done")->isVisible());
    QVERIFY(!lineOf("done-bar", "offer-bar-step")->isVisible());
    // A long deal keeps one line, cut with an ellipsis.
    QQuickItem* longDeal = lineOf("long-bar", "offer-bar-deal");
    // Both checks are needed: a text that wraps has more than one line, and a text that simply
    // fits is not truncated.
    QVERIFY(longDeal->property("truncated").toBool());
    QCOMPARE(longDeal->property("lineCount").toInt(), 1);
    QCOMPARE(harness.find(QStringLiteral("limit-bar-text"))->property("text").toString(),
             QStringLiteral("Aspirin: limited to 1 per transaction"));
    QCOMPARE(qr->width(), 108.0);
    QCOMPARE(qr->property("version").toInt(), 3);  // 32 bytes
    // Follows from version 3: 17 + 4 * 3 = 29.
    QCOMPARE(qr->property("modulesPerSide").toInt(), 29);
    // A scanner reads the drawn code back: the view on a wider white margin.
    const QRect box = qr->mapRectToScene(QRectF(0, 0, qr->width(), qr->height())).toRect();
    // Adds 40 px of white on each side, so a 108 px code becomes a 188 px picture. One grey byte
    // per pixel is the layout that ImageFormat::Lum describes below.
    QImage scan(box.size() + QSize(80, 80), QImage::Format_Grayscale8);
    scan.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so drawing is finished before the
    // pixels are read. Cutting the grab with scene coordinates works as long as one scene unit is
    // one pixel.
    QPainter(&scan).drawImage(40, 40, harness.window()->grabWindow().copy(box));
    // The reader gets a view on the image's own memory, so the image has to outlive the call. The
    // bytes per line are passed because QImage may pad its rows.
    const ZXing::Result read = ZXing::ReadBarcode(
        {scan.constBits(), scan.width(), scan.height(), ZXing::ImageFormat::Lum, int(scan.bytesPerLine())});
    QVERIFY(read.isValid());
    QCOMPARE(QString::fromStdString(read.text()), QStringLiteral("https://r.vantrel.co.uk/s/1F3A9C"));
    // The level matters beyond readability, because the version limits tested above hold for M
    // alone.
    QCOMPARE(QString::fromStdString(read.ecLevel()), QStringLiteral("M"));
  }
};

QTEST_MAIN(TestOfferBars)
#include "tst_offer_bars.moc"
