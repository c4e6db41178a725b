// Text boxes, captioned fields and the drop-down chooser with its search.
#include <QQuickItem>
#include <QTest>

#include "keelson/theme/pos_color.h"
#include "keelson/widgets/pos_control_looks.h"
#include "keelson/widgets/pos_select_model.h"
#include "support/qml_harness.h"

// Lets Qt Test keep an optional in a data column, as the menu width table does. The macro
// specialises a Qt template, so it has to stay outside the namespace below.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {
// Number and order both matter to the tests. Six items lie just above a searchAbove of 5, and
// submitting takes the first row shown, so moving an entry can change which value is chosen.
QVariantList ports() {
  QVariantList items;
  for (const auto& [value, label] : {std::pair{"com1", "Serial port COM1"},
                                     {"com3", "Serial port COM3"},
                                     {"usb", "USB printer"},
                                     {"net", "Network printer"},
                                     {"spool", "Windows print queue"},
                                     {"none", "No printer"}}) {
    items.append(QVariantMap{{"value", QString::fromLatin1(value)}, {"label", QString::fromLatin1(label)}});
  }
  return items;
}

// The items come in through the root's ports property at load time. choose records each value in a
// new array and then moves printer, which feeds back into the select's value. Of the other two
// selects, one has no choose at all and one holds a value that matches no item.
const QByteArray kForm = R"(
import QtQuick
import Vantrel
Rectangle { id: root; width: 720; height: 520; color: PosColor.surface
  property var chosen: []
  property var printer: "usb"
  property var ports: []
  Column { x: 24; y: 24; width: 320
    PosField { objectName: "name-field"; width: parent.width; label: "Customer name"
      PosTextInput { width: parent.width; hint: "First and last name" } }
    PosField { width: parent.width; label: "Phone"
      PosTextInput { width: parent.width; height: 56; text: "07700 900123"; error: true } }
    PosField { objectName: "last-field"; width: parent.width; label: "Printer"; gap: 0
      PosSelect { objectName: "printer-select"; width: parent.width; items: root.ports; value: root.printer
        searchAbove: 5; emptyText: "Nothing found."; details: ({ usb: "Epson" })
        choose: (value) => { root.chosen = root.chosen.concat([value]); root.printer = value } } }
  }
  Column { x: 380; y: 24; width: 300; spacing: 12
    PosSelect { objectName: "locked-select"; width: parent.width; items: root.ports; value: "net" }
    PosSelect { objectName: "hint-select"; width: parent.width; items: root.ports; value: "gone"; hint: "Choose a printer"
      choose: (value) => {} }
  }
})";
}  // namespace

class TestPosFields : public QObject {
  Q_OBJECT
 private slots:
  // Each word of the search has to begin some word of the label or of the extra search words, in
  // any order and without regard to case. So "com ser" finds "Serial port COM3", but "rial" does
  // not, as it sits inside a word. A search of spaces holds no words and excludes nothing.
  void searchMatchesTheStartsOfWords_data() {
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("shown");
    QTest::newRow("starts of two words") << "se co"
                                         << "Serial port COM3"
                                         << "" << true;
    QTest::newRow("inside a word is no match") << "rial"
                                               << "Serial port COM3"
                                               << "" << false;
    QTest::newRow("every word must match") << "se lpt"
                                           << "Serial port COM3"
                                           << "" << false;
    QTest::newRow("case ignored") << "SERIAL"
                                  << "serial port"
                                  << "" << true;
    QTest::newRow("spaces only shows all") << "   "
                                           << "Serial port COM3"
                                           << "" << true;
    QTest::newRow("search words count") << "epson"
                                        << "USB printer"
                                        << "Epson TM-T20" << true;
    QTest::newRow("order of words free") << "com ser"
                                         << "Serial port COM3"
                                         << "" << true;
  }
  void searchMatchesTheStartsOfWords() {
    QFETCH(QString, search);
    QFETCH(QString, label);
    QFETCH(QString, words);
    QFETCH(bool, shown);
    QCOMPARE(selectSearchMatches(search, label, words), shown);
  }

  // The rows are 8 narrower than the menu's minimum: 180 gives 172 and 300 gives 292. The search
  // box is 16 narrower than a measured field, 284 for 300, but before the field has a width it is
  // as wide as a row.
  void menuWidthsFollowTheField_data() {
    QTest::addColumn<std::optional<double>>("field");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("row");
    QTest::addColumn<double>("search");
    QTest::newRow("not yet measured") << std::optional<double>() << 180.0 << 360.0 << 172.0 << 172.0;
    QTest::newRow("300 wide") << std::optional(300.0) << 300.0 << 420.0 << 292.0 << 284.0;
  }
  void menuWidthsFollowTheField() {
    QFETCH(std::optional<double>, field);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, row);
    QFETCH(double, search);
    // The outer parentheses keep the commas inside the braces from being read as further arguments
    // of the macro.
    QCOMPARE(selectMenuWidths(field), (SelectMenuWidths{min, max, row, search}));
  }

  // One model is carried through all the steps, so each check rests on the items, limit and search
  // text set before it. Reordering the lines changes what they test.
  void selectModelChoosesLabelsRowsAndSearch() {
    PosSelectModel model;
    model.setItems(ports());
    model.setSearchAbove(5);
    QVERIFY(model.searches());  // six items, more than five
    // The limit is strict: with six items, a limit of six gives no search.
    model.setSearchAbove(6);
    QVERIFY(!model.searches());
    model.setSearchText(QStringLiteral("zz"));
    QCOMPARE(model.rows().size(), 6);  // a menu that does not search shows everything
    // The search text set earlier was kept while the menu did not search. Lowering the limit puts
    // it to work at once, and "zz" matches nothing.
    model.setSearchAbove(5);
    QCOMPARE(model.rows().size(), 0);
    // With no rows left there is nothing to submit, which is reported as an invalid value.
    QVERIFY(!model.submitted().isValid());

    model.setValue(QStringLiteral("gone"));
    QVERIFY(!model.hasLabel());
    model.setValue(QStringLiteral("usb"));
    QCOMPARE(model.label(), QStringLiteral("USB printer"));
    // A disabled value stays choosable while it is the current one.
    model.setDisabled({QStringLiteral("usb"), QStringLiteral("net")});
    // Otherwise the current choice could not be confirmed once its value had been disabled.
    QVERIFY(model.choosable(QStringLiteral("usb")));
    QVERIFY(!model.choosable(QStringLiteral("net")));
    // A value that is not among the items is refused even though nobody disabled it.
    QVERIFY(!model.choosable(QStringLiteral("unknown")));
    // "net" leaves just the network printer, which is disabled and not the current value.
    // Submitting does not fall back to some other item.
    model.setSearchText(QStringLiteral("net"));
    QVERIFY(!model.submitted().isValid());  // the first row shown cannot be chosen
    // "pr" begins a word in four labels, and the USB printer comes first in item order. It is
    // disabled but current, so it can be submitted.
    model.setSearchText(QStringLiteral("pr"));
    QCOMPARE(model.submitted(), QVariant(QStringLiteral("usb")));
  }

  // The padding is half of what a 20 high line leaves: (49 - 20) / 2 = 14.5, so odd heights are
  // not rounded. The hint is 14 up to at least 49 high and 15 at 56.
  void textBoxSpacingFollowsItsHeight_data() {
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("paddingY");
    QTest::addColumn<double>("hintSize");
    QTest::newRow("40 high") << 40.0 << 10.0 << 14.0;
    QTest::newRow("49 high") << 49.0 << 14.5 << 14.0;
    QTest::newRow("56 high") << 56.0 << 18.0 << 15.0;
  }
  void textBoxSpacingFollowsItsHeight() {
    QFETCH(double, height);
    QFETCH(double, paddingY);
    QFETCH(double, hintSize);
    QCOMPARE(textBoxPaddingY(height), paddingY);
    QCOMPARE(textBoxHintSize(height), hintSize);
  }

  void selectSearchesByTheStartsOfWords() {
    QmlHarness harness;
    // The second argument fills the root's ports property, which the scene itself leaves empty.
    QVERIFY2(harness.load(kForm, {{QStringLiteral("ports"), ports()}}, QSize(720, 520)), qPrintable(harness.errors()));
    QQuickItem* select = harness.find(QStringLiteral("printer-select"));
    QCOMPARE(select->height(), 56.0);  // the theme's field height
    harness.click(select);
    QVERIFY(select->property("open").toBool());
    QQuickItem* search = harness.find(QStringLiteral("select-search"));
    QVERIFY(search && search->isVisible());
    // The focus may arrive a moment after the menu opens, and the typing below needs it to reach
    // the search box.
    QTRY_VERIFY(search->hasActiveFocus());
    // Rows are found by the select's own name followed by the item's value.
    QVERIFY(harness.find(QStringLiteral("printer-select-usb")));
    harness.saveScreen(QStringLiteral("pos-select-open"));

    harness.type(QStringLiteral("se co"));
    QVERIFY(harness.find(QStringLiteral("printer-select-com1")));
    QVERIFY(harness.find(QStringLiteral("printer-select-com3")));
    QVERIFY(!harness.find(QStringLiteral("printer-select-usb")));
    // Typed on top of the text already there, so the search is now "se com3" and COM1 drops out.
    harness.type(QStringLiteral("m3"));
    QVERIFY(!harness.find(QStringLiteral("printer-select-com1")));
    harness.saveScreen(QStringLiteral("pos-select-search"));

    // Return takes the first row shown, which is COM3 by now, and closes the menu. The label
    // follows because choose also updates the bound value.
    harness.key(Qt::Key_Return);
    QCOMPARE(harness.root()->property("chosen").toList(), QVariantList{QStringLiteral("com3")});
    QVERIFY(!select->property("open").toBool());
    QCOMPARE(harness.find(QStringLiteral("select-label"))->property("text").toString(),
             QStringLiteral("Serial port COM3"));

    // Opening again empties the search; a search that shows nothing keeps the
    // menu open with the focus in the search box.
    harness.click(select);
    // Looked up again rather than reusing the pointer, so the test does not depend on the box
    // surviving the close.
    search = harness.find(QStringLiteral("select-search"));
    QCOMPARE(search->property("text").toString(), QString());
    QTRY_VERIFY(search->hasActiveFocus());
    harness.type(QStringLiteral("rial"));
    QVERIFY(harness.find(QStringLiteral("select-empty"))->isVisible());
    harness.key(Qt::Key_Return);
    QVERIFY(select->property("open").toBool());
    QVERIFY(search->hasActiveFocus());
    // Return on an empty result must not call choose, so the list still holds just the first
    // choice.
    QCOMPARE(harness.root()->property("chosen").toList().size(), 1);
  }

  // y is measured from the field's top, and a gap of 4 lies between field and menu, so below means
  // 56 + 4 = 60. The room below is 520 - 8 - (top + 60), and the room above is top - 4 - 8.
  void menuOpensWhereTheWindowHasRoom_data() {
    QTest::addColumn<double>("fieldTop");
    QTest::addColumn<double>("menuHeight");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("height");
    // A 56 high field in a 520 high window, 8 kept clear at its edges.
    QTest::newRow("fits below") << 24.0 << 200.0 << 60.0 << 200.0;
    // The room below is 512 - 312 = 200, exactly the menu's height, so an exact fit does not flip.
    QTest::newRow("just fits below") << 252.0 << 200.0 << 60.0 << 200.0;
    // Below there are 512 - 360 = 152, above 300 - 12 = 288. The menu goes up whole, and its top
    // is at -(200 + 4).
    QTest::newRow("more room above: flips up") << 300.0 << 200.0 << -204.0 << 200.0;
    // Neither side holds 500. Above offers 440 - 12 = 428 against 12 below, so the menu is cut to
    // 428 and starts at -432.
    QTest::newRow("flipped and cut to the room above") << 440.0 << 500.0 << -432.0 << 428.0;
    // The menu does not flip merely because it is too tall: below still has 512 - 210 = 302, more
    // than the 138 above.
    QTest::newRow("more room below: cut there") << 150.0 << 400.0 << 60.0 << 302.0;
  }
  void menuOpensWhereTheWindowHasRoom() {
    QFETCH(double, fieldTop);
    QFETCH(double, menuHeight);
    QFETCH(double, y);
    QFETCH(double, height);
    QCOMPARE(selectMenuPlace(fieldTop, 56, menuHeight, 520), (SelectMenuPlace{y, height}));
  }

  void menuNearTheBottomStaysInTheWindow() {
    QmlHarness harness;
    QVERIFY2(harness.load(R"(
import QtQuick
import Vantrel
Rectangle { id: root; width: 720; height: 520; color: PosColor.surface
  property var ports: []
  PosSelect { objectName: "low-select"; x: 24; y: 400; width: 320; items: root.ports; value: "usb"; searchAbove: 5
    choose: (value) => {} }
})",
                          {{QStringLiteral("ports"), ports()}}, QSize(720, 520)),
             qPrintable(harness.errors()));
    QQuickItem* select = harness.find(QStringLiteral("low-select"));
    harness.click(select);
    QVERIFY(select->property("open").toBool());
    QQuickItem* search = harness.find(QStringLiteral("select-search"));
    QTRY_VERIFY(search->hasActiveFocus());
    harness.saveScreen(QStringLiteral("pos-select-flipped"));
    // Every row stands inside the window, above the field.
    QQuickItem* last = harness.find(QStringLiteral("low-select-none"));
    // The search box and the last row are the two ends of the menu, so checking the outer edge of
    // each covers the rows between them.
    QVERIFY(last);
    const QRectF lastRow = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
    QCOMPARE_LE(lastRow.bottom(), select->mapToScene(QPointF(0, 0)).y());
    QCOMPARE_GE(search->mapToScene(QPointF(0, 0)).y(), 0.0);

    // The search box is one of the till's text boxes, not the toolkit's.
    QCOMPARE(search->property("selectionColor").value<QColor>(), PosColor::ink.color());
    QCOMPARE(search->property("font").value<QFont>().family(), QStringLiteral("Instrument Sans"));
    QCOMPARE(harness.find(QStringLiteral("text-input-hint"))->property("text").toString(), QStringLiteral("Search"));
  }

  void passwordToggleTipIsInTheTillsLook() {
    QmlHarness harness;
    QVERIFY2(harness.load(R"(
import QtQuick
import Vantrel
Rectangle { width: 480; height: 240; color: PosColor.surface
  AuthField { x: 24; y: 24; width: 320; label: "Password"; obscure: true; toggleObscureAction: () => {} }
})"),
             qPrintable(harness.errors()));
    QQuickItem* eye = harness.find(QStringLiteral("auth-toggle-obscure"));
    QVERIFY(eye);
    // Only moves the pointer over the middle of the button, since the tip belongs to hovering and
    // a click would run the toggle.
    QTest::mouseMove(harness.window(), eye->mapToScene(QPointF(eye->width() / 2, eye->height() / 2)).toPoint());
    // The tip may not exist yet when polling starts, so it is looked up on each try and tested for
    // null before its visibility is read.
    QTRY_VERIFY(harness.find(QStringLiteral("tooltip-text")) &&
                harness.find(QStringLiteral("tooltip-text"))->isVisible());
    QQuickItem* words = harness.find(QStringLiteral("tooltip-text"));
    // The field starts obscured, so the tip names what a press would do.
    QCOMPARE(words->property("text").toString(), QStringLiteral("Show"));
    QCOMPARE(words->property("color").value<QColor>(), PosColor::onInk.color());
    QCOMPARE(words->property("font").value<QFont>().family(), QStringLiteral("Instrument Sans"));
    QCOMPARE(harness.find(QStringLiteral("tooltip-background"))->property("color").value<QColor>(),
             PosColor::ink.color());
    harness.saveScreen(QStringLiteral("auth-field-tip"));
  }

  void selectWithoutChoiceActionNeverOpens() {
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, {{QStringLiteral("ports"), ports()}}, QSize(720, 520)), qPrintable(harness.errors()));
    QQuickItem* locked = harness.find(QStringLiteral("locked-select"));
    harness.click(locked);
    QVERIFY(!locked->property("open").toBool());
    const QImage screen = harness.window()->grabWindow();
    // Close to the upper edge and away from the label at the left, so the pixel shows the fill
    // rather than lettering.
    const QPoint inside = locked->mapToScene(QPointF(locked->width() - 40, 6)).toPoint();
    QCOMPARE(screen.pixelColor(inside), PosColor::sunken.color());

    // A value that matches no item shows the hint in the faint colour.
    QQuickItem* hinted = harness.find(QStringLiteral("hint-select"));
    QQuickItem* hint = nullptr;
    // Each select has a label of this name, so the right one is chosen by its ancestor.
    for (QQuickItem* label : harness.findAll(QStringLiteral("select-label"))) {
      if (hinted->isAncestorOf(label)) hint = label;
    }
    QCOMPARE(hint->property("text").toString(), QStringLiteral("Choose a printer"));
    QCOMPARE(hint->property("color").value<QColor>(), PosColor::faint.color());
    harness.saveScreen(QStringLiteral("pos-fields"));
  }

  void lastFieldOfAGroupLeavesNoGap() {
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, {{QStringLiteral("ports"), ports()}}, QSize(720, 520)), qPrintable(harness.errors()));
    QQuickItem* first = harness.find(QStringLiteral("name-field"));
    QQuickItem* last = harness.find(QStringLiteral("last-field"));
    harness.saveScreen(QStringLiteral("pos-fields"));
    // The caption is the field's first child. Its height is measured instead of written down,
    // because it depends on the font.
    const auto labelHeight = [](QQuickItem* field) { return field->childItems().first()->height(); };
    // Caption, 6 between caption and box, a text box at its standard 40, then the standard gap of
    // 12 before the next field.
    QCOMPARE(first->height(), labelHeight(first) + 6 + 40 + 12);
    // The same sum with a select of 56. A gap of 0 removes the space after the field but not the 6
    // under its caption.
    QCOMPARE(last->height(), labelHeight(last) + 6 + 56 + 0);
  }
};

QTEST_MAIN(TestPosFields)
#include "tst_pos_fields.moc"
