// The check dialogs' pieces drawn offscreen: the footer keys in every tone
// and till look, the name and barcode boxes with the barcode mark, and a
// dialog laid out on its design size inside a small window with the product
// form above the keyboard. Each case saves a picture for review.
#include <QQuickItem>
#include <QTest>

#include "keelson/widgets/keyboard_inset.h"
#include "keelson/widgets/touch/touch_input_controller.h"
#include "support/qml_harness.h"

namespace {

// Goes in front of both keysScreen and the literal sources further down. It ends in a newline
// because the root element follows directly, and QML wants its imports before that element.
const QByteArray kImports = "import QtQuick\nimport Vantrel\nimport Vantrel.ProductCheck\n";

// One row of keys, one per tone, in the look of `style`.
QByteArray keyRow(const QByteArray& name, const QByteArray& style) {
  // Both arguments are pasted in as QML source. `style` stands unquoted, so it must be an
  // expression such as `Orvik.plain` or `undefined`, while `name` lands inside single quotes and
  // must not contain one. The actions write to `root.taps`, so the enclosing document has to give
  // its root that id and that property. The last key, `-idle`, has no action on purpose.
  return "OrvikScope { width: 1200; height: 80; style: " + style +
         "\n"
         "  Row { spacing: 12\n"
         "    PcKey { objectName: '" +
         name +
         "-close'; width: 160; height: 72; tone: 'close'; label: 'Close'; "
         "icon: 'close'; action: () => root.taps.push('" +
         name +
         "-close') }\n"
         "    PcKey { objectName: '" +
         name +
         "-check'; width: 260; height: 72; tone: 'check'; "
         "label: 'Check online'; icon: 'public'; action: () => root.taps.push('" +
         name +
         "-check') }\n"
         "    PcKey { objectName: '" +
         name +
         "-confirm'; width: 200; height: 72; tone: 'confirm'; "
         "label: 'Add to sale'; icon: 'check'; action: () => root.taps.push('" +
         name +
         "-confirm') }\n"
         "    PcKey { objectName: '" +
         name +
         "-number'; width: 96; height: 72; tone: 'number'; label: '7'; "
         "action: () => root.taps.push('" +
         name +
         "-number') }\n"
         "    PcKey { objectName: '" +
         name +
         "-clear'; width: 140; height: 72; tone: 'clear'; label: 'Clear'; "
         "icon: 'backspace'; action: () => root.taps.push('" +
         name +
         "-clear') }\n"
         "    PcKey { objectName: '" +
         name +
         "-idle'; width: 200; height: 72; tone: 'confirm'; "
         "label: 'Save' } } }\n";
}

// The braces balance across functions: keyRow closes its own Row and OrvikScope, and the four
// closing braces at the end here shut ProductFields, its Row, the Column and the root Rectangle.
// Adding an element means keeping that count right, or the load fails.
QByteArray keysScreen() {
  return kImports +
         "Rectangle { id: root; width: 1440; height: 900; color: 'white'; property var taps: []\n"
         "  property var submitted: []\n"
         "  Column { x: 24; y: 24; spacing: 24\n" +
         keyRow("standard", "undefined") + keyRow("plain", "Orvik.plain") + keyRow("classic", "Orvik.classic") +
         keyRow("modern", "Orvik.modern") +
         "    Row { spacing: 16\n"
         "      BarcodeMark { objectName: 'barcode-mark'; anchors.bottom: parent.bottom }\n"
         "      ProductFields { id: fields; objectName: 'product-fields'; width: 860\n"
         "        name: 'Oat milk 1L'; barcode: '5012345678900'\n"
         "        barcodeAction: text => root.submitted.push(text) } } } }\n";
}

// QML `var` arrays reach C++ as a variant that converts to a list. A missing property or a value
// that is no list gives an empty list, so the comparisons in the cases fail on the size and do not
// crash.
QStringList strings(const QVariant& list) {
  QStringList out;
  for (const QVariant& value : list.toList()) out << value.toString();
  return out;
}

// `truncated` is set by a QML Text whose words do not fit. A null item answers false.
bool elided(QQuickItem* text) { return text && text->property("truncated").toBool(); }

}  // namespace

// Every case builds its own harness and scene, then goes through the same steps: load, settle,
// find by objectName, act, compare. Settling comes before the first geometry check or click, so
// that these meet a finished layout. The keyboard inset is the one thing here that lives outside a
// scene.
class TestCheckLookUi : public QObject {
  Q_OBJECT

 private slots:
  // Clicks the keys look by look and reads the order back from `taps`, so one list proves that the
  // keys work and that the idle ones do nothing.
  void keysInEachToneAndLook() {
    QmlHarness harness;
    QVERIFY2(harness.load(keysScreen()), qPrintable(harness.errors()));
    harness.settle();

    for (const char* look : {"standard", "plain", "classic", "modern"}) {
      for (const char* tone : {"close", "check", "confirm", "number", "clear"}) {
        // Must give the names keyRow builds, for example `plain` and `check` make `plain-check`.
        const QString name = QStringLiteral("%1-%2").arg(QLatin1String(look), QLatin1String(tone));
        QQuickItem* key = harness.find(name);
        QVERIFY2(key, qPrintable(name));
        QVERIFY2(!elided(harness.find(name + QStringLiteral("-label"))), qPrintable(name));
        harness.click(key);
      }
      // The idle key looks like a confirm key but was given no action. Its click has to be
      // harmless, which the count and the search for "idle" below confirm.
      harness.click(QStringLiteral("%1-idle").arg(QLatin1String(look)));
    }
    const QStringList taps = strings(harness.root()->property("taps"));
    // Four looks times five toned keys. An idle key that reported a tap, or a click that ran
    // twice, would push the count past 20.
    QCOMPARE(taps.size(), 20);
    QCOMPARE(taps.first(), QStringLiteral("standard-close"));
    QCOMPARE(taps.last(), QStringLiteral("modern-clear"));
    QVERIFY(!taps.join(u' ').contains(QStringLiteral("idle")));

    QQuickItem* mark = harness.find(QStringLiteral("barcode-mark"));
    QCOMPARE(QSizeF(mark->width(), mark->height()), QSizeF(52, 52));
    harness.saveScreen(QStringLiteral("product-check-keys"));
  }

  // Follows a scanner's use of the box: focus, digits, Return, ready for the next code. The code
  // stays in the box after submitting, so it has to be selected again or the next scan would be
  // added to it.
  void submittingTheBarcodeLeavesItSelectedForTheNextScan() {
    QmlHarness harness;
    QVERIFY2(harness.load(keysScreen()), qPrintable(harness.errors()));
    harness.settle();

    QQuickItem* barcode = harness.find(QStringLiteral("product-check-barcode"));
    QQuickItem* name = harness.find(QStringLiteral("product-check-name"));
    QVERIFY(barcode && name);
    QCOMPARE(name->property("maximumLength").toInt(), 100);

    // Taking the focus selects the whole code, so a scan replaces it.
    harness.click(barcode);
    // Focus may arrive a few events after the click, so this waits for it. The selection is read
    // afterwards because it depends on the focus.
    QTRY_VERIFY(barcode->hasActiveFocus());
    QCOMPARE(barcode->property("selectedText").toString(), QStringLiteral("5012345678900"));

    // These digits must replace the selected 5012345678900. Had the selection been lost, the
    // submitted text would hold both codes, 26 digits and not 13.
    harness.type(QStringLiteral("5000000000017"));
    harness.key(Qt::Key_Return);
    // Comparing the whole list also shows that typing alone submits nothing and that Return
    // submits once.
    QCOMPARE(strings(harness.root()->property("submitted")), QStringList{QStringLiteral("5000000000017")});
    QCOMPARE(barcode->property("selectedText").toString(), QStringLiteral("5000000000017"));
    harness.saveScreen(QStringLiteral("product-check-fields-submitted"));
  }

  // Same outcome as with a hardware keyboard, but the text goes in through the touch controller
  // and not through key events. The host is the scene's root here, so the action pushes to
  // `host.submitted`.
  void theOnScreenPadSubmitsTheBarcodeTheSameWay() {
    const QByteArray qml = kImports +
                           "TouchInputHost { id: host; width: 1440; height: 900; inputMode: 'touch'\n"
                           "  property var submitted: []\n"
                           "  ProductFields { x: 24; y: 24; width: 860; barcode: '5012345678900'\n"
                           "    barcodeAction: text => host.submitted.push(text) } }\n";
    QmlHarness harness;
    QVERIFY2(harness.load(qml), qPrintable(harness.errors()));
    harness.settle();
    // The cast gives null when the property is missing or holds another type, hence the check
    // before the pointer is used.
    auto* keyboard = qvariant_cast<TouchInputController*>(harness.root()->property("touchInputController"));
    QVERIFY(keyboard);

    QQuickItem* barcode = harness.find(QStringLiteral("product-check-barcode"));
    harness.click(barcode);
    QTRY_VERIFY(keyboard->shown());
    // The barcode box has to bring up the number layout, not the letters.
    QVERIFY(keyboard->numbers());
    keyboard->type(QStringLiteral("5000000000017"));
    keyboard->enter();

    QCOMPARE(strings(harness.root()->property("submitted")), QStringList{QStringLiteral("5000000000017")});
    QCOMPARE(barcode->property("selectedText").toString(), QStringLiteral("5000000000017"));
    // Entering puts the pad away, although the code stays selected in the box.
    QVERIFY(!keyboard->shown());
  }

  // Works in two units. The design surface is 916 wide and drawn at 800/916, about 0.873, so the
  // 600 window pixels of height become 687 design pixels. Values read from an item are design
  // pixels; those passed through mapRectToScene are window pixels.
  void aDialogOnASmallWindowScalesAndKeepsItsFormAboveTheKeyboard() {
    const QByteArray qml =
        kImports +
        "Rectangle { id: root; width: 800; height: 600; color: '#f1f1ee'\n"
        "  DesignPixels { id: dp; objectName: 'design'; anchors.fill: parent\n"
        "    Rectangle { objectName: 'dialog'; anchors.fill: parent; color: 'white'\n"
        "      FormPlacement { keyboardHeight: dp.keyboardHeight\n"
        "        Rectangle { objectName: 'form'; width: parent.width; height: 900; color: '#dfe8f5'\n"
        "          Text { x: 16; y: 16; text: 'Product form'; font.pixelSize: 24 } } } } } }\n";
    QmlHarness harness;
    QVERIFY2(harness.load(qml, {}, QSize(800, 600)), qPrintable(harness.errors()));
    harness.settle();

    QQuickItem* canvas = harness.find(QStringLiteral("design-canvas"));
    QQuickItem* placement = harness.find(QStringLiteral("form-placement"));
    QVERIFY(canvas && placement);
    QCOMPARE(canvas->scale(), 800.0 / 916);
    QCOMPARE(canvas->width(), 916.0);
    // The canvas, drawn scaled, covers the window exactly.
    QCOMPARE(canvas->mapRectToScene(canvas->boundingRect()), QRectF(0, 0, 800, 600));
    QCOMPARE(placement->mapRectToScene(placement->boundingRect()).left(), 0.0);
    QCOMPARE(placement->y(), 8.0);
    // A margin of 8 above and 8 below leaves 687 - 16 = 671 design pixels for the form.
    QCOMPARE(placement->height(), canvas->height() - 16);
    // The form inside is 900 high and the room is 671, so it has to be scrollable.
    QVERIFY(placement->property("interactive").toBool());
    harness.saveScreen(QStringLiteral("product-check-design-small"));

    // Keyboard up (300 window pixels): the form ends 8 above it.
    KeyboardInset::instance()->setHeight(300);
    harness.settle();
    // The inset is given in window pixels and the surface hands it on in design pixels: 300 * 916
    // / 800 = 343.5.
    QCOMPARE(harness.find(QStringLiteral("design"))->property("keyboardHeight").toDouble(), 300 * 916.0 / 800);
    const QRectF form = placement->mapRectToScene(placement->boundingRect());
    QCOMPARE(form.top(), 8 * 800.0 / 916);
    // In window pixels the margin of 8 shrinks to about 7, so the form ends near 293, just above
    // the keyboard's top edge at 300.
    QCOMPARE(form.bottom(), 600.0 - 300 - 8 * 800.0 / 916);
    harness.saveScreen(QStringLiteral("product-check-design-keyboard"));
    // The inset belongs to the process and outlives this harness, so it goes back to 0 for
    // whatever is drawn next.
    KeyboardInset::instance()->setHeight(0);
  }
};

// Quick items need a GUI application object, which this main creates. The moc file is included
// below because a class with Q_OBJECT is defined in this .cpp.
QTEST_MAIN(TestCheckLookUi)
#include "tst_check_look_ui.moc"
