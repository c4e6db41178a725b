// The System diagnostics dialog's rules: what each device's row and card say
// for each setting, the tests each card runs with the practice devices and
// their faults, the drawer question when the sensor can't be learned, the
// scan test and its log entry, the drawer sensor, "Back" forgetting results,
// and the version taps that unlock the Data tab.
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "hardware_check_fixture.h"
#include "keelson/errors.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

// Lets a settings value travel in a QVariant, which is how QTest tables hold their cells. The
// macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(HardwareConfig)

namespace {

// A map without a chip gives an empty string, since a missing key reads as an empty map.
QString chipText(const QVariantMap& map) { return map.value("chip").toMap().value("text").toString(); }

// Takes the first row of the given kind. The "<no row>" answer keeps a missing row apart from a
// row that is there but has no chip, which gives an empty string.
QString rowChip(const HardwareCheckController& controller, const QString& kind) {
  for (const QVariant& row : controller.rows()) {
    if (row.toMap().value("kind") == kind) return chipText(row.toMap());
  }
  return QStringLiteral("<no row>");
}

// Runs a test to its end, moving the fake clock on while the practice
// devices take their time.
void finish(QCoro::Task<>&& task, FakeClock& clock) {
  // At most 200 steps of 100 ms, so 20 seconds of fake time: a test that gets stuck fails the
  // check below instead of hanging the run. Events are handled after each step so that queued work
  // can carry the task on.
  for (int i = 0; i < 200 && !task.isReady(); ++i) {
    clock.advance(100ms);
    QCoreApplication::processEvents();
  }
  QVERIFY(task.isReady());
}

// Starts from the default settings and lets the caller change a few fields, so a table row can
// hold its settings in one expression.
HardwareConfig with(std::function<void(HardwareConfig&)> change) {
  HardwareConfig config;
  change(config);
  return config;
}

}  // namespace

// The fixture stands in for everything around the controller: settings, device log, practice
// faults, monitors, and the answers staff would give. Its inputs() goes to the constructor,
// optionally with the device whose card is shown first. Tests then start a device test or call a
// dialog action, move the fake clock by hand, and read the outcome from card() and rows(). No test
// waits for real device time, so a coroutine that sleeps on the clock stays suspended until the
// clock is advanced.
class TestHardwareCheckController : public QObject {
  Q_OBJECT

 private slots:
  // An empty test or setup means the card has no such button text. A "*" after the setup text
  // marks it as the primary button, and faults counts the practice faults offered.
  void cards_data() {
    QTest::addColumn<HardwareConfig>("settings");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("test");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("faults");

    QTest::newRow("print window") << HardwareConfig{} << "printer"
                                  << "Not set up"
                                  << "Not set up"
                                  << "Print test page"
                                  << "Set up*" << 0;
    // The card names the practice printer and offers its test and four faults, while the row's
    // chip still reads "Not set up".
    QTest::newRow("practice printer") << practiceTill() << "printer"
                                      << "Not set up"
                                      << "Practice printer"
                                      << "Print test page"
                                      << "Change" << 4;
    QTest::newRow("no drawer") << HardwareConfig{} << "drawer"
                               << "Not connected"
                               << "Not connected"
                               << ""
                               << "Set up*" << 0;
    QTest::newRow("practice drawer") << practiceTill() << "drawer"
                                     << "Active"
                                     << "Practice drawer"
                                     << "Open drawer"
                                     << "Change" << 2;
    // Both fields are set, because a drawer through the printer opens by way of the printer
    // driver. It offers two faults, the same number as the practice drawer.
    QTest::newRow("drawer on practice printer") << with([](HardwareConfig& c) {
      c.printer = PrinterDriver::practice;
      c.drawer = DrawerDriver::printer;
    }) << "drawer"
                                                << "Active"
                                                << "Through the receipt printer"
                                                << "Open drawer"
                                                << "Change" << 2;
    QTest::newRow("card machine not linked")
        << with([](HardwareConfig& c) { c.terminal = TerminalDriver::standalone; }) << "terminal"
        << "Not linked"
        << "Not linked"
        << ""
        << "Change" << 0;
    QTest::newRow("practice card machine") << practiceTill() << "terminal"
                                           << "Active"
                                           << "Practice card machine"
                                           << "Take 1p"
                                           << "Change" << 6;
    // The scanner has neither a test nor a set-up button: it is tested by scanning something,
    // which the scan test below covers.
    QTest::newRow("scanner") << HardwareConfig{} << "scanner"
                             << "No scan yet"
                             << "No scan yet"
                             << ""
                             << "" << 0;
  }
  void cards() {
    QFETCH(HardwareConfig, settings);
    QFETCH(QString, kind);
    QFETCH(QString, row);
    QFETCH(QString, description);
    QFETCH(QString, test);
    QFETCH(QString, setup);
    QFETCH(int, faults);
    HardwareCheckFixture fixture(settings);
    // kindFromName gives an optional result that is dereferenced unchecked, so the kind column may
    // hold only names it knows.
    HardwareCheckController controller(fixture.inputs(), *kindFromName(kind));
    // The sensor reading is waited for first, so the card isn't read while a reading is still
    // under way.
    awaitTask(controller.readSensor());
    const QVariantMap card = controller.card();
    QCOMPARE(card.value("kind").toString(), kind);
    QCOMPARE(rowChip(controller, kind), row);
    // Compared by its start, because a card can add to its description: the practice drawer's goes
    // on with " · Closed" or " · Open". On a mismatch the whole text is printed.
    QVERIFY2(card.value("description").toString().startsWith(description),
             qPrintable(card.value("description").toString()));
    QCOMPARE(card.value("testText").toString(), test);
    // Joins the text and the primary flag into one value, so "Set up" with the flag gives "Set
    // up*" and "Change" without it stays "Change".
    QCOMPARE(card.value("setupText").toString() + (card.value("setupPrimary").toBool() ? "*" : ""), setup);
    QCOMPARE(card.value("faults").toList().size(), faults);
  }

  // The buttons column is the test text, a slash and the set-up text: "Show test/Change" has both,
  // "Show test/" has no set-up button and "/" has neither.
  void displayCards_data() {
    QTest::addColumn<bool>("listAvailable");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("problem");
    QTest::addColumn<int>("others");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("buttons");
    QTest::newRow("no monitor list") << false << "" << false << 0 << "Opens in a new browser tab"
                                     << "Show test/";
    QTest::newRow("one other, chosen") << true << "1920 × 1080" << false << 1 << "Second screen · 1920 × 1080"
                                       << "Show test/";
    // Change appears from two other screens on; with one there is nothing to choose between.
    QTest::newRow("two others, chosen") << true << "1920 × 1080" << false << 2 << "Second screen · 1920 × 1080"
                                        << "Show test/Change";
    // This row and the next differ only in the problem flag: a screen that was expected and is
    // missing gets another text than a till with no second screen.
    QTest::newRow("screen lost") << true << "" << true << 0 << "The customer’s screen isn’t found"
                                 << "/";
    QTest::newRow("none found") << true << "" << false << 0 << "No second screen found"
                                << "/";
  }
  void displayCards() {
    QFETCH(bool, listAvailable);
    QFETCH(QString, chosen);
    QFETCH(bool, problem);
    QFETCH(int, others);
    QFETCH(QString, description);
    QFETCH(QString, buttons);
    HardwareCheckFixture fixture(HardwareConfig{});
    // An empty chosen becomes std::nullopt, meaning no screen is in use, and not a screen with an
    // empty name.
    fixture.monitors =
        DisplayMonitors{listAvailable, chosen.isEmpty() ? std::nullopt : std::optional(chosen), problem, others};
    HardwareCheckController controller(fixture.inputs(), DeviceKind::display);
    const QVariantMap card = controller.card();
    QCOMPARE(card.value("description").toString(), description);
    QCOMPARE(card.value("testText").toString() + "/" + card.value("setupText").toString(), buttons);
    QCOMPARE(rowChip(controller, "display"), chosen.isEmpty() ? QStringLiteral("Not open") : QStringLiteral("Active"));
  }

  // A display whose process is not running on its chosen screen says so,
  // and the card is drawn afresh when that changes.
  void aDisplayThatIsNotRunningIsNotAnswering() {
    HardwareCheckFixture fixture(HardwareConfig{});
    fixture.monitors = DisplayMonitors{true, QStringLiteral("1920 × 1080"), false, 1};
    // The inputs are taken as a local copy so that displayState can be added before the controller
    // is built from them.
    HardwareCheckController::Inputs inputs = fixture.inputs();
    auto state = std::make_shared<ValueNotifier>();
    inputs.displayState = state;
    HardwareCheckController controller(inputs, DeviceKind::display);
    // Made after the controller, so anything emitted during construction isn't counted.
    QSignalSpy changed(&controller, &HardwareCheckController::changed);
    QCOMPARE(rowChip(controller, "display"), QStringLiteral("Active"));

    // The new state is put in place before the signal goes out, because the controller looks at
    // the monitors again when it is told of a change. Emitting first would draw the card from the
    // old state.
    fixture.monitors.notAnswering = true;
    emit state->changed();
    // One notice from the display must give one redraw.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(rowChip(controller, "display"), QStringLiteral("Not answering"));
    // The test can still be shown: it starts the display again.
    QCOMPARE(controller.card().value("testText").toString(), QStringLiteral("Show test"));
  }

  // The line column needs to be just a part of the result text, in any case, so "paper" is enough
  // for the printer that is out of paper. Fault numbers are passed as int and turned back into
  // PracticeFault in the test.
  void practiceTests_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("line");
    QTest::newRow("printer works") << "printer" << int(PracticeFault::none) << "It works";
    QTest::newRow("printer out of paper") << "printer" << int(PracticeFault::paperOut) << "paper";
    QTest::newRow("drawer works") << "drawer" << int(PracticeFault::none) << "It works";
    QTest::newRow("drawer not answering")
        << "drawer" << int(PracticeFault::offline) << "The cash drawer isn’t working.";
    QTest::newRow("1p taken") << "terminal" << int(PracticeFault::none) << "It works";
    QTest::newRow("declined") << "terminal" << int(PracticeFault::declined)
                              << "The card was declined. Ask for another way to pay.";
    QTest::newRow("signature") << "terminal" << int(PracticeFault::signature)
                               << "The signature didn’t match, so the card was declined.";
    QTest::newRow("lost touch") << "terminal" << int(PracticeFault::lostTouch) << "The card was declined.";
  }
  void practiceTests() {
    QFETCH(QString, kind);
    QFETCH(int, fault);
    QFETCH(QString, line);
    HardwareCheckFixture fixture(practiceTill());
    HardwareCheckController controller(fixture.inputs(), *kindFromName(kind));
    // The controller takes the fault as text, the way a choice arrives from the dialog. The next
    // check reads it back from the shared faults, which the practice devices use.
    controller.choosePracticeFault(kind, QString::number(fault));
    QCOMPARE(fixture.faults->of(*kindFromName(kind)), PracticeFault(fault));
    auto test = controller.test(*kindFromName(kind));
    // Up to 20 seconds of fake time. Events aren't pumped here, so these tests must be able to
    // finish on clock steps alone.
    for (int i = 0; i < 200 && !test.isReady(); ++i) fixture.clock.advance(100ms);
    QVERIFY(test.isReady());
    // The mark that a test is running must be gone once the task has ended.
    QVERIFY(!controller.underTest(*kindFromName(kind)));
    const QString text = controller.card().value("result").toMap().value("text").toString();
    QVERIFY2(text.contains(line, Qt::CaseInsensitive), qPrintable(text));
  }

  void aDrawerOnAPrinterWithoutAPinAsksAndForgetsALearnedSensor_data() {
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("line");
    QTest::newRow("yes") << true << "It works · 0.8 s";
    QTest::newRow("no") << false << "The cash drawer didn’t open. Check its cable is in the printer, then try again.";
  }
  void aDrawerOnAPrinterWithoutAPinAsksAndForgetsALearnedSensor() {
    QFETCH(bool, opened);
    QFETCH(QString, line);
    HardwareCheckFixture fixture(with([](HardwareConfig& c) {
      c.printer = PrinterDriver::practice;
      c.drawer = DrawerDriver::printer;
      // A sensor learned earlier, which this printer can't confirm. The test must drop it, so the
      // saved value ends as none whether staff answer yes or no.
      c.drawerSensor = DrawerSensor::openLow;
    }));
    // The answer the fixture gives when asked whether the drawer opened.
    fixture.drawerOpened = opened;
    HardwareCheckController controller(fixture.inputs(), DeviceKind::drawer);
    auto test = controller.test(DeviceKind::drawer);
    // Checked before the clock moves: the task runs at once up to its first wait, so the button
    // already says that the drawer is being opened.
    QCOMPARE(controller.card().value("testText").toString(), QStringLiteral("Opening…"));
    for (int i = 0; i < 100 && !test.isReady(); ++i) {
      fixture.clock.advance(100ms);
      QCoreApplication::processEvents();
    }
    QVERIFY(test.isReady());
    QCOMPARE(fixture.config->value().drawerSensor, DrawerSensor::none);
    QCOMPARE(fixture.drawerQuestions, 1);
    // On a yes the line carries the time taken, 0.8 s on the fake clock; on a no it carries advice
    // and no time.
    QCOMPARE(controller.card().value("result").toMap().value("text").toString(), line);
  }

  void theScanTestLogsTheScanWithoutACardNumber() {
    HardwareCheckFixture fixture(HardwareConfig{});
    HardwareCheckController controller(fixture.inputs(), DeviceKind::scanner);
    // A scan of nothing but spaces isn't a scan: it must neither reach the log nor change the row.
    controller.scanned(QStringLiteral("   "));
    QVERIFY(fixture.log->entries().empty());
    QCOMPARE(rowChip(controller, "scanner"), QStringLiteral("No scan yet"));

    // The spaces and the line end around the code are trimmed before it is shown and logged.
    controller.scanned(QStringLiteral("  5012345678900 \n"));
    QCOMPARE(controller.card().value("description").toString(), QStringLiteral("Read 5012345678900"));
    QCOMPARE(controller.card().value("result").toMap().value("text").toString(), QStringLiteral("It works"));
    QCOMPARE(rowChip(controller, "scanner"), QStringLiteral("Active"));
    // A reference into the log, used up before the next scan adds an entry. The check after that
    // scan calls back() again.
    const DeviceLogEntry& entry = fixture.log->entries().back();
    QCOMPARE(entry.op, QStringLiteral("scan test"));
    QVERIFY(entry.source == LogSource::scanner);
    QCOMPARE(entry.detail, std::optional<QString>(QStringLiteral("5012345678900")));
    // A scan has no start to measure from, so its entry carries no duration.
    QVERIFY(!entry.ms);

    // A number that looks like a payment card's is still shown on the card, so staff see that the
    // scanner works, but the log gets a fixed text in its place.
    controller.scanned(QStringLiteral("4111111111111111"));
    QCOMPARE(controller.card().value("description").toString(), QStringLiteral("Read 4111111111111111"));
    QCOMPARE(fixture.log->entries().back().detail, std::optional<QString>(QStringLiteral("[card number removed]")));
  }

  void theDrawerSensorIsReadEveryTwoSecondsUntilClosed() {
    HardwareCheckFixture fixture(practiceTill());
    HardwareCheckController controller(fixture.inputs(), DeviceKind::drawer);
    // Runs what is due at the present moment, which gives the first reading without moving time
    // on.
    fixture.clock.runDue();
    QCOMPARE(controller.card().value("description").toString(), QStringLiteral("Practice drawer · Closed"));
    // Opened with the key: seen at the next reading.
    fixture.faults->drawerOpenUntil = fixture.clock.pcNow() + 5s;
    // The drawer is set to stay open for 5 seconds from now, and the next reading falls at 2
    // seconds, so it reads Open.
    fixture.clock.advance(2s);
    QCOMPARE(controller.card().value("description").toString(), QStringLiteral("Practice drawer · Open"));
    // Now 6 seconds after opening, one past the limit, so the latest reading finds the drawer
    // closed.
    fixture.clock.advance(4s);
    QCOMPARE(controller.card().value("description").toString(), QStringLiteral("Practice drawer · Closed"));
    controller.close();
    fixture.faults->drawerOpenUntil = fixture.clock.pcNow() + 5s;
    // After 4 of the 5 seconds the drawer is still open, and two readings would have fallen due.
    // The card still says Closed, which shows that close() ended the readings.
    fixture.clock.advance(4s);
    QCOMPARE(controller.card().value("description").toString(), QStringLiteral("Practice drawer · Closed"));
  }

  void backForgetsResultsAndTheLastProblemShowsAgain() {
    HardwareCheckFixture fixture(practiceTill());
    HardwareCheckController controller(fixture.inputs(), DeviceKind::printer);
    // The failing test comes first, so the log holds a problem by the time the second one
    // succeeds. While the dialog keeps its results, the card shows the newer success.
    fixture.faults->set(DeviceKind::printer, PracticeFault::offline);
    finish(controller.test(DeviceKind::printer), fixture.clock);
    fixture.faults->set(DeviceKind::printer, PracticeFault::none);
    finish(controller.test(DeviceKind::printer), fixture.clock);
    QVERIFY(controller.card().value("result").toMap().value("text").toString().startsWith("It works"));
    QSignalSpy setUp(&controller, &HardwareCheckController::setUpRequested);
    controller.setUp(QStringLiteral("printer"));
    QCOMPARE(setUp.size(), 1);
    controller.back();
    // With the result forgotten, the card falls back to the problem in the log. Only the start is
    // compared, because a time follows it.
    QVERIFY2(controller.card().value("result").toMap().value("text").toString().startsWith("Last problem "),
             qPrintable(controller.card().value("result").toMap().value("text").toString()));
  }

  void changeOpensTheDevicesFormAndBackDropsIt_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("printer") << "printer"
                             << "Receipt printer";
    QTest::newRow("drawer") << "drawer"
                            << "Cash drawer";
    QTest::newRow("card machine") << "terminal"
                                  << "Card machine";
    QTest::newRow("customer display") << "display"
                                      << "Customer display";
  }
  void changeOpensTheDevicesFormAndBackDropsIt() {
    QFETCH(QString, kind);
    QFETCH(QString, title);
    HardwareCheckFixture fixture(practiceTill());
    // Built without a device kind, unlike most tests here, so setUp has to find the form from the
    // kind it is given.
    HardwareCheckController controller(fixture.inputs());
    controller.setUp(kind);
    QCOMPARE(controller.formKind(), kind);
    QVERIFY(controller.form());
    QCOMPARE(controller.form()->property("title").toString(), title);
    // A QPointer turns null when its object is destroyed, so it can show that the form is really
    // gone and not merely let go by the controller.
    QPointer<QObject> form = controller.form();
    controller.back();
    QCOMPARE(controller.formKind(), QString());
    QVERIFY(!controller.form());
    // The controller drops the form at once, but its deletion may wait for the event loop, so this
    // check keeps handling events until it has happened.
    QTRY_VERIFY(form.isNull());
  }

  // displayCards hands the controller a finished DisplayMonitors; here it has to be worked out
  // from a monitor list and the saved screen. With nothing saved and one other screen, that screen
  // is used: A, at 1920 × 1080.
  void theDisplayCardFollowsTheMonitorList_data() {
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("others");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("change");
    QTest::newRow("no list") << false << 0 << ""
                             << "Opens in a new browser tab" << false;
    QTest::newRow("one other screen") << true << 1 << ""
                                      << "Second screen · 1920 × 1080" << false;
    QTest::newRow("two other screens, second chosen") << true << 2 << "B"
                                                      << "Second screen · 1280 × 800" << true;
    // B is saved but only the till's own screen is listed, so the screen counts as lost. The next
    // row has the same list with nothing saved, and then there is simply no second screen.
    QTest::newRow("chosen screen unplugged") << true << 0 << "B"
                                             << "The customer’s screen isn’t found" << false;
    QTest::newRow("till's own screen only") << true << 0 << ""
                                            << "No second screen found" << false;
  }
  void theDisplayCardFollowsTheMonitorList() {
    QFETCH(bool, listed);
    QFETCH(int, others);
    QFETCH(QString, saved);
    QFETCH(QString, description);
    QFETCH(bool, change);
    HardwareConfig settings;
    if (!saved.isEmpty()) settings.displayScreen = saved;
    HardwareCheckFixture fixture(settings);
    // The till's own screen is the primary one and doesn't count among the others.
    QList<MonitorInfo> monitors{{.id = "TILL", .width = 1440, .height = 900, .primary = true}};
    if (others > 0) monitors << MonitorInfo{.id = "A", .width = 1920, .height = 1080};
    if (others > 1) monitors << MonitorInfo{.id = "B", .width = 1280, .height = 800};
    // Left unset when there is no list, which must read differently from a list holding just the
    // till's screen.
    if (listed) fixture.monitorList = monitors;
    fixture.monitorsFromList = true;
    HardwareCheckController controller(fixture.inputs(), DeviceKind::display);
    QCOMPARE(controller.card().value("description").toString(), description);
    QCOMPARE(controller.card().value("setupText").toString() == "Change", change);
  }

  // The tab column is the position to land on. Data comes last, so it is 1 after Devices and 2
  // when Updates stands between them; a refused code leaves the dialog on 0.
  void versionTapsOpenTheDataTab_data() {
    QTest::addColumn<bool>("updates");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("tab");
    QTest::newRow("without updates") << false << true << QStringList{"Devices", "Data"} << 1;
    QTest::newRow("with updates") << true << true << QStringList{"Devices", "Updates", "Data"} << 2;
    QTest::newRow("code refused") << false << false << QStringList{"Devices"} << 0;
  }
  void versionTapsOpenTheDataTab() {
    QFETCH(bool, updates);
    QFETCH(bool, accepted);
    QFETCH(QStringList, tabs);
    QFETCH(int, tab);
    HardwareCheckFixture fixture(HardwareConfig{});
    fixture.updatesEnabled = updates;
    fixture.codeAccepted = accepted;
    HardwareCheckController controller(fixture.inputs());
    // Has to come before the taps, so that the fixture is there to answer when the code is asked
    // for.
    fixture.answerCodes(controller);
    QCOMPARE(controller.version(), QStringLiteral("Version 1.7.0"));
    controller.versionTapped();
    fixture.clock.advance(1s);
    controller.versionTapped();
    QCOMPARE(fixture.codeQuestions, 0);
    fixture.clock.advance(1s);
    // The taps fall at 0, 1 and 2 seconds. The third completes three within two seconds and asks
    // for the code; after two, nothing was asked.
    controller.versionTapped();
    QCOMPARE(fixture.codeQuestions, 1);
    QCOMPARE(controller.tabs(), QVariantList(tabs.begin(), tabs.end()));
    QCOMPARE(controller.tab(), tab);
    // A refused code starts the count again from nothing.
    controller.versionTapped();
    controller.versionTapped();
    // Two more taps are one short of a new series, so the count of questions stays at 1. The rows
    // with an accepted code must give the same.
    QCOMPARE(fixture.codeQuestions, 1);
  }

  void aTestOutlivingTheDialogChangesNothing() {
    HardwareCheckFixture fixture(practiceTill());
    // Held by pointer so that it can be destroyed while its test is still running.
    auto controller = std::make_unique<HardwareCheckController>(fixture.inputs(), DeviceKind::drawer);
    HardwareConfig settings = practiceTill();
    settings.drawer = DrawerDriver::printer;
    // Saved after the controller was built, so the drawer now goes through the practice printer,
    // the connection on which a test ends by asking staff whether the drawer opened.
    awaitTask(fixture.config->save(settings));
    auto test = controller->test(DeviceKind::drawer);
    // The task is suspended inside the controller's test at this point. When it resumes it must
    // notice that the controller has gone and touch nothing of it.
    controller.reset();
    // One second is enough for the opening, which takes 0.8 s in the test above. The task still
    // ends, but nobody is asked about the drawer.
    fixture.clock.advance(1s);
    QVERIFY(test.isReady());
    QCOMPARE(fixture.drawerQuestions, 0);
  }
};

QTEST_MAIN(TestHardwareCheckController)
#include "tst_hardware_check_controller.moc"
