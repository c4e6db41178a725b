// The device choice: which printer, drawer and card machine the settings give,
// rebuilt the moment a save lands; the card questions the payment screens
// ask; opening the drawer for cash; and the printer status that follows each
// printer operation, once at a time.
#include <QSignalSpy>
#include <QTest>

#include <chrono>

#include "core/hardware/till_devices.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

// Follows a saved setting through to the device it produces. HardwareConfigNotifier and
// LinkedCardMachineNotifier are the two inputs that make TillDevices choose again, and the
// optional services passed to it decide what it can build. Tests save settings before or after
// constructing the devices, then ask for the printer, drawer or terminal and look at its
// description, its result or the shared DeviceLog. Waits run on the fake clock, while network
// printer traffic goes through a real socket and has to be polled for.
Q_DECLARE_METATYPE(TerminalDriver)
Q_DECLARE_METATYPE(LinkedCardMachine)

namespace {

// The card payments service's machine, as far as the device choice can see it.
class LinkedTerminal final : public CardTerminal {
 public:
  // The description is whatever TillDevices passes to the maker, so tests can read back which name
  // it chose.
  explicit LinkedTerminal(QString describe) : _describe(std::move(describe)) {}
  QString describe() const override { return _describe; }
  // The mark that tells this terminal from the unlinked one used when no machine can be reached.
  bool linked() const override { return true; }
  // Approves without waiting and returns the caller's reference, so a result can be matched to its
  // request.
  QCoro::Task<CardResult> charge(qint64, QString reference, CardChargeOptions) override {
    co_return CardResult{.outcome = CardOutcome::approved, .reference = reference};
  }
  QCoro::Task<std::optional<CardResult>> recover(QString, CardRecoverOptions) override { co_return std::nullopt; }
  QCoro::Task<> cancel(QString, bool) override { co_return; }
  QCoro::Task<DeviceStatus> status() override { co_return DeviceStatus{}; }

 private:
  QString _describe;
};

// Passes the name on unchanged and makes a new terminal for each call.
LinkedTerminalMaker linkedMaker() {
  return [](QString describe) { return std::make_shared<LinkedTerminal>(std::move(describe)); };
}

// A loaded state with no id means it is known that there is no machine. That differs from a
// default LinkedCardMachine{}, where the answer has not arrived yet.
LinkedCardMachine loadedWith(std::optional<QString> id) {
  return LinkedCardMachine{.loaded = true, .failed = false, .id = std::move(id)};
}

}  // namespace

class TestTillDevices : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _clock = std::make_unique<FakeClock>();
    _log = std::make_shared<DeviceLog>();
    _faults = std::make_shared<PracticeFaults>();
    // Shares the log, and saves to memory, so each test begins from the default settings.
    _config = std::make_shared<HardwareConfigNotifier>(HardwareConfig::defaults(), std::make_shared<MemoryLocalStore>(),
                                                       _log);
  }
  void cleanup() {
    _config.reset();
    _log.reset();
    _clock.reset();
  }

  void theDefaultPrintWindowPrintsNothingUntilPicked() {
    QStringList printed;
    TillDevices devices(_config, _log, _faults,
                        {.printWindow = [&printed](QList<ReceiptLine>, QString title) -> QCoro::Task<> {
                          printed.append(title);
                          co_return;
                        }});
    // There is a printer object even when nothing is set up: it answers status with offline and
    // refuses to print by throwing, so callers need no null check.
    QCOMPARE(devices.printer()->describe(), QStringLiteral("Not set up"));
    QCOMPARE(awaitTask(devices.printer()->status()).state, DeviceState::offline);
    QVERIFY_THROWS_EXCEPTION(HardwareException, awaitTask(devices.printer()->print({}, QStringLiteral("receipt"))));

    // Saved after the devices were built: the same TillDevices must give a different printer from
    // now on, which is why printer() is asked for again below.
    awaitTask(_config->save(HardwareConfig::defaults().copyWith({.printWindowChosen = true})));

    QCOMPARE(devices.printer()->describe(), QStringLiteral("Print window"));
    awaitTask(devices.printer()->print({}, QStringLiteral("receipt 5")));
    // Exactly one title, so the refused print above never reached the print window.
    QCOMPARE(printed, QStringList{QStringLiteral("receipt 5")});
  }

  void aReceiptPrinterWithoutAConnectionIsNamedAfterItsModel() {
    // The profile id is what gives the printer its name, even though there is no connection to
    // reach it by.
    awaitTask(_config->save(HardwareConfig::defaults().copyWith(
        {.printer = PrinterDriver::escpos, .printerProfileId = QStringLiteral("epson-tm-t20")})));
    TillDevices devices(_config, _log, _faults, {});
    QCOMPARE(devices.printer()->describe(), QStringLiteral("Epson TM-T20"));
    const DeviceStatus status = awaitTask(devices.printer()->status());
    QCOMPARE(status.state, DeviceState::offline);
    // The state is offline, but the message explains that the printer is not set up.
    QCOMPARE(status.message, deviceMessage(DeviceProblem::notSetUp, DeviceKind::printer));
  }

  void aSavedNetworkPrinterPrintsAndKicksTheDrawerAtOnce() {
    // Declared before the devices so that it is still listening while they use it.
    FakePrinter fake;
    TillDevices devices(_config, _log, _faults, {});
    // Attached before the save, so that the rebuild it sets off is counted.
    QSignalSpy rebuilt(&devices, &TillDevices::devicesChanged);
    awaitTask(_config->save(HardwareConfig::defaults().copyWith(
        {.printer = PrinterDriver::escpos,
         .connection = PrinterConnection(NetworkConnection{QStringLiteral("127.0.0.1"), fake.port()}),
         .drawer = DrawerDriver::printer})));
    // One save changes driver, connection and drawer together and gives one signal, not one for
    // each setting.
    QCOMPARE(rebuilt.count(), 1);

    awaitTask(devices.printer()->print({ReceiptLine(QStringLiteral("Corner Shop"))}, QStringLiteral("receipt 1")));
    QVERIFY(awaitTask(openDrawerForCash(devices.drawer())));

    // Retried, because the bytes cross a real socket and may arrive after the print task has
    // finished.
    QTRY_VERIFY(fake.received().contains("Corner Shop"));
    QStringList ops;
    for (const DeviceLogEntry& entry : _log->entries()) ops.append(entry.op);
    // Each kick is logged once, by the printer, under the drawer's name.
    QCOMPARE(ops.filter(QStringLiteral("open")), QStringList{QStringLiteral("open drawer")});
    QVERIFY(ops.contains(QStringLiteral("print: receipt 1")));
  }

  void aDrawerOnThePracticePrinterKicksThroughIt() {
    awaitTask(_config->save(
        HardwareConfig::defaults().copyWith({.printer = PrinterDriver::practice, .drawer = DrawerDriver::printer})));
    TillDevices devices(_config, _log, _faults, {});
    // The fault is set on the drawer, not the printer, although the kick travels through the
    // printer.
    _faults->set(DeviceKind::drawer, PracticeFault::offline);

    // The task starts at once and then waits on the fake clock. Awaiting it without the advance
    // would leave it stuck, as nothing else moves the time.
    auto open = openDrawerForCash(devices.drawer());
    _clock->advance(100ms);
    // A failed kick comes back as false and not as an exception; the reason is found in the log
    // entry.
    QCOMPARE(awaitTask(open), false);
    QCOMPARE(_log->entries().back().op, QStringLiteral("open drawer"));
    QCOMPARE(_log->entries().back().code, QStringLiteral("offline"));
  }

  void openingForCashWithNoDrawerGivesFalseQuietly() {
    TillDevices devices(_config, _log, _faults, {});
    // Counted just before the call, so the comparison shows that a till without a drawer adds no
    // entry when it is asked to open one.
    const std::size_t before = _log->entries().size();
    QCOMPARE(awaitTask(openDrawerForCash(devices.drawer())), false);
    QCOMPARE(_log->entries().size(), before);
  }

  void cardQuestions_data() {
    QTest::addColumn<TerminalDriver>("driver");
    QTest::addColumn<LinkedCardMachine>("linked");
    QTest::addColumn<QString>("describe");
    QTest::addColumn<bool>("cashback");
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<bool>("active");
    // Known to have no linked machine, so payments are keyed in by hand and the card button is
    // active.
    QTest::newRow("auto, known to have none")
        << TerminalDriver::automatic << loadedWith(std::nullopt) << "Not linked" << false << true << true;
    // Nothing is known yet: keying in by hand is not offered, and cards are inactive until the
    // answer arrives.
    QTest::newRow("auto, still loading") << TerminalDriver::automatic << LinkedCardMachine{} << "Not linked" << false
                                         << false << false;
    // This row and the next two differ only in the form of the id, which decides both the name
    // shown and whether cashback is allowed.
    QTest::newRow("auto, Teya") << TerminalDriver::automatic << loadedWith(QStringLiteral("teya:1"))
                                << "Teya card machine" << false << false << true;
    QTest::newRow("auto, Dojo") << TerminalDriver::automatic << loadedWith(QStringLiteral("tm_1"))
                                << "Dojo card machine" << true << false << true;
    QTest::newRow("auto, Paymentsave") << TerminalDriver::automatic << loadedWith(QStringLiteral("a@b"))
                                       << "Paymentsave card machine" << false << false << true;
    // An explicit standalone choice wins over the linked id: the same id in automatic mode gives a
    // linked machine with cashback.
    QTest::newRow("standalone though linked")
        << TerminalDriver::standalone << loadedWith(QStringLiteral("tm_1")) << "Not linked" << false << true << true;
    QTest::newRow("practice") << TerminalDriver::practice << loadedWith(std::nullopt) << "Practice card machine" << true
                              << false << true;
  }
  void cardQuestions() {
    QFETCH(TerminalDriver, driver);
    QFETCH(LinkedCardMachine, linked);
    QFETCH(QString, describe);
    QFETCH(bool, cashback);
    QFETCH(bool, byHand);
    QFETCH(bool, active);
    awaitTask(_config->save(HardwareConfig::defaults().copyWith({.terminal = driver})));
    // Both services are needed: the notifier says which machine is linked, and the maker builds
    // the terminal for it.
    TillDevices devices(
        _config, _log, _faults,
        {.linkedTerminal = linkedMaker(), .linkedCardMachine = std::make_shared<LinkedCardMachineNotifier>(linked)});
    QCOMPARE(devices.terminal()->describe(), describe);
    QCOMPARE(devices.cashbackAllowed(), cashback);
    QCOMPARE(devices.cardByHand(), byHand);
    QCOMPARE(devices.cardActive(), active);
  }

  void theLinkedMachineTakesOverWhenItsIdArrives() {
    auto linked = std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{});
    TillDevices devices(_config, _log, _faults, {.linkedTerminal = linkedMaker(), .linkedCardMachine = linked});

    auto ready = devices.cardLinkReady();
    _clock->advance(1s);
    // Still waiting after 1 s with no id.
    QVERIFY(!ready.isReady());
    linked->set(loadedWith(QStringLiteral("tm_1")));
    // No further clock advance, so it is the id's arrival that ends the wait and not the 3 s
    // limit.
    awaitTask(ready);
    QCOMPARE(devices.terminal()->describe(), QStringLiteral("Dojo card machine"));
  }

  void theLinkWaitGivesUpAfterThreeSeconds() {
    TillDevices devices(_config, _log, _faults,
                        {.linkedCardMachine = std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{})});
    auto ready = devices.cardLinkReady();
    // 1 ms short of the limit; the next advance reaches 3 s exactly and ends the wait without an
    // error, though no id ever came.
    _clock->advance(2999ms);
    QVERIFY(!ready.isReady());
    _clock->advance(1ms);
    awaitTask(ready);
  }

  void aPaymentLeftInFlightIsFollowedUpThroughTheService() {
    awaitTask(_config->save(HardwareConfig::defaults().copyWith({.terminal = TerminalDriver::standalone})));
    // The settings choose a standalone machine, yet following up a payment still goes through the
    // service. With no id known, it gets the general name.
    TillDevices withService(_config, _log, _faults, {.linkedTerminal = linkedMaker()});
    QCOMPARE(withService.followUpTerminal()->describe(), QStringLiteral("Card machine"));
    TillDevices without(_config, _log, _faults, {});
    // Compares pointers: without the service the follow-up falls back to the very terminal used
    // for payments.
    QCOMPARE(without.followUpTerminal(), without.terminal());
  }

  // A till without the card payments service has no way to the linked
  // machine: it keys card payments in by hand, and nothing is left empty.
  void aLinkedMachineOutOfReachLeavesTheTillUnlinked() {
    auto linked = std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{});
    // A maker that is present but returns null, unlike the empty service in the test above.
    const LinkedTerminalMaker unreachable = [](QString) { return std::shared_ptr<CardTerminal>(); };
    TillDevices devices(_config, _log, _faults, {.linkedTerminal = unreachable, .linkedCardMachine = linked});
    // Arrives after construction, so the null comes up during a rebuild, and the terminal must
    // still not end up empty.
    linked->set(loadedWith(QStringLiteral("tm_1")));
    QVERIFY(devices.terminal());
    QVERIFY(!devices.terminal()->linked());
    QCOMPARE(devices.followUpTerminal(), devices.terminal());
  }

  void printerStatusFollowsPrinterOperationsOneAtATime() {
    FakePrinter fake;
    // Holds a reading at its first question until the fake clock has moved 500 ms, which keeps it
    // in progress long enough to ask again.
    fake.setSlowAnswer(1, 500ms);
    awaitTask(_config->save(HardwareConfig::defaults().copyWith(
        {.printer = PrinterDriver::escpos,
         .connection = PrinterConnection(NetworkConnection{QStringLiteral("127.0.0.1"), fake.port()})})));
    auto devices = std::make_shared<TillDevices>(_config, _log, _faults, TillDevices::Services{});
    PrinterStatusWatch watch(devices);
    QSignalSpy read(&watch, &PrinterStatusWatch::statusChanged);

    // A reading is under way (the printer answers slowly): more asks are dropped.
    QTRY_COMPARE(fake.questions().size(), 1);
    // The first question has been seen, so a reading is certainly in progress and both asks must
    // be dropped.
    watch.check();
    watch.check();
    _clock->advance(500ms);
    QTRY_COMPARE(read.count(), 1);
    QCOMPARE(watch.latest()->state, DeviceState::ready);
    // One reading asks three questions. A total of 3, not 6 or 9, shows that the two extra asks
    // were not queued for later.
    QTRY_COMPARE(fake.questions().size(), 3);

    // A printer "status" entry starts no reading; a test page entry does.
    DeviceLogEntry status = DeviceLog::newEntry(LogSource::printer, QStringLiteral("status"), false);
    _log->add(status);
    QCOMPARE(fake.questions().size(), 3);
    _log->add(DeviceLog::newEntry(LogSource::printer, QStringLiteral("test page"), true));
    // 3 from the first reading plus the slow first question of the second, which the next advance
    // lets finish.
    QTRY_COMPARE(fake.questions().size(), 4);
    _clock->advance(500ms);
    QTRY_COMPARE(read.count(), 2);

    // And every minute for a receipt printer.
    _clock->advance(60s);
    // Two finished readings make 6, and the minute's reading adds its first question, 7; the rest
    // wait for the slow answer.
    QTRY_COMPARE(fake.questions().size(), 7);
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  std::shared_ptr<DeviceLog> _log;
  // Not reset in cleanup(): init() replaces it, so faults set in one test do not reach the next.
  std::shared_ptr<PracticeFaults> _faults;
  std::shared_ptr<HardwareConfigNotifier> _config;
};

// A core application is enough here: sockets and timers need its event loop, but no window is
// opened.
QTEST_GUILESS_MAIN(TestTillDevices)
#include "tst_till_devices.moc"
