// Wrapped text keeps the line height of its style: each line is the style's
// multiple of the font size, not of the face's own (taller) line spacing.
#include <QQuickItem>
#include <QTest>

#include "keelson/theme/pos_text.h"
#include "support/qml_harness.h"

namespace {
const QString kLong = QStringLiteral("The card reader lost its connection while the sale was being paid, so try again");

const QByteArray kTexts = R"(
import QtQuick
import Vantrel
Rectangle { id: root; width: 1440; height: 900; color: PosColor.canvas
  property string words
  PosToast { objectName: "toast"; message: root.words; kind: "error"; shown: true }
  Column { x: 24; y: 120; spacing: 16
    PosNote { objectName: "note"; width: 320; text: root.words }
    PosNote { objectName: "failure-note"; width: 320; failure: true; text: root.words }
    PosReasonChip { objectName: "chip"; width: 240; fontSize: 19; label: "Customer changed their mind" }
    SupportUnderReview { objectName: "support"; width: 420 }
  }
  AuthShell { objectName: "shell"; x: 480; y: 120; width: 900; height: 620
    title: "Welcome back"; titleSecond: "to the till"; lead: root.words; cardHeight: 540
    points: ["One sign-in, straight to selling"]
    form: Component { Item { implicitWidth: 300; implicitHeight: 100 } } }
})";

// The visible Text under `item` that shows `text`, or else the first visible
// Text that wraps onto more than one line.
QQuickItem* wrappedText(QQuickItem* item, const QString& text) {
  QList<QQuickItem*> pending{item};
  QQuickItem* wrapped = nullptr;
  while (!pending.isEmpty()) {
    QQuickItem* next = pending.takeFirst();
    if (!next->isVisible()) continue;
    if (next->inherits("QQuickText")) {
      if (next->property("text").toString() == text) return next;
      if (!wrapped && next->property("lineCount").toInt() > 1) wrapped = next;
    }
    pending += next->childItems();
  }
  return wrapped;
}
}  // namespace

class TestTextLines : public QObject {
  Q_OBJECT
 private slots:
  void linePixelsAreAMultipleOfTheSize_data() {
    QTest::addColumn<PosTextStyle>("style");
    QTest::addColumn<double>("line");
    QTest::newRow("body, whole pixels") << PosText::body() << 21.75;
    QTest::newRow("muted, fractional size") << PosText::muted() << 18.9;
    QTest::newRow("h1 at 26") << PosText::h1().withSize(26).withLineHeight(1.25) << 32.5;
  }
  void linePixelsAreAMultipleOfTheSize() {
    QFETCH(PosTextStyle, style);
    QFETCH(double, line);
    QCOMPARE(PosText::linePixels(style.font(), style.lineHeightOrOne()), line);
  }

  void wrappedTextKeepsItsStylesLineHeight_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<double>("line");
    QTest::newRow("toast: failure style") << "toast" << 15 * 1.45;
    QTest::newRow("note: body style") << "note" << 15 * 1.45;
    QTest::newRow("failure note") << "failure-note" << 15 * 1.45;
    QTest::newRow("reason chip: 1.15") << "chip" << 19 * 1.15;
    QTest::newRow("support heading: 26 at 1.25") << "support" << 26 * 1.25;
    QTest::newRow("brand panel's lead: 1.5") << "shell" << 15 * 1.5;
  }
  void wrappedTextKeepsItsStylesLineHeight() {
    QFETCH(QString, item);
    QFETCH(double, line);
    QmlHarness harness;
    QVERIFY2(harness.load(kTexts, {{"words", kLong}}), qPrintable(harness.errors()));
    QQuickItem* text = wrappedText(harness.find(item), kLong);
    QVERIFY(text);
    const int lines = text->property("lineCount").toInt();
    QVERIFY2(lines > 1, "the text should wrap");
    // A pixel of slack: a text that may be cut with an ellipsis lays its last
    // line out a little taller. The face's own spacing is 5 pixels a line more.
    QCOMPARE_LE(std::abs(text->property("contentHeight").toDouble() / lines - line), 1.0);
    QCOMPARE_LE(std::abs(text->implicitHeight() / lines - line), 1.0);
    if (item == QLatin1String("toast")) harness.saveScreen(QStringLiteral("text-lines"));
  }
};

QTEST_MAIN(TestTextLines)
#include "tst_text_lines.moc"
