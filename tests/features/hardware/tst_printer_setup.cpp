// The printer set-up form: a test page printed on a loopback network printer
// with the values on screen and nothing saved, the address that must be typed
// first, which changes clear a test's message, what a save stores and when it
// returns to the device list, a failed search and a failed save, every
// change announced to the screen, and the form drawn for review.
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

#include "core/hardware/hardware_exception.h"
#include "features/hardware/presentation/printer_setup.h"
#include "hardware_check_fixture.h"
#include "support/fake_printer.h"
#include "support/fake_serial_printer.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

// This is compared letter for letter with the form's text, so the curly apostrophe matters.
const QString kNoAddress = QStringLiteral("Type the printer’s address first.");

// The order counts: a test below looks up COM1 by its place, second in the list. The last field
// names the Windows printer that uses a port, which blocks that port's row.
const QList<FoundPrinter> kFound{
    {FoundKind::windows, "Kitchen", "Windows printer · USB", std::nullopt},
    {FoundKind::serial, "COM1", "Communications Port", QStringLiteral("Label printer")},
    {FoundKind::serial, "COM3", "USB Serial Port", std::nullopt},
};

// The list is kept in the lambda and the coroutine reads it from there, so the finder must live
// until the task it returned has finished.
PrinterSetup::Finder finds(QList<FoundPrinter> found) {
  return [found]() -> QCoro::Task<QList<FoundPrinter>> { co_return found; };
}

// The form as the dialog makes it, on this PC's printers, counting its backs.
struct Form {
  explicit Form(HardwareConfig settings, PrinterSetup::Finder finder = finds(kFound),
                std::shared_ptr<LocalStore> store = std::make_shared<MemoryLocalStore>())
      : fixture(settings, std::move(store)) {
    // The form is made in the body, after the members are initialised, because it uses the
    // fixture's devices and the host.
    setup = std::make_unique<PrinterSetup>(PrinterSetup::Inputs{.devices = fixture.devices,
                                                                .findPrinters = std::move(finder),
                                                                .tillLine = QStringLiteral("Till 2 · High Street"),
                                                                .host = host});
    // The form starts a search as soon as it is made. Waiting for its end here means that each
    // test starts from the finished list of rows.
    QTRY_VERIFY(!setup->searching());
  }

  HardwareCheckFixture fixture;
  CountingHost host;
  // A reference into `host`, so `host` must be declared before it. `setup` comes last and is
  // therefore destroyed first, while the devices and the host it uses still exist.
  int& backs = host.backs;
  std::unique_ptr<PrinterSetup> setup;
};

// Looks for the log entry instead of comparing settings, so it also notices a save that stored the
// same values as before.
bool saved(const HardwareCheckFixture& fixture) {
  const auto& entries = fixture.log->entries();
  return std::any_of(entries.cbegin(), entries.cend(),
                     [](const DeviceLogEntry& entry) { return entry.op == "hardware settings saved"; });
}

QStringList picksOf(const QVariantList& rows) {
  QStringList list;
  for (const QVariant& row : rows) list << row.toMap().value("pick").toString();
  return list;
}

// Which of the object's properties hold another value after `act` than
// before it without their change signal having been sent.
QStringList unannounced(QObject& object, const std::function<void()>& act) {
  // Each property is read and its change signal watched before `act` runs, then read again after
  // it. A property whose value differs and whose signal was not sent is one the screen would go on
  // showing with its old value.
  const QMetaObject* meta = object.metaObject();
  QVariantList before;
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  // Starting at `propertyOffset()` leaves out what is inherited, such as `objectName`. The lists
  // start at 0, so later look-ups subtract the offset from the index.
  for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
    const QMetaProperty property = meta->property(index);
    before << property.read(&object);
    // A property without a change signal gets no spy, and so is reported if its value changes.
    spies.push_back(property.hasNotifySignal() ? std::make_unique<QSignalSpy>(&object, property.notifySignal())
                                               : nullptr);
  }
  act();
  QStringList silent;
  for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
    const QMetaProperty property = meta->property(index);
    const auto& spy = spies.at(index - meta->propertyOffset());
    const bool announced = spy && !spy->isEmpty();
    // A signal sent without a change of value is not reported, and one signal shared by several
    // properties counts for each of them.
    if (property.read(&object) != before.at(index - meta->propertyOffset()) && !announced) silent << property.name();
  }
  return silent;
}

// The form is handed over through the root's `form` property, and the root's `open()` is what the
// tests can call from C++.
const QByteArray kDialog =
    "import QtQuick\nimport Vantrel.Hardware\n"
    "Item { id: root; width: 1440; height: 900; property var form\n"
    "  function open() { dialog.open() }\n"
    "  PrinterSetupDialog { id: dialog; anchors.fill: parent; form: root.form } }\n";

}  // namespace

// Tests call `printTestNow()` and `saveNow()` through `awaitTask`, so the results can be checked
// on the next line. Where a button is clicked instead, the test has to wait for the result itself.
class TestPrinterSetup : public QObject {
  Q_OBJECT

 private slots:
  void aTestPagePrintsOnTheNetworkPrinterWithoutSaving() {
    FakePrinter printer;
    Form form(HardwareConfig{});
    form.setup->choose("network");
    // The spaces are there on purpose: the page still has to reach 127.0.0.1.
    form.setup->setHost(" 127.0.0.1 ");
    form.setup->setPort(QString::number(printer.port()));
    form.setup->chooseProfile("generic-58");

    awaitTask(form.setup->printTestNow());

    QVERIFY2(form.setup->messageIsSuccess(), qPrintable(form.setup->message()));
    QVERIFY(form.setup->message().startsWith("It works · "));
    QVERIFY(form.setup->message().endsWith(" s"));
    // "High Street" comes from the till line given to the form, and the model's name from the
    // profile chosen above. Both on paper show that the page was made from what is on the form.
    QVERIFY(printer.received().contains("High Street"));
    QVERIFY(printer.received().contains("Other receipt printer (58 mm)"));
    // Nothing was stored and the till's own printer was not used.
    QVERIFY(form.fixture.config->value() == HardwareConfig{});
    QVERIFY(!saved(form.fixture));
    // The form prints through a connection of its own, so the till's device log stays empty.
    QVERIFY(form.fixture.log->entries().empty());
    form.setup->goBack();
    QCOMPARE(form.backs, 1);
    QVERIFY(form.fixture.config->value() == HardwareConfig{});
  }

  void aTestPageTakesTheUnsavedPortSettings() {
    FakeSerialPrinter printer;
    Form form(HardwareConfig{}, finds({{FoundKind::serial, printer.port(), "USB Serial Port", std::nullopt}}));
    form.setup->choose("s:" + printer.port());
    // The speed is set after the port is picked and is not saved. The 9600 found in the printed
    // page below therefore comes from the form.
    form.setup->chooseBaud(9600);

    awaitTask(form.setup->printTestNow());

    QVERIFY2(form.setup->messageIsSuccess(), qPrintable(form.setup->message()));
    QVERIFY(printer.received().contains(QByteArray("Serial ") + printer.port().toUtf8()));
    QVERIFY(printer.received().contains("9600"));
    form.setup->goBack();
    QVERIFY(form.fixture.config->value() == HardwareConfig{});
    QVERIFY(!saved(form.fixture));
  }

  void aTestPageOnAPrinterThatIsNotThereSaysWhy() {
    Form form(HardwareConfig{});
    form.setup->choose("network");
    form.setup->setHost("127.0.0.1");
    // Nothing listens on this port, so the connection fails and the form has to explain why.
    form.setup->setPort(QString::number(FakePrinter::unusedPort()));

    awaitTask(form.setup->printTestNow());

    QVERIFY(!form.setup->messageIsSuccess());
    QCOMPARE(form.setup->message(), deviceMessage(DeviceProblem::notAnswering, DeviceKind::printer));
    // After a failure the button has its usual text and works again, so the test can be repeated
    // at once.
    QCOMPARE(form.setup->testText(), QStringLiteral("Print test page"));
    QVERIFY(form.setup->canTest());
  }

  void anAddressMustBeTypedFirst_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::newRow("no host") << ""
                             << "9100";
    QTest::newRow("port 0") << "127.0.0.1"
                            << "0";
    QTest::newRow("port 65536") << "127.0.0.1"
                                << "65536";
    QTest::newRow("letters") << "127.0.0.1"
                             << "nine";
  }
  void anAddressMustBeTypedFirst() {
    QFETCH(QString, host);
    QFETCH(QString, port);
    FakePrinter printer;
    Form form(HardwareConfig{});
    form.setup->choose("network");
    form.setup->setHost(host);
    form.setup->setPort(port);

    awaitTask(form.setup->printTestNow());
    // The form keeps two texts apart: `error` for something wrong in what was typed, and `message`
    // for the outcome of a test page. No test was run, so the message stays empty.
    QCOMPARE(form.setup->error(), kNoAddress);
    QCOMPARE(form.setup->message(), QString());
    // A save makes the same check on the address as a test page does, and neither stores anything
    // nor leaves the form.
    awaitTask(form.setup->saveNow());
    QCOMPARE(form.setup->error(), kNoAddress);

    QCOMPARE(printer.connectionsAccepted(), 0);
    QVERIFY(!saved(form.fixture));
    QCOMPARE(form.backs, 0);
    // Picking another row clears it.
    form.setup->choose("practice");
    QCOMPARE(form.setup->error(), QString());
  }

  void whichChangesClearATestMessage_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("clears");
    QTest::newRow("model") << "model" << true;
    // Among the port settings a new speed clears the message, while data bits, parity, stop bits
    // and flow control leave it standing.
    QTest::newRow("baud rate") << "baud" << true;
    QTest::newRow("data bits") << "dataBits" << false;
    QTest::newRow("parity") << "parity" << false;
    QTest::newRow("stop bits") << "stopBits" << false;
    QTest::newRow("flow control") << "flow" << false;
    QTest::newRow("another row") << "pick" << true;
  }
  void whichChangesClearATestMessage() {
    QFETCH(QString, change);
    QFETCH(bool, clears);
    Form form(HardwareConfig{});
    form.setup->choose("network");
    form.setup->setHost("127.0.0.1");
    form.setup->setPort(QString::number(FakePrinter::unusedPort()));
    // A test on an unused port fails and leaves a message, which is what the change below may or
    // may not clear.
    awaitTask(form.setup->printTestNow());
    QVERIFY(!form.setup->message().isEmpty());

    if (change == "model") form.setup->chooseProfile("epson-tm-t88");
    if (change == "baud") form.setup->chooseBaud(9600);
    if (change == "dataBits") form.setup->chooseDataBits(7);
    if (change == "parity") form.setup->chooseParity(int(SerialParity::odd));
    if (change == "stopBits") form.setup->chooseStopBits(2);
    if (change == "flow") form.setup->chooseFlow(int(SerialFlow::hardware));
    if (change == "pick") form.setup->choose("s:COM3");

    QCOMPARE(form.setup->message().isEmpty(), clears);
  }

  void everyChangeReachesTheScreen_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"pick", "serial pick", "model", "baud", "dataBits", "parity", "stopBits", "flow", "host",
                               "port", "more", "test page", "save", "look again"}) {
      // The row's name doubles as the change to make, so a new entry in the list above also needs
      // its own line in the test.
      QTest::newRow(change) << QString::fromLatin1(change);
    }
  }
  void everyChangeReachesTheScreen() {
    QFETCH(QString, change);
    Form form(HardwareConfig{});
    form.setup->choose("network");
    form.setup->setHost("127.0.0.1");
    form.setup->setPort(QString::number(FakePrinter::unusedPort()));
    // The form starts with an address and a message from a failed test, so a change that clears
    // the message has something to clear, and that must be announced as well.
    awaitTask(form.setup->printTestNow());
    PrinterSetup& setup = *form.setup;
    const QStringList silent = unannounced(setup, [&] {
      if (change == "pick") setup.choose("practice");
      if (change == "serial pick") setup.choose("s:COM3");
      if (change == "model") setup.chooseProfile("epson-tm-t88");
      if (change == "baud") setup.chooseBaud(9600);
      if (change == "dataBits") setup.chooseDataBits(7);
      if (change == "parity") setup.chooseParity(int(SerialParity::odd));
      if (change == "stopBits") setup.chooseStopBits(2);
      if (change == "flow") setup.chooseFlow(int(SerialFlow::hardware));
      if (change == "host") setup.setHost("");
      if (change == "port") setup.setPort("9101");
      if (change == "more") setup.toggleMore();
      if (change == "test page") awaitTask(setup.printTestNow());
      if (change == "save") awaitTask(setup.saveNow());
      if (change == "look again") {
        setup.lookAgain();
        // Within the lambda a failed wait returns from the lambda alone, and the comparison after
        // it still runs.
        QTRY_VERIFY(!setup.searching());
      }
    });
    // Comparing with an empty list makes a failure print the names of the properties that changed
    // in silence.
    QCOMPARE(silent, QStringList());
  }

  void theFormOpensOnWhatIsSaved_data() {
    QTest::addColumn<bool>("windowChosen");
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("canSave");
    // Until a row has been picked there is nothing to save, and the note asks for a choice. Once
    // the print window has been chosen on purpose, the same driver can be saved.
    QTest::newRow("never picked") << false << ""
                                  << "Pick the receipt printer on the left." << false;
    QTest::newRow("print window chosen")
        << true << "system"
        << "Every receipt opens the print window. Pick a receipt printer to print straight away and open the drawer."
        << true;
  }
  void theFormOpensOnWhatIsSaved() {
    QFETCH(bool, windowChosen);
    QFETCH(QString, pick);
    QFETCH(QString, note);
    QFETCH(bool, canSave);
    HardwareConfig settings;
    settings.printWindowChosen = windowChosen;
    Form form(settings);
    QCOMPARE(form.setup->pick(), pick);
    QCOMPARE(form.setup->note(), note);
    QCOMPARE(form.setup->canSave(), canSave);
    QVERIFY(!form.setup->escpos());
  }

  void aSaveStoresTheFormAndReturns() {
    HardwareConfig settings;
    settings.printer = PrinterDriver::escpos;
    settings.connection = QueueConnection{"Kitchen"};
    settings.drawer = DrawerDriver::printer;
    Form form(settings);
    QCOMPARE(form.setup->pick(), QStringLiteral("w:Kitchen"));
    // The form moves from a queue to a COM port, so the whole connection is replaced, not one
    // field of it.
    form.setup->choose("s:COM3");
    form.setup->chooseBaud(38400);
    form.setup->chooseFlow(int(SerialFlow::software));
    form.setup->chooseProfile("citizen-ct-s310");

    awaitTask(form.setup->saveNow());

    const HardwareConfig& now = form.fixture.config->value();
    QVERIFY(now.printer == PrinterDriver::escpos);
    // The settings not named here keep their defaults, so this also checks that the save changed
    // no more than the speed and the flow control.
    QVERIFY(now.connection == std::optional<PrinterConnection>(
                                  SerialConnection{.port = "COM3", .baud = 38400, .flow = SerialFlow::software}));
    QCOMPARE(now.printerProfileId, std::optional<QString>("citizen-ct-s310"));
    QVERIFY(now.drawer == DrawerDriver::printer);
    QVERIFY(saved(form.fixture));
    QCOMPARE(form.backs, 1);
    // The till's own printer now describes itself with the new model, port and speed, so the save
    // reached the devices in use as well as the stored settings.
    QCOMPARE(form.fixture.devices->printer()->describe(), QStringLiteral("Citizen CT-S310II · Serial COM3 · 38400"));
  }

  void aPortUsedByAWindowsPrinterCannotBePicked() {
    Form form(HardwareConfig{});
    // Choosing a blocked row does nothing, so the pick stays empty, as it was when the form
    // opened.
    form.setup->choose("s:COM1");
    QCOMPARE(form.setup->pick(), QString());
    const auto rows = form.setup->rows();
    QCOMPARE(rows.at(1).toMap().value("blocked").toString(),
             QStringLiteral("Used by the Windows printer Label printer"));
  }

  void aFailedSaveKeepsTheFormAndTheSettings() {
    // This store makes the save fail. The form must then stay open with its button ready for
    // another try, and the settings must be as before.
    Form form(HardwareConfig{}, finds(kFound), std::make_shared<BrokenStore>());
    form.setup->choose("practice");
    awaitTask(form.setup->saveNow());
    QCOMPARE(form.setup->error(), QStringLiteral("Something went wrong. Nothing was saved; please try again."));
    QCOMPARE(form.setup->saveText(), QStringLiteral("Save"));
    QVERIFY(form.setup->canSave());
    QCOMPARE(form.backs, 0);
    QVERIFY(form.fixture.config->value() == HardwareConfig{});
  }

  void aFailedSearchStillOffersTheSavedAndFixedRows() {
    HardwareConfig settings;
    settings.printer = PrinterDriver::escpos;
    settings.connection = SerialConnection{.port = "COM7"};
    // The finder counts through a reference, so the counter is declared before the form and
    // outlives it.
    int searches = 0;
    Form form(settings, [&searches]() -> QCoro::Task<QList<FoundPrinter>> {
      ++searches;
      throw std::runtime_error("spooler stopped");
      // This line isn't reached, but `co_return` is what makes the lambda a coroutine. Without it
      // the exception would leave the call itself instead of arriving through the awaited task.
      co_return {};
    });
    QCOMPARE(form.setup->searchFailure(), QStringLiteral("Couldn’t look at this PC’s printers. Try again."));
    QCOMPARE(picksOf(form.setup->rows()), (QStringList{"s:COM7", "network", "system", "practice"}));
    form.setup->lookAgain();
    QTRY_VERIFY(!form.setup->searching());
    // One search ran when the form was made and one for `lookAgain()`, so a failure doesn't stop
    // the form from trying again.
    QCOMPARE(searches, 2);
  }

  void theFormDrawn() {
    FakePrinter printer;
    HardwareConfig settings;
    settings.printer = PrinterDriver::escpos;
    // This queue is not among the printers found, so the first picture shows the row for a saved
    // printer that is gone.
    settings.connection = QueueConnection{"Old Epson TM-T20"};
    Form form(settings);
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"form", QVariant::fromValue(form.setup.get())}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    QVERIFY(harness.find("printer-look-again"));
    QVERIFY(harness.find("printer-model")->isVisible());
    harness.saveScreen("printer-setup-saved-queue-gone");

    harness.click("printer-row-s:COM3");
    harness.settle();
    QCOMPARE(form.setup->pick(), QStringLiteral("s:COM3"));
    harness.click("printer-more-settings");
    harness.settle();
    QVERIFY(harness.find("printer-flow")->isVisible());
    harness.saveScreen("printer-setup-serial-more-settings");

    harness.click("printer-row-network");
    harness.settle();
    // The click gives the field the focus, so that the typed address goes there and through the
    // screen into the form.
    harness.click("printer-host");
    harness.type("127.0.0.1");
    harness.settle();
    QCOMPARE(form.setup->host(), QStringLiteral("127.0.0.1"));
    // The port is set on the form directly, as the loopback printer's number differs between runs.
    form.setup->setPort(QString::number(printer.port()));
    harness.click("printer-test-page");
    // The click starts the test page without waiting for it, so this waits until the form has a
    // message.
    QTRY_VERIFY(!form.setup->message().isEmpty());
    harness.settle();
    QVERIFY(harness.find("printer-message")->isVisible());
    harness.saveScreen("printer-setup-network-test-page");

    harness.click("printer-row-system");
    harness.settle();
    // The print window has no printer to send a test page to directly, so the button is hidden on
    // that row.
    QVERIFY(!harness.find("printer-test-page")->isVisible());
    harness.saveScreen("printer-setup-print-window");
  }

  void nothingPickedDrawn() {
    Form form(HardwareConfig{});
    QmlHarness harness;
    QVERIFY2(harness.load(kDialog, {{"form", QVariant::fromValue(form.setup.get())}}), qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    QVERIFY(harness.find("printer-note")->isVisible());
    // With nothing picked, pressing Save must leave the form open, so no return to the device list
    // is counted.
    harness.click("printer-save");
    harness.settle();
    QCOMPARE(form.backs, 0);
    harness.saveScreen("printer-setup-nothing-picked");
  }
};

// As the test class is declared in this .cpp file, its moc code is included right after this line.
QTEST_MAIN(TestPrinterSetup)
#include "tst_printer_setup.moc"
