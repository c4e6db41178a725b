// The status strip's lights from the device readings, the polled readings on
// the fake clock (one at a time, a scanner seen and then gone), and the drawer
// watch: an opening the till did not cause is logged and journalled once,
// never for an opening the till made in the last 15 seconds.
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <deque>

#include "core/hardware/status_lights.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

// Checks the lights at two levels: table rows feed printerLight(), tillLight() and displayLight()
// plain values, and later tests build StatusLights over TillDevices, or a PolledReading or
// DrawerWatch alone, and let time pass. Readings change through shared PracticeFaults, a captured
// vendor list or the queue in SensorDrawer, and show once the fake clock reaches the next poll.
// Tests that need other than default settings save them before building TillDevices. The drawer
// watch tests observe two outlets, the shared DeviceLog and the journal callback.
Q_DECLARE_METATYPE(DeviceLight)
Q_DECLARE_METATYPE(HardwareConfig)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Without words the second field is nullopt, not an empty string, so light(Light::active) matches
// only a light that carries no words at all.
DeviceLight light(Light which, const char* words = nullptr) {
  return DeviceLight{which, words ? std::optional<QString>(QString::fromUtf8(words)) : std::nullopt};
}

// The message is a marker that appears in no expected light, so a row passes only when the words
// are chosen from the state and not copied from the device's own message.
DeviceStatus statusIn(DeviceState state) {
  DeviceStatus status;
  status.state = state;
  status.message = QStringLiteral("said");
  return status;
}

// A drawer whose sensor readings the test lines up; an empty queue throws.
class SensorDrawer final : public CashDrawer {
 public:
  // Next reading at the front. A nullopt entry means the sensor answered but cannot tell, which
  // differs from an empty queue, where the read itself fails.
  std::deque<std::optional<bool>> readings;
  QString describe() const override { return QStringLiteral("sensor drawer"); }
  bool connected() const override { return true; }
  QCoro::Task<> open() override { co_return; }
  // Each call uses up one reading, so the number of reads matters as well as their values. The
  // throw happens inside the coroutine and therefore reaches the caller when the task is awaited.
  QCoro::Task<std::optional<bool>> isOpen() override {
    if (readings.empty()) throw std::runtime_error("sensor gone");
    const std::optional<bool> reading = readings.front();
    readings.pop_front();
    co_return reading;
  }
};

}  // namespace

// QtTest uses one object for the whole run and calls init() and cleanup() around each data row as
// well as each plain test, so no row sees log entries or settings left by the row before.
class TestStatusLights : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The clock comes first here and goes last in cleanup(), so the log and the settings live
    // wholly within its lifetime.
    _clock = std::make_unique<FakeClock>();
    _log = std::make_shared<DeviceLog>();
    // Saves go to a store in memory, so a test starts from the defaults whatever an earlier one
    // saved.
    _config = std::make_shared<HardwareConfigNotifier>(HardwareConfig::defaults(), std::make_shared<MemoryLocalStore>(),
                                                       _log);
  }
  void cleanup() {
    _config.reset();
    _log.reset();
    _clock.reset();
  }

  void printerLightFromItsStatus_data() {
    QTest::addColumn<HardwareConfig>("config");
    QTest::addColumn<std::optional<DeviceStatus>>("status");
    QTest::addColumn<DeviceLight>("expected");
    const HardwareConfig escpos = HardwareConfig::defaults().copyWith({.printer = PrinterDriver::escpos});
    const HardwareConfig window = HardwareConfig::defaults().copyWith({.printWindowChosen = true});
    // The status passed in is ready, yet the light stays inactive: the print window setting is
    // judged before the status.
    QTest::newRow("print window, even picked")
        << window << std::optional(statusIn(DeviceState::ready)) << light(Light::inactive, "Not set up");
    // No status at all and a status whose state is unknown are both inactive but have different
    // words, "Not connected" here and "Not known" in the next row.
    QTest::newRow("no reading yet") << escpos << std::optional<DeviceStatus>()
                                    << light(Light::inactive, "Not connected");
    QTest::newRow("unknown") << escpos << std::optional(statusIn(DeviceState::unknown))
                             << light(Light::inactive, "Not known");
    QTest::newRow("ready") << escpos << std::optional(statusIn(DeviceState::ready)) << light(Light::active);
    // A busy printer is a working one, so it gives the same wordless active light as ready.
    QTest::newRow("busy") << escpos << std::optional(statusIn(DeviceState::busy)) << light(Light::active);
    QTest::newRow("paper out") << escpos << std::optional(statusIn(DeviceState::paperOut))
                               << light(Light::problem, "Out of paper");
    QTest::newRow("lid open") << escpos << std::optional(statusIn(DeviceState::coverOpen))
                              << light(Light::problem, "Lid open");
    QTest::newRow("offline") << escpos << std::optional(statusIn(DeviceState::offline))
                             << light(Light::problem, "Not answering");
    // Inactive, not a problem, although a printer driver is chosen: this state is kept apart from
    // offline, which does count as trouble.
    QTest::newRow("not set up") << escpos << std::optional(statusIn(DeviceState::notSetUp))
                                << light(Light::inactive, "Not set up");
  }
  void printerLightFromItsStatus() {
    QFETCH(HardwareConfig, config);
    QFETCH(std::optional<DeviceStatus>, status);
    QFETCH(DeviceLight, expected);
    QCOMPARE(printerLight(config, status), expected);
  }

  void tillLightFromTheDrawer_data() {
    QTest::addColumn<DrawerDriver>("drawer");
    QTest::addColumn<std::optional<bool>>("open");
    QTest::addColumn<DeviceLight>("printer");
    QTest::addColumn<DeviceLight>("expected");
    const DeviceLight fine = light(Light::active);
    const DeviceLight paperOut = light(Light::problem, "Out of paper");
    // The reading says open, but with no drawer configured it is ignored.
    QTest::newRow("no drawer") << DrawerDriver::none << std::optional<bool>(true) << fine
                               << light(Light::inactive, "No drawer set up");
    // The drawer's own reading outranks the printer's light: the words are "Drawer open", not "Out
    // of paper".
    QTest::newRow("open while the printer is in trouble")
        << DrawerDriver::printer << std::optional<bool>(true) << paperOut << light(Light::problem, "Drawer open");
    QTest::newRow("shut on a working printer") << DrawerDriver::printer << std::optional<bool>(false) << fine << fine;
    // With no reading from the drawer and its printer in trouble, the till light goes inactive and
    // does not repeat the printer's problem.
    QTest::newRow("unknown on a printer in trouble")
        << DrawerDriver::printer << std::optional<bool>() << paperOut << light(Light::inactive, "Not connected");
    // The practice drawer does not hang off the printer, so the paper problem leaves its light
    // active.
    QTest::newRow("practice") << DrawerDriver::practice << std::optional<bool>(false) << paperOut << fine;
  }
  void tillLightFromTheDrawer() {
    QFETCH(DrawerDriver, drawer);
    QFETCH(std::optional<bool>, open);
    QFETCH(DeviceLight, printer);
    QFETCH(DeviceLight, expected);
    QCOMPARE(tillLight(HardwareConfig::defaults().copyWith({.drawer = drawer}), open, printer), expected);
  }

  void displayLightFromTheMonitors() {
    // The flags are judged from left to right. While the first is false the answer is "Checking";
    // once it is true, a false second flag gives "Not connected".
    QCOMPARE(displayLight(false, false, false, false), light(Light::inactive, "Checking"));
    QCOMPARE(displayLight(true, false, false, false), light(Light::inactive, "Not connected"));
    QCOMPARE(displayLight(true, true, false, false), light(Light::inactive, "No second screen"));
    // Differs from the call above only in the last flag, which turns a missing screen from merely
    // inactive into a problem.
    QCOMPARE(displayLight(true, true, false, true), light(Light::problem, "Screen unplugged"));
    QCOMPARE(displayLight(true, true, true, false), light(Light::active));
  }

  void theDefaultTillShowsNothingSetUp() {
    auto devices =
        std::make_shared<TillDevices>(_config, _log, std::make_shared<PracticeFaults>(), TillDevices::Services{});
    StatusLights lights(devices, std::make_shared<PrinterStatusWatch>(devices));
    // Read straight after construction with no clock advance, so the lights must have sensible
    // values before the first poll falls due.
    QCOMPARE(lights.printer(), light(Light::inactive, "Not set up"));
    QCOMPARE(lights.till(), light(Light::inactive, "No drawer set up"));
    QCOMPARE(lights.card(), light(Light::inactive, "Not set up"));
    QCOMPARE(lights.scanner(), light(Light::inactive, "Not connected"));
  }

  void aReceiptPrinterWithoutAConnectionIsNotAnswering() {
    // Saved before TillDevices is built, with a driver but no connection. Such a printer reports
    // offline, which printerLight() words as "Not answering" and not as "Not set up".
    awaitTask(_config->save(HardwareConfig::defaults().copyWith({.printer = PrinterDriver::escpos})));
    auto devices =
        std::make_shared<TillDevices>(_config, _log, std::make_shared<PracticeFaults>(), TillDevices::Services{});
    StatusLights lights(devices, std::make_shared<PrinterStatusWatch>(devices));
    QCOMPARE(lights.printer(), light(Light::problem, "Not answering"));
  }

  void thePracticeDrawerAndCardMachineShowTheirReadings() {
    // Held here as well as by the devices, so a fault set later in the test is seen by the next
    // reading.
    auto faults = std::make_shared<PracticeFaults>();
    awaitTask(_config->save(HardwareConfig::defaults().copyWith(
        {.printer = PrinterDriver::practice, .drawer = DrawerDriver::practice, .terminal = TerminalDriver::practice})));
    auto devices = std::make_shared<TillDevices>(_config, _log, faults, TillDevices::Services{});
    StatusLights lights(devices, std::make_shared<PrinterStatusWatch>(devices));
    QCOMPARE(lights.till(), light(Light::active));
    QCOMPARE(lights.card(), light(Light::active));

    // Open until 10 s from now. The check comes after 3 s, well inside that span, so the drawer's
    // next reading finds it open.
    faults->drawerOpenUntil = _clock->pcNow() + 10s;
    faults->set(DeviceKind::terminal, PracticeFault::offline);
    _clock->advance(3s);
    QCOMPARE(lights.till(), light(Light::problem, "Drawer open"));
    // The card machine is read once a minute.
    QCOMPARE(lights.card(), light(Light::active));
    // 3 s + 57 s = 60 s, the moment the card machine's next reading is due and its fault first
    // shows.
    _clock->advance(57s);
    QCOMPARE(lights.card(), light(Light::problem, "Not answering"));
  }

  void aScannerSeenAndThenGoneIsAProblem() {
    // This vendor stays in the list throughout and never lights the scanner by itself; the one
    // added below does.
    QList<int> vendors{0x046D};
    auto devices =
        std::make_shared<TillDevices>(_config, _log, std::make_shared<PracticeFaults>(), TillDevices::Services{});
    // The list is captured by reference so that later assignments reach the next read. It is
    // declared before the lights and so outlives them.
    StatusLights lights(devices, std::make_shared<PrinterStatusWatch>(devices),
                        [&vendors]() -> QCoro::Task<QList<int>> { co_return vendors; });
    QCOMPARE(lights.scanner(), light(Light::inactive, "Not connected"));
    vendors = {0x046D, 0x05E0};
    _clock->advance(5s);
    QCOMPARE(lights.scanner(), light(Light::active));
    // The same list as at the start, but now it gives a problem instead of "Not connected": the
    // light remembers that a scanner was seen.
    vendors = {0x046D};
    _clock->advance(5s);
    QCOMPARE(lights.scanner(), light(Light::problem, "Not found"));
  }

  void aSlowReadingIsNotAskedAgainMeanwhile() {
    int reads = 0;
    // A reading is due every 3 s but takes 10 s, so several due times pass while the first is
    // still waiting.
    PolledReading<int> poll(3s, QStringLiteral("slow"), [&reads]() -> QCoro::Task<int> {
      // Counted before the wait, so this is the number of reads begun, not finished.
      ++reads;
      co_await sleepFor(10s);
      co_return reads;
    });
    // The due times at 3, 6 and 9 s have passed, and the read begun at construction is still the
    // only one.
    _clock->advance(9s);
    QCOMPARE(reads, 1);
    // At 10 s the first read ends. Its value is the counter at that moment, so 1 also shows that
    // no second read had begun.
    _clock->advance(1s);
    QCOMPARE(poll.value(), 1);
    // Now at 12 s, the next multiple of 3 s after the read ended, polling resumes with a second
    // read.
    _clock->advance(2s);
    QCOMPARE(reads, 2);
  }

  // --- the drawer watch ---

  void drawerWatchLogsOnlyAnOpeningFromShut_data() {
    QTest::addColumn<QList<int>>("readings");  // 0 shut, 1 open, -1 cannot tell
    QTest::addColumn<int>("openings");
    QTest::newRow("shut, open") << QList<int>{0, 1} << 1;
    QTest::newRow("stays open: logged once") << QList<int>{0, 1, 1, 1} << 1;
    // An opening needs a reading known to be shut before it. Going from unknown to open might be a
    // drawer that was open all along.
    QTest::newRow("unknown, open") << QList<int>{-1, 1} << 0;
    QTest::newRow("open from the start") << QList<int>{1, 1} << 0;
    // The shut reading in between arms the watch again, so the second opening counts too.
    QTest::newRow("two openings") << QList<int>{0, 1, 0, 1} << 2;
  }
  void drawerWatchLogsOnlyAnOpeningFromShut() {
    QFETCH(QList<int>, readings);
    QFETCH(int, openings);
    auto drawer = std::make_shared<SensorDrawer>();
    // -1 becomes nullopt; 0 and 1 become false and true.
    for (int reading : readings) drawer->readings.push_back(reading < 0 ? std::nullopt : std::optional<bool>(reading));
    QList<Instant> journalled;
    DrawerWatch watch([drawer] { return drawer; }, _log,
                      [&journalled](Instant at) -> QCoro::Task<> {
                        journalled.append(at);
                        co_return;
                      });
    watch.start();
    // The first reading comes 3 s after start(), not at once, so 3 s for each reading uses up the
    // row exactly: {0, 1} is read at 3 s and 6 s.
    _clock->advance(3s * readings.size());

    QCOMPARE(journalled.size(), openings);
    // An exact match, so shut and unknown readings must leave no entry either.
    QCOMPARE(qsizetype(_log->entries().size()), qsizetype(openings));
    if (openings > 0) {
      QCOMPARE(_log->entries().back().op, QStringLiteral("opened without a sale"));
      QCOMPARE(_log->entries().back().code, QStringLiteral("opened-without-sale"));
      QVERIFY(_log->entries().back().source == LogSource::drawer);
    }
  }

  void anOpeningByTheTillIsExcusedForFifteenSeconds_data() {
    QTest::addColumn<int>("secondsAfterKick");
    QTest::addColumn<int>("openings");
    // The two rows sit on either side of the 15 s limit.
    QTest::newRow("within 15 s") << 14 << 0;
    QTest::newRow("16 s later") << 16 << 1;
  }
  void anOpeningByTheTillIsExcusedForFifteenSeconds() {
    QFETCH(int, secondsAfterKick);
    QFETCH(int, openings);
    auto drawer = std::make_shared<SensorDrawer>();
    drawer->readings = {false, true};
    int journalled = 0;
    DrawerWatch watch([drawer] { return drawer; }, _log,
                      [&journalled](Instant) -> QCoro::Task<> {
                        ++journalled;
                        co_return;
                      });
    // The watch is never started; check() is called by hand. This first call reads shut, without
    // which the later open reading would not count in either row.
    awaitTask(watch.check());
    // The log is how the watch learns of the till's own opening: no drawer is opened here, only an
    // "open drawer" entry added.
    _log->add(DeviceLog::newEntry(LogSource::drawer, QStringLiteral("open drawer"), true));
    _clock->advance(std::chrono::seconds(secondsAfterKick));
    awaitTask(watch.check());
    QCOMPARE(journalled, openings);
  }

  void aFailedJournalCountsTheOpeningAgain() {
    auto drawer = std::make_shared<SensorDrawer>();
    drawer->readings = {false, true, true};
    int calls = 0;
    DrawerWatch watch([drawer] { return drawer; }, _log,
                      [&calls](Instant) -> QCoro::Task<> {
                        // The counter rises before the throw, so the failed attempt is included in
                        // calls.
                        if (++calls == 1) throw std::runtime_error("journal locked");
                        co_return;
                      });
    awaitTask(watch.check());
    // Shut to open, and the journal throws. check() must absorb that, and must not take open as
    // the last reading, or the next check would see no change.
    awaitTask(watch.check());
    // The sensor still says open, but the opening is tried again: one failed call and one good one
    // make 2.
    awaitTask(watch.check());
    QCOMPARE(calls, 2);
    // A sensor that cannot be read changes nothing and is only reported.
    awaitTask(watch.check());
    QCOMPARE(calls, 2);
  }

  void stoppingForgetsTheLastReading() {
    auto drawer = std::make_shared<SensorDrawer>();
    drawer->readings = {false, true};
    int calls = 0;
    DrawerWatch watch([drawer] { return drawer; }, _log,
                      [&calls](Instant) -> QCoro::Task<> {
                        ++calls;
                        co_return;
                      });
    watch.start();
    // Uses up the shut reading.
    _clock->advance(3s);
    watch.stop();
    QVERIFY(!watch.running());
    // The open reading comes after this restart. Had stop() kept the shut one, the pair would
    // count as an opening and calls would be 1.
    watch.start();
    _clock->advance(3s);
    QCOMPARE(calls, 0);
  }

 private:
  std::unique_ptr<FakeClock> _clock;
  // Shared with the settings, the devices and the drawer watch, so an entry a test adds is seen by
  // the watch.
  std::shared_ptr<DeviceLog> _log;
  std::shared_ptr<HardwareConfigNotifier> _config;
};

// No GUI application is needed, since the second-screen light is tested through plain flags. The
// .moc include below is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStatusLights)
#include "tst_status_lights.moc"
