// The drawer, card machine and customer display set-up forms: what each
// choice says, the block on a drawer through a printer that cannot open one,
// what a save stores (a learned drawer sensor kept only for the same
// connection, a saved monitor kept while unplugged until staff choose
// otherwise), a failed save, and the forms drawn for review.
#include <QTest>

#include "features/hardware/presentation/device_setup_form.h"
#include "hardware_check_fixture.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

// A small page around the dialog. The harness fills the root's form property from the map given to
// load, and the dialog binds to it. An id inside QML can't be called from C++, so the root has its
// own open(), which the drawing tests invoke by name once loading has worked.
const QByteArray kForm =
    "import QtQuick\nimport Vantrel.Hardware\n"
    "Item { id: root; width: 1440; height: 900; property var form\n"
    "  function open() { dialog.open() }\n"
    "  DeviceSetupDialog { id: dialog; anchors.fill: parent; form: root.form } }\n";

// The till's own screen between two others.
QList<MonitorInfo> threeMonitors() {
  // The primary monitor is second in this list, so a choice number on the form isn't a position
  // here: Automatic is 0, DISPLAY2 is 1, and DISPLAY3, third in the list, is 2.
  return {{.id = "DISPLAY2", .width = 1920, .height = 1080},
          {.id = "DISPLAY1", .width = 1440, .height = 900, .primary = true},
          {.id = "DISPLAY3", .width = 1280, .height = 800}};
}

}  // namespace

// QTest runs a slot whose name ends in _data to fill a table, then runs the slot of the same name
// without the ending once per row. The tests build a fresh HardwareCheckFixture, make a form for
// one device kind, call choose and, where saving matters, wait for saveNow. What was saved is read
// back from fixture.config, and fixture.host.backs tells whether the form went back after the
// save.
class TestDeviceSetupForm : public QObject {
  Q_OBJECT

 private slots:
  void drawerChoices_data() {
    QTest::addColumn<int>("printer");
    QTest::addColumn<int>("drawer");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<QString>("note");
    // The one blocked pair: a drawer through the printer while the printer driver is system. The
    // note then says what to do first instead of where the cable goes.
    QTest::newRow("print window, through it") << int(PrinterDriver::system) << int(DrawerDriver::printer) << false
                                              << "Set up the receipt printer first: the drawer plugs into it.";
    QTest::newRow("print window, none") << int(PrinterDriver::system) << int(DrawerDriver::none) << true << "";
    QTest::newRow("practice printer, through it")
        << int(PrinterDriver::practice) << int(DrawerDriver::printer) << true
        << "Plug the drawer’s cable into the socket on the back of the receipt printer.";
    // The same system printer doesn't block a practice drawer: the block depends on the pair, not
    // on the printer alone.
    QTest::newRow("practice drawer") << int(PrinterDriver::system) << int(DrawerDriver::practice) << true << "";
  }
  void drawerChoices() {
    QFETCH(int, printer);
    QFETCH(int, drawer);
    QFETCH(bool, canSave);
    QFETCH(QString, note);
    HardwareConfig settings;
    // The printer comes from the saved settings while the drawer is chosen on the form, so the
    // block has to compare the two.
    settings.printer = PrinterDriver(printer);
    HardwareCheckFixture fixture(settings);
    DeviceSetupForm form(DeviceSetupForm::Kind::drawer, fixture.devices, fixture.host, fixture.practice);
    form.choose(drawer);
    QCOMPARE(form.canSave(), canSave);
    QCOMPARE(form.note(), note);
  }

  void terminalNotes_data() {
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("note");
    QTest::newRow("auto") << int(TerminalDriver::automatic)
                          << "The card machine linked to this till in the back office (Devices) gets the amount by "
                             "itself. With none linked, key the amount on the card machine.";
    QTest::newRow("standalone")
        << int(TerminalDriver::standalone)
        << "Key the amount on the card machine. Once it’s approved, press Approved on the till.";
    QTest::newRow("practice") << int(TerminalDriver::practice)
                              << "Nothing is charged. Use it to try card payments without a card machine.";
  }
  void terminalNotes() {
    QFETCH(int, choice);
    QFETCH(QString, note);
    HardwareCheckFixture fixture(HardwareConfig{});
    DeviceSetupForm form(DeviceSetupForm::Kind::terminal, fixture.devices, fixture.host, fixture.practice);
    form.choose(choice);
    QCOMPARE(form.note(), note);
    // None of the three card machine choices is blocked, whatever the note says.
    QVERIFY(form.canSave());
  }

  // The till starts with its drawer through the printer and a sensor learned as openHigh. Choosing
  // the same connection again must keep openHigh. Moving to the practice drawer must store none,
  // since a signal learned from one drawer says nothing about another.
  void savingKeepsALearnedSensorOnlyForTheSameDrawer_data() {
    QTest::addColumn<int>("drawer");
    QTest::addColumn<int>("sensor");
    QTest::newRow("same connection") << int(DrawerDriver::printer) << int(DrawerSensor::openHigh);
    QTest::newRow("another connection") << int(DrawerDriver::practice) << int(DrawerSensor::none);
  }
  void savingKeepsALearnedSensorOnlyForTheSameDrawer() {
    QFETCH(int, drawer);
    QFETCH(int, sensor);
    HardwareConfig settings;
    settings.printer = PrinterDriver::practice;
    settings.drawer = DrawerDriver::printer;
    settings.drawerSensor = DrawerSensor::openHigh;
    HardwareCheckFixture fixture(settings);
    // A reference, so the check after the save reads the current count and not a copy taken before
    // it.
    const int& backs = fixture.host.backs;
    DeviceSetupForm form(DeviceSetupForm::Kind::drawer, fixture.devices, fixture.host, fixture.practice);
    form.choose(drawer);
    awaitTask(form.saveNow());
    QVERIFY(fixture.config->value().drawer == DrawerDriver(drawer));
    QVERIFY(fixture.config->value().drawerSensor == DrawerSensor(sensor));
    // The devices share one HardwareConfig, so saving the drawer form must leave the printer's
    // setting as it was.
    QVERIFY(fixture.config->value().printer == PrinterDriver::practice);
    QCOMPARE(backs, 1);
    QCOMPARE(fixture.log->entries().back().op, QStringLiteral("hardware settings saved"));
  }

  void theDisplayFormOffersTheOtherMonitors_data() {
    QTest::addColumn<bool>("listed");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("two besides the till's own")
        << true << QStringList{"Automatic", "Screen 2 · 1920 × 1080", "Screen 3 · 1280 × 800"};
    QTest::newRow("no monitor list") << false << QStringList{"Automatic"};
  }
  void theDisplayFormOffersTheOtherMonitors() {
    QFETCH(bool, listed);
    QFETCH(QStringList, labels);
    HardwareCheckFixture fixture(HardwareConfig{});
    // std::nullopt stands for having no monitor list. The explicit std::optional gives both arms
    // of the conditional a common type; a bare QList there wouldn't compile.
    DeviceSetupForm form(DeviceSetupForm::Kind::display, fixture.devices, fixture.host, fixture.practice,
                         listed ? std::optional(threeMonitors()) : std::nullopt);
    QStringList shown;
    for (const QVariant& choice : form.choices()) shown << choice.toMap().value("label").toString();
    QCOMPARE(shown, labels);
    QCOMPARE(form.title(), QStringLiteral("Customer display"));
    QCOMPARE(form.fieldLabel(), QStringLiteral("Screen"));
    QCOMPARE(form.fieldKey(), QStringLiteral("display-screen"));
    QCOMPARE(form.chosen(), 0);
  }

  // A choose of -1 leaves the form untouched, and an empty saved or stored stands for no monitor
  // set.
  void whatTheDisplayFormSaves_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("choose");
    QTest::addColumn<QString>("stored");
    // DISPLAY9 isn't among the three monitors, so the form shows 0, yet an untouched save must
    // still write DISPLAY9 back.
    QTest::newRow("unplugged monitor kept when untouched") << "DISPLAY9" << 0 << -1 << "DISPLAY9";
    // The form shows 0 here as well, but choose(0) is called. Comparing the shown and chosen
    // numbers can't tell this row from the one above, so the form has to know that a choice was
    // made.
    QTest::newRow("automatic chosen on purpose clears it") << "DISPLAY9" << 0 << 0 << "";
    QTest::newRow("plugged monitor shows as chosen") << "DISPLAY3" << 2 << -1 << "DISPLAY3";
    QTest::newRow("another monitor chosen") << "" << 0 << 1 << "DISPLAY2";
  }
  void whatTheDisplayFormSaves() {
    QFETCH(QString, saved);
    QFETCH(int, shown);
    QFETCH(int, choose);
    QFETCH(QString, stored);
    HardwareConfig settings;
    if (!saved.isEmpty()) settings.displayScreen = saved;
    HardwareCheckFixture fixture(settings);
    const int& backs = fixture.host.backs;
    DeviceSetupForm form(DeviceSetupForm::Kind::display, fixture.devices, fixture.host, fixture.practice,
                         threeMonitors());
    QCOMPARE(form.chosen(), shown);
    if (choose >= 0) form.choose(choose);
    awaitTask(form.saveNow());
    // An unset displayScreen reads as an empty string here, to match the table.
    QCOMPARE(fixture.config->value().displayScreen.value_or(QString()), stored);
    QCOMPARE(backs, 1);
  }

  void aFailedSaveKeepsTheFormOpen() {
    // With this store the save fails. The form must then show its message, stay where it is and
    // remain ready for another try, with the config still at its starting value, automatic.
    HardwareCheckFixture fixture(HardwareConfig{}, std::make_shared<BrokenStore>());
    const int& backs = fixture.host.backs;
    DeviceSetupForm form(DeviceSetupForm::Kind::terminal, fixture.devices, fixture.host, fixture.practice);
    form.choose(int(TerminalDriver::practice));
    awaitTask(form.saveNow());
    QCOMPARE(form.failure(), QStringLiteral("Something went wrong. Nothing was saved; please try again."));
    QCOMPARE(backs, 0);
    QVERIFY(fixture.config->value().terminal == TerminalDriver::automatic);
    QVERIFY(form.canSave());
  }

  // Saving the practice card machine in place of another card machine asks
  // for an approval first; a refusal saves nothing and says why. Saving it
  // again, or leaving it, asks nobody.
  void thePracticeMachineTakesAnApproval_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("asked");
    const int practice = int(TerminalDriver::practice);
    const int automatic = int(TerminalDriver::automatic);
    const int standalone = int(TerminalDriver::standalone);
    QTest::newRow("to practice, approved") << automatic << practice << true << practice << 1;
    // Starting from standalone shows that a refusal keeps the previous machine and doesn't fall
    // back to the default, automatic.
    QTest::newRow("to practice, refused") << standalone << practice << false << standalone << 1;
    // This row has no approver, so the save goes through because going from practice to practice
    // asks nobody.
    QTest::newRow("practice kept") << practice << practice << false << practice << 0;
    QTest::newRow("away from practice") << practice << automatic << false << automatic << 0;
  }
  void thePracticeMachineTakesAnApproval() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, approved);
    QFETCH(int, saved);
    QFETCH(int, asked);
    HardwareConfig settings;
    settings.terminal = static_cast<TerminalDriver>(from);
    HardwareCheckFixture fixture(settings);
    // Without an approver a request for approval is refused; in the rows where nobody is asked it
    // makes no difference.
    if (!approved) fixture.practice->approver.reset();
    DeviceSetupForm form(DeviceSetupForm::Kind::terminal, fixture.devices, fixture.host, fixture.practice);
    form.choose(to);
    awaitTask(form.saveNow());
    QCOMPARE(int(fixture.config->value().terminal), saved);
    QCOMPARE(fixture.practice->asked, asked);
    // Being asked isn't a refusal by itself: the first row has asked 1 but was approved, and the
    // last two weren't approved but have asked 0. That leaves the second row, where the form stays
    // open and shows a failure.
    const bool refused = asked == 1 && !approved;
    QCOMPARE(fixture.practice->chosen, asked == 1 && approved ? QStringList{"manager-1"} : QStringList{});
    QCOMPARE(fixture.host.backs, refused ? 0 : 1);
    QCOMPARE(form.failure().isEmpty(), !refused);
  }

  // An approved choice that cannot be saved is not journalled as made.
  void aPracticeMachineNotSavedIsNotJournalled() {
    // The approver is left in place, so the approval is given and it is the save that fails. That
    // is why asked reaches 1 while chosen stays empty.
    HardwareCheckFixture fixture(HardwareConfig{}, std::make_shared<BrokenStore>());
    DeviceSetupForm form(DeviceSetupForm::Kind::terminal, fixture.devices, fixture.host, fixture.practice);
    form.choose(int(TerminalDriver::practice));
    awaitTask(form.saveNow());
    QCOMPARE(fixture.practice->asked, 1);
    QVERIFY(fixture.practice->chosen.isEmpty());
  }

  void theDisplayFormDrawn() {
    HardwareCheckFixture fixture(HardwareConfig{});
    // Declared before the harness and so destroyed after it: the QML holds a plain pointer to this
    // form and must be gone first.
    DeviceSetupForm form(DeviceSetupForm::Kind::display, fixture.devices, fixture.host, fixture.practice,
                         threeMonitors());
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, {{"form", QVariant::fromValue(&form)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    harness.click("display-screen");
    harness.settle();
    harness.saveScreen("device-setup-display-monitors");
  }

  void theDrawerFormDrawn() {
    HardwareCheckFixture fixture(HardwareConfig{});
    DeviceSetupForm form(DeviceSetupForm::Kind::drawer, fixture.devices, fixture.host, fixture.practice);
    form.choose(int(DrawerDriver::printer));
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, {{"form", QVariant::fromValue(&form)}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    // Unlike the display drawing, this one also checks that the field exists and the note is
    // visible before the picture is saved.
    QVERIFY(harness.find("drawer-connection"));
    QVERIFY(harness.find("device-setup-note")->isVisible());
    harness.saveScreen("device-setup-drawer-blocked");
  }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included after the class. Without
// it the meta-object through which QTest finds the slots would be missing and linking would fail.
QTEST_MAIN(TestDeviceSetupForm)
#include "tst_device_setup_form.moc"
