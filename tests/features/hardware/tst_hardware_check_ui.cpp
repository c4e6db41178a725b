// The System diagnostics dialog drawn offscreen at the till's size and driven
// by its controls' names: choosing devices, running tests, scanning, the
// set-up forms shown in its place, and the Data tab after the version taps.
// Each case saves a picture for review.
#include <QRegularExpression>
#include <QTest>

#include "features/hardware/presentation/drawer_question.h"
#include "support/fake_update_engine.h"
#include "hardware_check_fixture.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"

using namespace std::chrono_literals;

namespace {

// The root passes its own `controller` property on to the dialog, so a test hands over a
// controller in the map given to `load`. The dialog's id can't be reached from C++, so `open()` on
// the root opens it and tests call that by name.
const QByteArray kDialog =
    "import QtQuick\nimport Vantrel.Hardware\n"
    "Item { id: root; width: 1440; height: 900; property var controller\n"
    "  function open() { dialog.open() }\n"
    "  HardwareCheckDialog { id: dialog; anchors.fill: parent; controller: root.controller } }\n";

// The screen the diagnostics open over, as the sale screen or the guide would be.
const QByteArray kScreen =
    "import QtQuick\nimport Vantrel\nRectangle { width: 1440; height: 900; color: PosColor.canvas }\n";

// A control that isn't there reads as "<missing>" and not as empty text, so a comparison with an
// empty string, as for the scan box, can't pass because the box is gone.
QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// A visible text or button label anywhere in the dialog, popups included.
bool shows(QmlHarness& harness, const QString& text) {
  // `findChildren` follows QObject ownership, while the walk below follows visual parents. An item
  // reached both ways is listed twice, which does no harm because the search ends at the first
  // match.
  QList<QQuickItem*> items = harness.window()->findChildren<QQuickItem*>();
  items += harness.root()->findChildren<QQuickItem*>();
  // Dialogs opened over the screen hang from the window's items alone.
  for (QList<QQuickItem*> pending{harness.window()->contentItem()}; !pending.isEmpty();) {
    // Taking from the front and adding children at the back visits the tree level by level, and
    // the loop ends once no item is left waiting.
    QQuickItem* item = pending.takeFirst();
    items << item;
    pending += item->childItems();
  }
  for (QQuickItem* item : items) {
    // `isVisible()` is also false for an item inside a hidden parent, so text on a page that is
    // built but not shown doesn't count.
    if (!item->isVisible()) continue;
    // The whole text must match, not a part of it. An item without these properties gives an empty
    // string, so it can't match a label that has words in it.
    if (item->property("text").toString() == text || item->property("label").toString() == text) return true;
  }
  return false;
}

}  // namespace

// In the cases that hold the controller in `owned`, the fixture is declared first, then the
// controller, then the harness. Locals are destroyed in reverse, so the QML goes before the
// controller it is bound to, and the controller before the fixture that supplied its inputs. Keep
// that order in new cases.
class TestHardwareCheckUi : public QObject {
  Q_OBJECT

 private slots:
  void aNewTillWithThePrintWindow() {
    HardwareCheckFixture fixture(HardwareConfig{});
    auto owned = std::make_unique<HardwareCheckController>(fixture.inputs());
    auto* controller = owned.get();
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"controller", QVariant::fromValue(controller)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    QVERIFY(harness.find("hardware-row-printer"));
    QCOMPARE(textOf(harness.find("hardware-version")), QStringLiteral("Version 1.7.0"));
    QVERIFY(harness.find("hardware-printer"));
    QVERIFY(harness.find("hardware-setup-printer"));
    QVERIFY(shows(harness, "Set up"));
    QVERIFY(shows(harness, "Print test page"));
    harness.saveScreen("hardware-check-print-window");

    harness.click("hardware-row-terminal");
    harness.settle();
    QVERIFY(harness.find("hardware-terminal"));
    // Either text passes, because the look at the link may or may not have ended by the time the
    // screen is read.
    QVERIFY(shows(harness, "Not linked") || shows(harness, "Checking…"));
    harness.saveScreen("hardware-check-card-machine-not-linked");
  }

  void thePracticeTillTestedFromItsCards() {
    HardwareCheckFixture fixture(practiceTill());
    // The size given here comes back at the end of the case in "Second screen · 1920 × 1080".
    fixture.monitors = DisplayMonitors{true, QStringLiteral("1920 × 1080"), false, 2};
    // The second argument is the device the dialog opens on, which is why the drawer's test button
    // can be pressed below without choosing its row first.
    auto owned = std::make_unique<HardwareCheckController>(fixture.inputs(), DeviceKind::drawer);
    auto* controller = owned.get();
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"controller", QVariant::fromValue(controller)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    fixture.clock.runDue();
    harness.settle();
    harness.click("hardware-test-drawer");
    // The test runs on the fake clock, so time passes in steps of 100 ms made here, at most 50 of
    // them or 5 seconds. The limit lets a test that doesn't end reach the checks below instead of
    // looping for ever.
    for (int i = 0; i < 50 && controller->underTest(DeviceKind::drawer); ++i) fixture.clock.advance(100ms);
    harness.settle();
    QVERIFY(harness.find("hardware-result-drawer")->isVisible());
    // The expected text is read from the controller, so this checks that the screen shows the
    // card's result without fixing its wording.
    QVERIFY(shows(harness, controller->card().value("result").toMap().value("text").toString()));
    QVERIFY(harness.find("hardware-practice-key"));
    QVERIFY(harness.find("hardware-active"));
    harness.saveScreen("hardware-check-practice-drawer-tested");

    harness.click("hardware-row-terminal");
    // The fault has to be set before the test button is pressed, as it decides how the practice
    // card machine answers that test.
    fixture.faults->set(DeviceKind::terminal, PracticeFault::declined);
    harness.settle();
    harness.click("hardware-test-terminal");
    for (int i = 0; i < 100 && controller->underTest(DeviceKind::terminal); ++i) fixture.clock.advance(100ms);
    harness.settle();
    QVERIFY(shows(harness, "The card was declined. Ask for another way to pay."));
    harness.saveScreen("hardware-check-practice-card-declined");

    harness.click("hardware-row-scanner");
    harness.settle();
    // The click puts the keyboard focus in the scan box. The digits and the Return that follow
    // then arrive as they would from a scanner that types like a keyboard.
    harness.click("hardware-scan");
    harness.type("5012345678900");
    harness.key(Qt::Key_Return);
    harness.settle();
    QVERIFY(shows(harness, "Read 5012345678900"));
    // The box is empty again after a read, so the next scan doesn't join on to this one.
    QCOMPARE(textOf(harness.find("hardware-scan")), QString());
    harness.saveScreen("hardware-check-scanner-read");

    harness.click("hardware-row-display");
    harness.settle();
    QVERIFY(shows(harness, "Second screen · 1920 × 1080"));
    harness.saveScreen("hardware-check-customer-display");
  }

  void setUpFormsReplaceTheDialogUntilBack() {
    HardwareCheckFixture fixture(HardwareConfig{});
    // The form names each row's control "printer-row-" followed by the row's pick, so this port
    // appears below as "printer-row-s:COM3".
    fixture.found = {{FoundKind::serial, "COM3", "USB Serial Port", std::nullopt}};
    auto owned = std::make_unique<HardwareCheckController>(fixture.inputs());
    auto* controller = owned.get();
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"controller", QVariant::fromValue(controller)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();

    harness.click("hardware-setup-printer");
    harness.settle();
    harness.finishAnimations();
    QVERIFY(harness.find("printer-row-s:COM3") && harness.find("printer-row-s:COM3")->isVisible());
    // The device list may be taken down or just hidden while a form is up, and both pass.
    QVERIFY(!harness.find("hardware-row-printer") || !harness.find("hardware-row-printer")->isVisible());
    harness.saveScreen("hardware-check-printer-form");

    // A save returns to the device list with the new printer.
    harness.click("printer-row-practice");
    harness.settle();
    harness.click("printer-save");
    // The save finishes after the click returns, so this keeps events running until `formKind()`
    // is empty, which means that no form is open.
    QTRY_COMPARE(controller->formKind(), QString());
    harness.settle();
    harness.finishAnimations();
    QVERIFY(fixture.config->value().printer == PrinterDriver::practice);
    QVERIFY(harness.find("hardware-row-printer")->isVisible());
    QVERIFY(shows(harness, "Practice printer (prints nothing)"));

    // "Back" from a form leaves the settings as they were.
    harness.click("hardware-row-drawer");
    harness.settle();
    harness.click("hardware-setup-drawer");
    harness.settle();
    harness.finishAnimations();
    QVERIFY(harness.find("drawer-connection"));
    harness.saveScreen("hardware-check-drawer-form");
    harness.click("device-setup-back");
    harness.settle();
    harness.finishAnimations();
    QCOMPARE(controller->formKind(), QString());
    QVERIFY(harness.find("hardware-row-drawer")->isVisible());
    QVERIFY(fixture.config->value().drawer == DrawerDriver::none);
    // The one entry is from the printer's save above. Opening the drawer's form and going back
    // added none.
    QCOMPARE(fixture.log->entries().size(), std::size_t(1));
  }

  void theDataTabAfterThreeVersionTaps() {
    HardwareCheckFixture fixture(HardwareConfig{});
    fixture.updatesEnabled = true;
    auto owned = std::make_unique<HardwareCheckController>(fixture.inputs());
    auto* controller = owned.get();
    // This arranges the answer to the code question, which the taps bring up. It must come before
    // them, and `codeQuestions` then tells how often the question was asked.
    fixture.answerCodes(*controller);
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"controller", QVariant::fromValue(controller)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    // Three taps ask for the code once, not once per tap, and the right answer brings up the tabs
    // with Data, number 2, selected.
    for (int i = 0; i < 3; ++i) harness.click("hardware-version");
    harness.settle();
    QCOMPARE(fixture.codeQuestions, 1);
    QVERIFY(harness.find("hardware-tab-devices"));
    QVERIFY(harness.find("hardware-tab-updates"));
    QVERIFY(harness.find("hardware-tab-data"));
    QCOMPARE(controller->tab(), 2);
    harness.click("hardware-tab-devices");
    harness.settle();
    QCOMPARE(controller->tab(), 0);
    harness.saveScreen("hardware-check-tabs");
  }

  // A drawer on the printer whose pin tells nothing: the test asks "Did the
  // drawer open?" over the screen the diagnostics came from, a tap outside
  // leaves the question up, and the answer decides the drawer's result.
  void theDrawerQuestionDecidesTheDrawerTest_data() {
    QTest::addColumn<QString>("answer");  // the control pressed, or the key
    QTest::addColumn<QString>("result");  // a pattern of the card's result line
    // The message holds full stops, which a pattern would take as any character, so it is escaped.
    // The ^ and $ added below make the pattern cover the whole line.
    const QString cable = QRegularExpression::escape(
        QStringLiteral("The cash drawer didn’t open. Check its cable is in the printer, then try again."));
    // The time taken differs from run to run, so the pattern accepts any number with one decimal,
    // for example "It works · 0.4 s".
    QTest::newRow("yes") << "drawer-did-open" << R"(^It works · \d+\.\d s$)";
    QTest::newRow("no") << "drawer-did-not-open" << "^" + cable + "$";
    QTest::newRow("escape") << "escape" << "^" + cable + "$";
  }
  void theDrawerQuestionDecidesTheDrawerTest() {
    QFETCH(QString, answer);
    QFETCH(QString, result);
    HardwareConfig settings;
    // The practice printer stands in for a real one and the drawer hangs from it. No sensor is
    // set, so the test has to ask whether the drawer opened.
    settings.printer = PrinterDriver::practice;
    settings.drawer = DrawerDriver::printer;
    HardwareCheckFixture fixture(settings);
    QmlHarness harness;
    QVERIFY2(harness.load(kScreen), qPrintable(harness.errors()));
    auto* screen = qobject_cast<QQuickItem*>(harness.root());
    HardwareCheckController::Inputs inputs = fixture.inputs();
    // The question is given the screen underneath, not the diagnostics dialog, as the item to open
    // over.
    inputs.drawerQuestion = std::make_shared<ScreenDrawerQuestion>(screen);
    // No smart pointer holds this controller, because it goes to the dialog opened below and ends
    // with it. `alive` turns null when the controller is destroyed, which the last check relies
    // on.
    auto* controller = new HardwareCheckController(std::move(inputs), DeviceKind::drawer);
    const QPointer<HardwareCheckController> alive(controller);
    const QPointer<QQuickItem> dialog = openDialogOver(
        screen, QStringLiteral("Vantrel/Hardware/presentation/HardwareCheckDialog.qml"), controller, "the diagnostics");
    harness.settle();

    harness.click("hardware-test-drawer");
    // Each step moves the fake clock and then lets the window catch up, since the question's
    // buttons can be found only once they have been built. It gives up after 50 steps, or 5
    // seconds of fake time.
    for (int i = 0; i < 50 && !harness.find("drawer-did-open"); ++i) {
      fixture.clock.advance(100ms);
      harness.settle();
    }
    QVERIFY(harness.find("drawer-did-open"));
    harness.finishAnimations();
    QVERIFY(shows(harness, "Did the drawer open?"));
    QVERIFY(shows(harness, "Yes"));
    QVERIFY(shows(harness, "No"));
    QQuickItem* yes = harness.find("drawer-did-open");
    QQuickItem* no = harness.find("drawer-did-not-open");
    QCOMPARE(yes->height(), 72.0);
    // The buttons' row spans the dialog less its margins: at most 440 wide.
    const QRectF yesBox = yes->mapRectToScene(QRectF(0, 0, yes->width(), yes->height()));
    // Both boxes are in scene coordinates, as each button's own start at 0. The width runs from
    // the left edge of "No" to the right edge of "Yes", so "No" must stand on the left, and may be
    // at most 440 - 48 = 392.
    const QRectF noBox = no->mapRectToScene(QRectF(0, 0, no->width(), no->height()));
    QVERIFY2(yesBox.right() - noBox.left() <= 440 - 48, qPrintable(QString::number(yesBox.right() - noBox.left())));
    // The question looks the same in all three rows up to here, so one picture is enough.
    if (answer == u"drawer-did-open") harness.saveScreen("hardware-check-drawer-question");

    // This point is close to the window's top left corner, outside the question.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(20, 20));
    harness.settle();
    QVERIFY(shows(harness, "Did the drawer open?"));
    // The drawer's test is still running because it waits for the answer, so the tap has not been
    // taken as a "No".
    QVERIFY(controller->underTest(DeviceKind::drawer));

    // Escape counts as "No": both rows expect the cable message.
    if (answer == u"escape")
      harness.key(Qt::Key_Escape);
    else
      harness.click(answer);
    // The end of the test and the removal of the question need not come in the same turn of the
    // event loop, so each has its own wait.
    QTRY_VERIFY(!controller->underTest(DeviceKind::drawer));
    QTRY_VERIFY(!harness.find("drawer-did-open"));
    const QString line = controller->card().value("result").toMap().value("text").toString();
    QVERIFY2(QRegularExpression(result).match(line).hasMatch(), qPrintable(line));
    // The answer settles this one test and is not stored as a sensor setting.
    QCOMPARE(fixture.config->value().drawerSensor, DrawerSensor::none);
    // Deleting the dialog must delete the controller too, or each opening of the diagnostics would
    // leave one behind.
    delete dialog.data();
    QVERIFY(!alive);
  }

  void theUpdatesTabShowsTheUpdatesCard() {
    FakeClock clock;
    auto engine = std::make_shared<FakeUpdateEngine>();
    auto till = std::make_shared<FakeUpdateTill>();
    till->signedIn = QStringLiteral("u-1");
    // The controller below gets a plain pointer to this object, so it is declared earlier and
    // outlives it.
    UpdateController updates(engine, std::make_shared<MemoryLocalStore>(), till);
    HardwareCheckFixture fixture(HardwareConfig{});
    fixture.updatesEnabled = true;
    HardwareCheckController::Inputs inputs = fixture.inputs();
    inputs.updates = &updates;
    inputs.updatesPage = QStringLiteral("Vantrel/Support/presentation/UpdatesPanel.qml");
    auto owned = std::make_unique<HardwareCheckController>(std::move(inputs));
    auto* controller = owned.get();
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"controller", QVariant::fromValue(controller)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    // The card is already built while another tab is selected, but hidden. That is why it can be
    // found here and is asked whether it is visible.
    QVERIFY(!harness.find("updates-card")->isVisible());
    harness.click("hardware-tab-updates");
    harness.settle();
    QVERIFY(controller->updatesTabSelected());
    QVERIFY(harness.find("updates-card")->isVisible());
    QVERIFY(!harness.find("hardware-row-printer")->isVisible());
    // The feed gets its item after the tab is open, so it is the press on the check button that
    // finds it. Of "1.8.0+215" the title shows 1.8.0, without the part after the plus.
    engine->feed = feedItem(QStringLiteral("1.8.0+215"));
    harness.click("update-check");
    harness.settle();
    QCOMPARE(textOf(harness.find("updates-title")), QStringLiteral("Update 1.8.0 is ready"));
    harness.saveScreen("hardware-check-updates-tab");
  }
};

// A class with Q_OBJECT declared in a .cpp file needs its generated moc code included after it, or
// the program doesn't link.
QTEST_MAIN(TestHardwareCheckUi)
#include "tst_hardware_check_ui.moc"
