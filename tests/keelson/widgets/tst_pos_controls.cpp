// The till's buttons, notes, cards and small display controls, drawn offscreen.
#include <QQuickItem>
#include <QTest>

#include "keelson/theme/pos_color.h"
#include "keelson/widgets/pos_button_look.h"
#include "keelson/widgets/pos_control_looks.h"
#include "keelson/widgets/scroll_into_view.h"
#include "support/qml_harness.h"

namespace {
// Wraps a fragment in the imports and a 720 by 480 root. Fragments reach the root by its id and
// count their actions in presses, which starts at 0 for each load.
QByteArray scene(const QByteArray& body) {
  return "import QtQuick\nimport QtQuick.Layouts\nimport Vantrel\n"
         "Rectangle { id: root; width: 720; height: 480; color: PosColor.canvas\n"
         "  property int presses: 0\n" +
         body + "\n}\n";
}

// Loads `qml`, failing the test with the engine's errors when it does not load.
bool loaded(QmlHarness& harness, const QByteArray& qml) {
  if (harness.load(qml, {}, QSize(720, 480))) return true;
  // Qt Test's check macros return from the function they stand in, so a failed one here would not
  // stop the test. The helper prints the errors and returns false, and the caller's QVERIFY ends
  // the test.
  qWarning("%s", qPrintable(harness.errors()));
  return false;
}

// Takes a point in the item's own coordinates and grabs the window anew on each call, so it sees
// the current drawing. The scene point is used directly as an image pixel, which needs a pixel
// ratio of 1.
QColor pixel(QmlHarness& harness, QQuickItem* item, QPointF at) {
  const QPointF point = item->mapToScene(at);
  return harness.window()->grabWindow().pixelColor(point.toPoint());
}
// The tests act on "pay" alone; the other buttons are there for the saved picture. The disabled
// one has a kind but no action, which is what makes it disabled, and the last is given more text
// than its 640 px can hold.
const QByteArray kButtons = R"(
      Column { x: 24; y: 24; spacing: 16
        PosButton { objectName: "pay"; label: "Pay £12.50"; icon: "payments"; action: () => root.presses++ }
        PosButton { objectName: "pay-compact"; label: "Compact"; height: 40; action: () => root.presses++ }
        Row { spacing: 10
          PosButton { label: "Cash"; kind: "cash"; icon: "payments"; action: () => {} }
          PosButton { label: "Done"; kind: "success"; action: () => {} }
          PosButton { label: "Cancel"; kind: "outline"; action: () => {} }
          PosButton { label: "Remove"; kind: "danger"; action: () => {} }
          PosButton { label: "Void"; kind: "destructive"; action: () => {} }
          PosButton { label: "Refund"; kind: "refund"; icon: "currency_exchange"; iconOutlined: true; action: () => {} }
          PosButton { label: "Info"; kind: "info"; action: () => {} }
        }
        PosButton { label: "Take payment, disabled"; kind: "success"; icon: "credit_card" }
        PosButton { width: 640; expand: true; label: "Expanded, a very long label that is cut with an ellipsis at the end of the button because it cannot fit"; action: () => {} }
      })";
const QByteArray kDisabledButton = R"(
      PosButton { objectName: "void"; x: 24; y: 24; kind: "destructive"; label: "Void sale" })";
// The two tiles add different amounts, 1 and 100, so the counter also tells which tile acted if a
// tap goes astray.
const QByteArray kMenuTiles = R"(
      Row { x: 24; y: 24; spacing: 16
        PosMenuTile { objectName: "menu-refund"; width: 200; height: 132; icon: "currency_exchange"; iconOutlined: true
          title: "Refund"; subtitle: "From a receipt or without"; needsApproval: true; tapAction: () => root.presses++ }
        PosMenuTile { objectName: "menu-z"; width: 200; height: 132; icon: "lock_clock"; iconOutlined: true
          title: "Z report"; subtitle: "Close the day"; enabled: false; tapAction: () => root.presses += 100 }
      })";
// Holds the awkward inputs next to the ordinary ones: a name with stray spaces and three words,
// and a logo whose source does not exist.
const QByteArray kNotesAndCards = R"(
      Column { x: 24; y: 24; width: 420; spacing: 12
        PosNote { width: parent.width; text: "Prices changed since this sale."; icon: "info"; iconOutlined: true }
        PosNote { objectName: "failure"; width: parent.width; failure: true; icon: "info"
                  text: "The refund could not be saved. Nothing was taken." }
        PosWarning { width: parent.width }
        PosCard { objectName: "card"; width: parent.width; height: 64; padding: 14
          Text { text: "Card content"; font: PosText.body.font } }
        Row { spacing: 8
          PosAvatar { objectName: "avatar"; name: "  red green blue " }
          PosStatusChip { objectName: "chip-amber"; text: "Waiting"; icon: "schedule"; tone: "amber" }
          PosStatusChip { text: "Sent"; icon: "check"; tone: "green" }
          PosChoiceChip { label: "Cash"; selected: true; action: () => root.presses++ }
          PosChoiceChip { label: "Card" }
        }
        PosLabel { objectName: "label"; text: "Support number" }
        PosAmountRow { width: parent.width; label: "Subtotal"; amount: "£12.50" }
        PosAmountRow { objectName: "total-row"; width: parent.width; label: "Total"; amount: "£1,234.50"; total: true }
      }
      Column { x: 470; y: 24; spacing: 12
        PosWordmark { objectName: "logo"; size: 20 }
        Rectangle { width: 200; height: 60; color: PosColor.ink
          PosWordmark { x: 8; y: 14; size: 20; onDark: true } }
        PosWordmark { objectName: "logo-missing"; size: 20; logo: "qrc:/nowhere.png" }
        PosEmptyState { width: 220; icon: "receipt_long"; title: "No sales yet"; message: "Sales show here." }
      })";
// Eight cards of 56 with gaps of 12 put the note at 8 * 68 = 544, well below the 300 high view, so
// it must be scrolled to. The note climbs three parents to reach the message: the column, the
// Flickable's content item, then the Flickable itself.
const QByteArray kFormWithFailure = R"(
  Flickable { objectName: "form"; x: 24; y: 24; width: 400; height: 300; contentHeight: column.height; clip: true
    property string message: "The card machine did not answer."
    Column { id: column; width: 400; spacing: 12
      Repeater { model: 8; PosCard { width: 400; height: 56 } }
      PosNote { objectName: "note"; width: 400; failure: true; text: parent.parent.parent.message }
    }
  })";
}  // namespace

class TestPosControls : public QObject {
  Q_OBJECT
 private slots:
  // The first rows vary the kind at an ordinary height, and the later ones change one measure at a
  // time around the limits where the layout switches. A font size of 0 in the table stands for
  // none given, which yields a label of 16.
  void buttonLookFollowsKindActionAndHeight_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("hasAction");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("fontSize");  // 0: none
    QTest::addColumn<double>("padding");
    QTest::addColumn<QRgb>("fill");
    QTest::addColumn<QRgb>("words");
    QTest::addColumn<QRgb>("border");
    QTest::addColumn<double>("paddingX");
    QTest::addColumn<double>("iconSize");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("labelSize");
    QTest::newRow("primary") << "primary" << true << 56.0 << 0.0 << 18.0 << QRgb(0xFF0A0A0A) << QRgb(0xFFFFFFFF)
                             << QRgb(0xFF0A0A0A) << 18.0 << 22.0 << 10.0 << 16.0;
    QTest::newRow("danger") << "danger" << true << 56.0 << 0.0 << 18.0 << QRgb(0xFFFDF6F5) << QRgb(0xFF8E2A1F)
                            << QRgb(0xFFEFD3CF) << 18.0 << 22.0 << 10.0 << 16.0;
    // This row also gives a font size: at an ordinary height the 20 replaces the standard 16 and
    // nothing else changes.
    QTest::newRow("refund") << "refund" << true << 56.0 << 20.0 << 18.0 << QRgb(0xFFB45309) << QRgb(0xFFFFFFFF)
                            << QRgb(0xFFB45309) << 18.0 << 22.0 << 10.0 << 20.0;
    QTest::newRow("outline") << "outline" << true << 56.0 << 0.0 << 18.0 << QRgb(0xFFFFFFFF) << QRgb(0xFF0A0A0A)
                             << QRgb(0xFFDEDBD6) << 18.0 << 22.0 << 10.0 << 16.0;
    QTest::newRow("info") << "info" << true << 56.0 << 0.0 << 18.0 << QRgb(0xFF1D4ED8) << QRgb(0xFFFFFFFF)
                          << QRgb(0xFF1D4ED8) << 18.0 << 22.0 << 10.0 << 16.0;
    // Without an action the kind no longer counts: success gets the grey fill, words and border,
    // while its measures stay those of an active button.
    QTest::newRow("no action, any kind") << "success" << false << 56.0 << 0.0 << 18.0 << QRgb(0xFFF4F3F0)
                                         << QRgb(0xFFA8A8A2) << QRgb(0xFFE4E4E1) << 18.0 << 22.0 << 10.0 << 16.0;
    // Up to 40 high, a button is compact: icon 18, gap 6 and label 14 even though 20 was asked
    // for. Its padding is held to at most 14, so the given 18 shrinks.
    QTest::newRow("40 high is compact and ignores font size")
        << "primary" << true << 40.0 << 20.0 << 18.0 << QRgb(0xFF0A0A0A) << QRgb(0xFFFFFFFF) << QRgb(0xFF0A0A0A) << 14.0
        << 18.0 << 6.0 << 14.0;
    // One pixel more brings back the full padding, icon and gap, and the font size of 20 counts
    // again. Together with the row before it, this pins the limit at 40 inclusive.
    QTest::newRow("41 high is not") << "primary" << true << 41.0 << 20.0 << 18.0 << QRgb(0xFF0A0A0A) << QRgb(0xFFFFFFFF)
                                    << QRgb(0xFF0A0A0A) << 18.0 << 22.0 << 10.0 << 20.0;
    // The small gap depends on the padding as well as on the height: at 56 high with a padding of
    // 14 the gap is 6, yet icon and label keep their ordinary sizes.
    QTest::newRow("narrow padding has the small gap")
        << "primary" << true << 56.0 << 0.0 << 14.0 << QRgb(0xFF0A0A0A) << QRgb(0xFFFFFFFF) << QRgb(0xFF0A0A0A) << 14.0
        << 22.0 << 6.0 << 16.0;
    // The compact limit of 14 is a ceiling, not a fixed value, so a padding of 10 stays 10.
    QTest::newRow("compact keeps a narrow padding")
        << "primary" << true << 36.0 << 0.0 << 10.0 << QRgb(0xFF0A0A0A) << QRgb(0xFFFFFFFF) << QRgb(0xFF0A0A0A) << 10.0
        << 18.0 << 6.0 << 14.0;
  }
  void buttonLookFollowsKindActionAndHeight() {
    QFETCH(QString, kind);
    QFETCH(bool, hasAction);
    QFETCH(double, height);
    QFETCH(double, fontSize);
    QFETCH(double, padding);
    QFETCH(QRgb, fill);
    QFETCH(QRgb, words);
    QFETCH(QRgb, border);
    QFETCH(double, paddingX);
    QFETCH(double, iconSize);
    QFETCH(double, gap);
    QFETCH(double, labelSize);
    // The kind's name is turned into a value and dereferenced at once, so each row has to use a
    // name the conversion knows.
    const PosButtonLook look = posButtonLook(*posButtonKindFromString(kind), hasAction, height,
                                             fontSize > 0 ? std::optional(fontSize) : std::nullopt, padding);
    QCOMPARE(look.fill.rgba(), fill);
    QCOMPARE(look.words.rgba(), words);
    QCOMPARE(look.border.rgba(), border);
    QCOMPARE(look.paddingX, paddingX);
    QCOMPARE(look.iconSize, iconSize);
    QCOMPARE(look.gap, gap);
    QCOMPARE(look.label.pixelSize(), labelSize);
    // The label style carries its own colour, which has to agree with the words colour, or icon
    // and label could differ.
    QCOMPARE(look.label.textColor().rgba(), words);
  }

  void buttonActsOncePerPress() {
    QmlHarness harness;
    QVERIFY(loaded(harness, scene(kButtons)));
    QQuickItem* pay = harness.find(QStringLiteral("pay"));
    QVERIFY(pay);
    // Press and release are sent separately to show at which of the two the action runs; the click
    // afterwards shows that a second full press counts once more.
    harness.press(pay);
    QCOMPARE(harness.root()->property("presses").toInt(), 0);  // acts on release, not on the way down
    harness.release(pay);
    QCOMPARE(harness.root()->property("presses").toInt(), 1);
    harness.click(pay);
    QCOMPARE(harness.root()->property("presses").toInt(), 2);
    QCOMPARE(pay->height(), 56.0);
    // Six pixels in from the left is still inside the padding of 18, so this reads the fill and
    // not the icon or label. Half the height keeps it away from rounded corners.
    QCOMPARE(pixel(harness, pay, {6, pay->height() / 2}), PosColor::ink.color());
    harness.saveScreen(QStringLiteral("pos-button"));
  }

  void buttonWithoutActionIgnoresTapsInDisabledColours() {
    QmlHarness harness;
    QVERIFY(loaded(harness, scene(kDisabledButton)));
    QQuickItem* button = harness.find(QStringLiteral("void"));
    harness.click(button);
    QCOMPARE(harness.root()->property("presses").toInt(), 0);
    // The kind is destructive, but with no action the fill is the sunken one.
    QCOMPARE(pixel(harness, button, {6, button->height() / 2}), PosColor::sunken.color());
    // Given an action, the same button acts and wears its kind's colours.
    button->setProperty("action", harness.engine().evaluate(QStringLiteral("(function() {})")).toVariant());
    // The new colours have to reach the scene before the window is grabbed again, or the old fill
    // would be read.
    harness.settle();
    QCOMPARE(pixel(harness, button, {6, button->height() / 2}), PosColor::bad.color());
  }

  void disabledMenuTileIsFadedAndIgnoresTaps() {
    QmlHarness harness;
    QVERIFY(loaded(harness, scene(kMenuTiles)));
    QQuickItem* refund = harness.find(QStringLiteral("menu-refund"));
    QQuickItem* zRead = harness.find(QStringLiteral("menu-z"));
    // The disabled tile is tapped first, while the counter is still 0, so the 1 further down can
    // come from the refund tile alone.
    harness.click(zRead);
    QCOMPARE(harness.root()->property("presses").toInt(), 0);
    QCOMPARE(zRead->opacity(), 0.45);
    harness.click(refund);
    QCOMPARE(harness.root()->property("presses").toInt(), 1);
    QCOMPARE(refund->opacity(), 1.0);
    QVERIFY(harness.find(QStringLiteral("needs-approval"))->isVisible());
    harness.saveScreen(QStringLiteral("pos-menu-tile"));
  }

  void notesCardsAndSmallControlsDraw() {
    QmlHarness harness;
    QVERIFY(loaded(harness, scene(kNotesAndCards)));
    // This name belongs to a part inside the control and is not the "failure" given in the scene.
    QQuickItem* failure = harness.find(QStringLiteral("failure-note"));
    QVERIFY(failure && failure->isVisible());
    // The failure note plays its entry: a fade from nothing into place.
    QTRY_COMPARE(failure->parentItem()->opacity(), 1.0);
    // Leading and trailing spaces are skipped and the third word is left out: "  red green blue "
    // gives RG.
    QCOMPARE(harness.find(QStringLiteral("avatar-initials"))->property("text").toString(), QStringLiteral("RG"));
    QCOMPARE(harness.find(QStringLiteral("chip-amber"))->height(), 36.0);
    QCOMPARE(harness.find(QStringLiteral("card"))->property("radius").toDouble(), 14.0);
    QCOMPARE(harness.find(QStringLiteral("logo"))->height(), 32.0);
    QQuickItem* missing = harness.find(QStringLiteral("logo-missing"));
    QQuickItem* fallback = nullptr;
    // Each wordmark can have a name text, so the one wanted is picked by its ancestor. It has to
    // be visible where the logo cannot be loaded, so that a missing picture still leaves the name
    // on screen.
    for (QQuickItem* item : harness.findAll(QStringLiteral("wordmark-name"))) {
      if (missing->isAncestorOf(item)) fallback = item;
    }
    QVERIFY(fallback && fallback->isVisible());
    QCOMPARE(fallback->property("text").toString(), QStringLiteral("Vantrel"));
    harness.saveScreen(QStringLiteral("pos-notes-and-cards"));
  }

  void revealMovesTheLeastThatShowsTheSpan_data() {
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("target");
    // A view 300 high over content that can scroll to 700.
    QTest::newRow("already in view") << 0.0 << 100.0 << 200.0 << 0.0;
    // The span ends at 560 and the view is 300 high, so an offset of 560 - 300 = 260 is the
    // smallest that shows all of it.
    QTest::newRow("below: its end comes to the bottom") << 0.0 << 500.0 << 560.0 << 260.0;
    // Scrolling up stops as soon as the top of the span, 100, meets the top of the view.
    QTest::newRow("above: its top comes to the top") << 400.0 << 100.0 << 160.0 << 100.0;
    // A span 500 high cannot fit. Aligning its end would give 600 and hide its beginning, so the
    // top at 400 wins.
    QTest::newRow("taller than the view: its top shows") << 0.0 << 400.0 << 900.0 << 400.0;
    // Aligning the end would need 1010 - 300 = 710, which is held to the largest offset of 700.
    QTest::newRow("never past the end") << 0.0 << 950.0 << 1010.0 << 700.0;
  }
  void revealMovesTheLeastThatShowsTheSpan() {
    QFETCH(double, offset);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(double, target);
    QCOMPARE(revealOffset(offset, 300, top, bottom, 700), target);
  }

  void failureNoteScrollsIntoViewOnceAndReplaysForNewMessages() {
    QmlHarness harness;
    QVERIFY(loaded(harness, scene(kFormWithFailure)));
    QQuickItem* form = harness.find(QStringLiteral("form"));
    // The note is the last item in the column, so showing its lower edge means scrolling as far as
    // the content goes.
    const double end = form->property("contentHeight").toDouble() - form->height();
    QTRY_COMPARE(form->property("contentY").toDouble(), end);
    QQuickItem* appear = harness.find(QStringLiteral("failure-note"))->parentItem();
    // Waits for the first entry to finish. Otherwise an opacity below 1 further down could still
    // belong to it and would not prove a replay.
    QTRY_COMPARE(appear->opacity(), 1.0);
    harness.saveScreen(QStringLiteral("pos-failure-note"));

    // Scrolled back up, a new message replays the entry but does not scroll again.
    form->setProperty("contentY", 0);
    form->setProperty("message", QStringLiteral("The card machine is busy."));
    harness.settle();
    // Read right after settling and without polling, because the replayed entry is still under way
    // here and would soon be back at 1.
    QVERIFY(appear->opacity() < 1.0);
    QTRY_COMPARE(appear->opacity(), 1.0);
    // Checked after the entry has finished, so a scroll started along with it would have had time
    // to move the form.
    QCOMPARE(form->property("contentY").toDouble(), 0.0);
    QCOMPARE(harness.find(QStringLiteral("failure-note-text"))->property("text").toString(),
             QStringLiteral("The card machine is busy."));
  }

  void avatarInitials_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initials");
    QTest::newRow("one word with spaces") << "  mia  "
                                          << "M";
    QTest::newRow("three words") << "red green blue"
                                 << "RG";
    QTest::newRow("empty") << ""
                           << "";
    // The accent is a combining character after the plain letter, two code units for one visible
    // letter. Taking the first unit alone would lose the accent, so the initial has to be cut at
    // the whole visible character.
    QTest::newRow("accented initial kept whole") << QStringLiteral("e\u0301lodie durand") << QStringLiteral("E\u0301D");
  }
  void avatarInitials() {
    QFETCH(QString, name);
    QFETCH(QString, initials);
    // The leading :: is needed, because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::avatarInitials(name), initials);
  }
};

QTEST_MAIN(TestPosControls)
#include "tst_pos_controls.moc"
