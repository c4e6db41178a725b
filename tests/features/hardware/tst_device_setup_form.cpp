// The drawer and card machine set-up forms: what each choice says, the block
// on a drawer through a printer that cannot open one, what a save stores
// (a learned drawer sensor kept only for the same connection), and the form
// drawn for review.
#include <QTest>

#include "features/hardware/presentation/device_setup_form.h"
#include "hardware_check_fixture.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

class TestDeviceSetupForm : public QObject {
  Q_OBJECT

 private slots:
  void drawerChoices_data() {
    QTest::addColumn<int>("printer");
    QTest::addColumn<int>("drawer");
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<QString>("note");
    QTest::newRow("print window, through it") << int(PrinterDriver::system) << int(DrawerDriver::printer) << false
                                              << "Set up the receipt printer first: the drawer plugs into it.";
    QTest::newRow("print window, none") << int(PrinterDriver::system) << int(DrawerDriver::none) << true << "";
    QTest::newRow("practice printer, through it")
        << int(PrinterDriver::practice) << int(DrawerDriver::printer) << true
        << "Plug the drawer’s cable into the socket on the back of the receipt printer.";
    QTest::newRow("practice drawer") << int(PrinterDriver::system) << int(DrawerDriver::practice) << true << "";
  }
  void drawerChoices() {
    QFETCH(int, printer);
    QFETCH(int, drawer);
    QFETCH(bool, canSave);
    QFETCH(QString, note);
    HardwareConfig settings;
    settings.printer = PrinterDriver(printer);
    HardwareCheckFixture fixture(settings);
    DeviceSetupForm form(DeviceSetupForm::Kind::drawer, fixture.devices, {});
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
    DeviceSetupForm form(DeviceSetupForm::Kind::terminal, fixture.devices, {});
    form.choose(choice);
    QCOMPARE(form.note(), note);
    QVERIFY(form.canSave());
  }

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
    int backs = 0;
    DeviceSetupForm form(DeviceSetupForm::Kind::drawer, fixture.devices, [&backs] { ++backs; });
    form.choose(drawer);
    awaitTask(form.saveNow());
    QVERIFY(fixture.config->value().drawer == DrawerDriver(drawer));
    QVERIFY(fixture.config->value().drawerSensor == DrawerSensor(sensor));
    QVERIFY(fixture.config->value().printer == PrinterDriver::practice);
    QCOMPARE(backs, 1);
    QCOMPARE(fixture.log->entries().back().op, QStringLiteral("hardware settings saved"));
  }

  void theDrawerFormDrawn() {
    HardwareCheckFixture fixture(HardwareConfig{});
    DeviceSetupForm form(DeviceSetupForm::Kind::drawer, fixture.devices, {});
    form.choose(int(DrawerDriver::printer));
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel.Hardware\n"
                          "Item { id: root; width: 1440; height: 900; property var form\n"
                          "  function open() { dialog.open() }\n"
                          "  DeviceSetupDialog { id: dialog; anchors.fill: parent; form: root.form } }\n",
                          {{"form", QVariant::fromValue(&form)}}),
             qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    QVERIFY(harness.find("drawer-connection"));
    QVERIFY(harness.find("device-setup-note")->isVisible());
    harness.saveScreen("device-setup-drawer-blocked");
  }
};

QTEST_MAIN(TestDeviceSetupForm)
#include "tst_device_setup_form.moc"
