/*
 * Drives the System diagnostics dialog: it turns the devices, their log and the latest results
 * into rows and a card, runs the tests and opens the set-up forms. What is shown is worked out
 * afresh from current state on each read, so a change of state only needs changed to be emitted. A
 * test goes from runTest through test to action, which picks the work for that device. The waits
 * can end after the dialog has closed or been destroyed, so coroutines check a weak pointer to
 * _alive, and mostly _closed, before they touch members.
 */
#include "features/hardware/presentation/hardware_check_controller.h"

#include "core/hardware/cash_drawer.h"
#include "core/hardware/device_log.h"
#include "core/hardware/hardware_exception.h"
#include "core/hardware/practice_faults.h"
#include "features/hardware/presentation/device_setup_form.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/platform/stopwatch.h"

namespace {

// The order of the rows, and also the list kindFromName searches: a kind left out here could not
// be selected, tested or set up by name.
constexpr DeviceKind kOrder[] = {DeviceKind::printer, DeviceKind::drawer, DeviceKind::terminal, DeviceKind::scanner,
                                 DeviceKind::display};

const QString kFallback = QStringLiteral("That didn’t work. Use Contact support in Menu and we’ll help.");

// The card's chip carries the key the active device is found by.
QVariant chipValue(const std::optional<StatusChip>& chip) {
  if (!chip) return {};
  // Matches on the visible text, so rewording "Active" without changing this line would leave the
  // key empty.
  const QString key = chip->text == QLatin1String("Active") ? QStringLiteral("hardware-active") : QString();
  return QVariantMap{{QStringLiteral("text"), chip->text},
                     {QStringLiteral("tone"), chip->tone},
                     {QStringLiteral("icon"), chip->icon},
                     {QStringLiteral("key"), key}};
}

// The number given as value is the one choosePracticeFault later receives as text and casts back.
QVariantList faultChoices(std::initializer_list<PracticeFault> faults) {
  QVariantList list;
  for (PracticeFault fault : faults) {
    list << QVariantMap{{QStringLiteral("value"), static_cast<int>(fault)}, {QStringLiteral("label"), label(fault)}};
  }
  return list;
}

QString iconOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("print");
    case DeviceKind::drawer:
      return QStringLiteral("point_of_sale");
    case DeviceKind::terminal:
      return QStringLiteral("credit_card");
    case DeviceKind::scanner:
      return QStringLiteral("barcode_reader");
    case DeviceKind::display:
      return QStringLiteral("desktop_windows");
  }
  return {};
}

LogSource sourceOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return LogSource::printer;
    case DeviceKind::drawer:
      return LogSource::drawer;
    case DeviceKind::terminal:
      return LogSource::terminal;
    case DeviceKind::scanner:
      return LogSource::scanner;
    // The display has no log source of its own here, so it shares the app's.
    case DeviceKind::display:
      break;
  }
  return LogSource::app;
}

}  // namespace

// These names identify a device to the dialog and come back through kindFromName, so each must be
// distinct.
QString kindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("printer");
    case DeviceKind::drawer:
      return QStringLiteral("drawer");
    case DeviceKind::terminal:
      return QStringLiteral("terminal");
    case DeviceKind::scanner:
      return QStringLiteral("scanner");
    case DeviceKind::display:
      return QStringLiteral("display");
  }
  return {};
}

// An unknown name gives nullopt, which the callers here treat as a request to ignore.
std::optional<DeviceKind> kindFromName(const QString& name) {
  for (DeviceKind kind : kOrder) {
    if (kindName(kind) == name) return kind;
  }
  return std::nullopt;
}

// Relays every source the rows and card are drawn from into changed. A rebuilt device also gets
// its card machine status read again, since the old status belonged to the previous one.
HardwareCheckController::HardwareCheckController(Inputs inputs, DeviceKind device, QObject* parent)
    : QObject(parent), _inputs(std::move(inputs)), _selected(device) {
  connect(_inputs.devices.get(), &TillDevices::devicesChanged, this, [this] {
    emit changed();
    auto reading = readTerminalStatus();
  });
  connect(_inputs.devices->configNotifier().get(), &ValueNotifier::changed, this, &HardwareCheckController::changed);
  connect(_inputs.devices->log().get(), &DeviceLog::changed, this, &HardwareCheckController::changed);
  // The display state and the printer status are optional inputs; without them there is simply
  // nothing to relay.
  if (_inputs.displayState) {
    connect(_inputs.displayState.get(), &ValueNotifier::changed, this, &HardwareCheckController::changed);
  }
  if (_inputs.printerStatus) {
    connect(_inputs.printerStatus.get(), &PrinterStatusWatch::statusChanged, this, &HardwareCheckController::changed);
  }
  if (_inputs.dataTab) _dataPanel = new DataPanel(*_inputs.dataTab, this);
  _sensorTimer.setInterval(kSensorEvery);
  connect(&_sensorTimer, &SeamTimer::timeout, this, [this] { auto reading = readSensor(); });
  // The timer first fires after a full interval, so the sensor is also read at once below,
  // together with the card machine's status.
  _sensorTimer.start();
  auto sensor = readSensor();
  auto terminal = readTerminalStatus();
}

// Waiting coroutines notice through their weak pointers, which expire as the members are destroyed
// after this body.
HardwareCheckController::~HardwareCheckController() { *_alive = false; }

// Devices is always first and Data always last, so Data sits at 2 when updates are enabled and at
// 1 when they are not. showDataTab relies on these positions.
QVariantList HardwareCheckController::tabs() const {
  QVariantList list{QStringLiteral("Devices")};
  if (_inputs.updatesEnabled) list << QStringLiteral("Updates");
  if (_dataShown) list << QStringLiteral("Data");
  return list;
}

// Falls back to Devices if the remembered index is past the tabs there are now.
int HardwareCheckController::tab() const { return _tab < tabs().size() ? _tab : 0; }

QString HardwareCheckController::selected() const { return kindName(_selected); }

bool HardwareCheckController::terminalLinked() const { return _inputs.devices->terminal()->linked(); }

DisplayMonitors HardwareCheckController::monitors() const {
  return _inputs.display->monitors(_inputs.devices->config().displayScreen);
}

// No chip means there is nothing to report. The card then shows none, while rowChip puts the
// fallback wording in its place.
std::optional<StatusChip> HardwareCheckController::chipOf(DeviceKind kind) const {
  const HardwareConfig& config = _inputs.devices->config();
  switch (kind) {
    case DeviceKind::printer:
      if (config.printer == PrinterDriver::system || !_inputs.printerStatus) return std::nullopt;
      return statusPill(_inputs.printerStatus->latest(), true);
    case DeviceKind::drawer:
      if (_inputs.devices->drawer()->connected()) return activeChip();
      return std::nullopt;
    case DeviceKind::terminal:
      // Checked before the status because _terminalStatus keeps its last reading after the machine
      // is unlinked.
      if (!terminalLinked()) return std::nullopt;
      return statusPill(_terminalStatus);
    case DeviceKind::scanner:
      if (_lastScan) return activeChip();
      return std::nullopt;
    case DeviceKind::display: {
      const DisplayMonitors found = monitors();
      // A size is there only when a screen for the customer was found, so "Not answering" is said
      // only of a found screen.
      if (!found.chosenSize) return std::nullopt;
      if (found.notAnswering)
        return StatusChip{QStringLiteral("Not answering"), QStringLiteral("amber"), QStringLiteral("warning")};
      return activeChip();
    }
  }
  return std::nullopt;
}

QString HardwareCheckController::fallbackText(DeviceKind kind) const {
  switch (kind) {
    case DeviceKind::printer:
      return QStringLiteral("Not set up");
    case DeviceKind::drawer:
      return QStringLiteral("Not connected");
    case DeviceKind::terminal:
      return _inputs.lookUp->lookingUp() ? QStringLiteral("Checking…") : QStringLiteral("Not linked");
    case DeviceKind::scanner:
      return QStringLiteral("No scan yet");
    case DeviceKind::display:
      return QStringLiteral("Not open");
  }
  return {};
}

StatusChip HardwareCheckController::rowChip(DeviceKind kind) const {
  if (auto chip = chipOf(kind)) return *chip;
  return fallbackChip(fallbackText(kind));
}

QVariantList HardwareCheckController::rows() const {
  QVariantList list;
  for (DeviceKind kind : kOrder) {
    list << QVariantMap{{QStringLiteral("kind"), kindName(kind)},
                        {QStringLiteral("label"), label(kind)},
                        {QStringLiteral("icon"), iconOf(kind)},
                        {QStringLiteral("chip"), chipValue(rowChip(kind))}};
  }
  return list;
}

// A result from this session wins over the log. Without one, the last logged problem is shown
// muted, and with neither the map is empty.
QVariantMap HardwareCheckController::resultOf(DeviceKind kind) const {
  if (const auto found = _results.find(kind); found != _results.end()) {
    const bool failed = found->second.failed();
    return {{QStringLiteral("tone"), failed ? QStringLiteral("amber") : QStringLiteral("green")},
            {QStringLiteral("icon"), failed ? QStringLiteral("warning") : QStringLiteral("check_circle")},
            {QStringLiteral("text"), resultText(found->second)}};
  }
  const DeviceLog& log = *_inputs.devices->log();
  if (const auto problem = log.lastProblem(sourceOf(kind))) {
    return {{QStringLiteral("tone"), QStringLiteral("muted")},
            {QStringLiteral("icon"), QString()},
            {QStringLiteral("text"), lastProblemText(*problem, DeviceLog::now(), LogTimeZone::current())}};
  }
  return {};
}

QVariantMap HardwareCheckController::card() const { return cardOf(_selected); }

// _formKind keeps its old value after a form closes, so it counts only while _form is set.
HardwareCheckController::FormFace HardwareCheckController::formFace() const {
  if (!_form) return FormFace::List;
  return _formKind == DeviceKind::printer ? FormFace::Printer : FormFace::Device;
}

// Starts with the keys at their empty or false values, so the map has the same shape for each
// device. The branches then fill in what applies and always set the description.
QVariantMap HardwareCheckController::cardOf(DeviceKind kind) const {
  const HardwareConfig& config = _inputs.devices->config();
  const PracticeFaults& faults = *_inputs.devices->practiceFaults();
  const bool busy = _underTest.contains(kind);
  QVariantMap card{{QStringLiteral("kind"), kindName(kind)},
                   {QStringLiteral("label"), label(kind)},
                   {QStringLiteral("icon"), iconOf(kind)},
                   {QStringLiteral("chip"), chipValue(chipOf(kind))},
                   {QStringLiteral("faults"), QVariantList{}},
                   {QStringLiteral("fault"), static_cast<int>(faults.of(kind))},
                   {QStringLiteral("practiceKey"), false},
                   {QStringLiteral("testText"), QString()},
                   {QStringLiteral("busy"), busy},
                   {QStringLiteral("setupText"), QString()},
                   {QStringLiteral("setupPrimary"), false},
                   {QStringLiteral("scanField"), false},
                   {QStringLiteral("result"), resultOf(kind)}};
  switch (kind) {
    case DeviceKind::printer: {
      const bool system = config.printer == PrinterDriver::system;
      card[QStringLiteral("description")] =
          system ? QStringLiteral("Not set up") : _inputs.devices->printer()->describe();
      // Simulated faults are offered only while the practice driver is in use, and only those that
      // make sense for the device.
      if (config.printer == PrinterDriver::practice) {
        card[QStringLiteral("faults")] = faultChoices(
            {PracticeFault::none, PracticeFault::offline, PracticeFault::paperOut, PracticeFault::coverOpen});
      }
      card[QStringLiteral("testText")] = busy ? QStringLiteral("Printing…") : QStringLiteral("Print test page");
      card[QStringLiteral("setupText")] = system ? QStringLiteral("Set up") : QStringLiteral("Change");
      card[QStringLiteral("setupPrimary")] = system;
      break;
    }
    case DeviceKind::drawer: {
      const auto& drawer = _inputs.devices->drawer();
      const bool connected = drawer->connected();
      QString description = connected ? drawer->describe() : QStringLiteral("Not connected");
      // _drawerOpen has three states: with no reading neither word is added, so a drawer without a
      // sensor is not claimed to be closed.
      if (connected && _drawerOpen)
        description += *_drawerOpen ? QStringLiteral(" · Open") : QStringLiteral(" · Closed");
      card[QStringLiteral("description")] = description;
      // A drawer that hangs off the practice printer is simulated too, so it also gets the fault
      // choices. The practice key below is for the practice drawer alone.
      if (config.drawer == DrawerDriver::practice ||
          (config.drawer == DrawerDriver::printer && config.printer == PrinterDriver::practice)) {
        card[QStringLiteral("faults")] = faultChoices({PracticeFault::none, PracticeFault::offline});
      }
      card[QStringLiteral("practiceKey")] = config.drawer == DrawerDriver::practice;
      if (connected)
        card[QStringLiteral("testText")] = busy ? QStringLiteral("Opening…") : QStringLiteral("Open drawer");
      card[QStringLiteral("setupText")] = connected ? QStringLiteral("Change") : QStringLiteral("Set up");
      card[QStringLiteral("setupPrimary")] = !connected;
      break;
    }
    case DeviceKind::terminal: {
      const bool linked = terminalLinked();
      const bool practice = config.terminal == TerminalDriver::practice;
      if (linked) {
        card[QStringLiteral("description")] = _inputs.devices->terminal()->describe();
      } else {
        // Only the automatic setting waits for a link from the back office, so only then does a
        // running look-up read as checking.
        const bool checking = config.terminal == TerminalDriver::automatic && _inputs.lookUp->lookingUp();
        card[QStringLiteral("description")] = checking ? QStringLiteral("Checking…") : QStringLiteral("Not linked");
      }
      if (practice) {
        card[QStringLiteral("faults")] =
            faultChoices({PracticeFault::none, PracticeFault::declined, PracticeFault::signature,
                          PracticeFault::lostTouch, PracticeFault::offline, PracticeFault::timeout});
      }
      // An unlinked machine keeps the empty test text. The practice one takes a pretend penny, a
      // real one is only asked for its status.
      if (linked) {
        card[QStringLiteral("testText")] = busy       ? QStringLiteral("Waiting…")
                                           : practice ? QStringLiteral("Take 1p")
                                                      : QStringLiteral("Check connection");
      }
      card[QStringLiteral("setupText")] = QStringLiteral("Change");
      break;
    }
    case DeviceKind::scanner:
      card[QStringLiteral("description")] =
          _lastScan ? QStringLiteral("Read ") + *_lastScan : QStringLiteral("No scan yet");
      card[QStringLiteral("scanField")] = true;
      break;
    case DeviceKind::display: {
      const DisplayMonitors found = monitors();
      QString description;
      // The order matters: a found screen comes first, then the case where monitors cannot be
      // listed at all, then a problem with the list, and last the plain lack of a second screen.
      if (found.chosenSize) {
        description = QStringLiteral("Second screen · ") + *found.chosenSize;
      } else if (!found.listAvailable) {
        description = QStringLiteral("Opens in a new browser tab");
      } else if (found.problem) {
        description = QStringLiteral("The customer’s screen isn’t found");
      } else {
        description = QStringLiteral("No second screen found");
      }
      card[QStringLiteral("description")] = description;
      // A test is offered without a known size when monitors cannot be listed, as the display then
      // opens in a browser tab.
      if (found.chosenSize || !found.listAvailable) {
        card[QStringLiteral("testText")] = busy ? QStringLiteral("Showing…") : QStringLiteral("Show test");
      }
      // With one other monitor there is nothing to choose between, so set-up appears from two
      // upwards.
      if (found.others > 1) card[QStringLiteral("setupText")] = QStringLiteral("Change");
      break;
    }
  }
  return card;
}

void HardwareCheckController::selectDevice(const QString& kind) {
  if (const auto found = kindFromName(kind); found && *found != _selected) {
    _selected = *found;
    emit changed();
  }
}

void HardwareCheckController::selectTab(int index) {
  // Compared with tab() rather than _tab, so a remembered index that is out of range counts as the
  // first tab.
  if (index < 0 || index >= tabs().size() || index == tab()) return;
  _tab = index;
  // The Data tab reads its counts only while it is the one shown.
  if (_dataPanel) dataTabSelected() ? _dataPanel->show() : _dataPanel->hide();
  emit changed();
}

void HardwareCheckController::showDataTab() {
  _dataShown = true;
  // Must match the order in tabs(): Devices, Updates, Data gives 2, and Devices, Data gives 1.
  _tab = _inputs.updatesEnabled ? 2 : 1;
  if (_dataPanel) _dataPanel->show();
  emit changed();
}

void HardwareCheckController::versionTapped() {
  // The order of the tests matters: a tap is counted even while the code entry is open, but not
  // once the Data tab shows. The entry opens when the tap counter reports enough taps.
  if (_dataShown || !_taps.tap(clockSeam().pcNow()) || _codeEntry) return;
  // The date is passed as a function, so it is worked out when the entry asks for it and not when
  // it opens.
  _codeEntry = new DataCodeEntry(
      _inputs.dataCodeGate, [] { return shopTime(tillNow()).date(); }, this);
  connect(_codeEntry, &DataCodeEntry::accepted, this, [this] { codeAnswered(true); });
  emit codeEntryChanged();
}

void HardwareCheckController::codeDismissed() { codeAnswered(false); }

// Both a right code and a dismissal end here. The check for an entry makes a second answer do
// nothing.
void HardwareCheckController::codeAnswered(bool right) {
  if (!_codeEntry) return;
  // The entry is still in the middle of its own signal.
  _codeEntry->deleteLater();
  // Cleared before the signal, so listeners that read the entry find none.
  _codeEntry = nullptr;
  emit codeEntryChanged();
  // A code accepted after the dialog has closed opens nothing.
  if (right && !_closed && !_dataShown) showDataTab();
}

// The task is left to run by itself; test catches what the device throws, so nobody needs to await
// it.
void HardwareCheckController::runTest(const QString& kind) {
  if (const auto found = kindFromName(kind)) auto running = test(*found);
}

// Runs one test of a device and keeps its result. Different devices can be tested at the same
// time, but a second request for one already under test is dropped.
QCoro::Task<> HardwareCheckController::test(DeviceKind kind) {
  if (_underTest.contains(kind)) co_return;
  const std::weak_ptr<bool> alive = _alive;
  _underTest.insert(kind);
  // The old result goes at once, so it is not shown beside a test that is still running.
  _results.erase(kind);
  emit changed();
  Stopwatch watch;
  watch.start();
  TestResult result;
  try {
    auto run = action(kind);
    result.note = co_await std::move(run);
    // Covers the whole action, so for the drawer it includes the time staff take to answer the
    // question.
    result.took = Millis(watch.elapsedMs());
  } catch (...) {
    // Starts again from an empty result, so a failure carries no note or time.
    result = TestResult{};
    result.failure = describeError(std::current_exception(), currentStack(),
                                   QStringLiteral("hardware check: ") + kindName(kind), kFallback);
  }
  // After closing, the outcome is dropped: the device stays marked as under test, but there is no
  // dialog left to show it.
  if (alive.expired() || _closed) co_return;
  _results[kind] = std::move(result);
  _underTest.erase(kind);
  emit changed();
}

// Returns an optional note to show with a success; failure is reported by throwing, which test
// turns into text.
QCoro::Task<std::optional<QString>> HardwareCheckController::action(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::printer: {
      auto printer = _inputs.devices->printer();
      co_await printer->testPage(_inputs.tillLine);
      co_return std::nullopt;
    }
    case DeviceKind::drawer:
      co_return co_await testDrawer();
    case DeviceKind::terminal:
      // The practice machine can take a charge because no money moves; any other machine is only
      // asked whether it is there.
      if (_inputs.devices->config().terminal == TerminalDriver::practice) co_return co_await testCard();
      co_return co_await checkTerminal();
    case DeviceKind::display: {
      auto display = _inputs.display;
      co_await display->showTest();
      co_return std::nullopt;
    }
    case DeviceKind::scanner:
      break;
  }
  co_return std::nullopt;
}

// Opens the drawer and, when it hangs off the printer, learns from the printer's pin whether the
// till can sense it. The pin is read before and after; if it did not change, staff are asked
// instead.
QCoro::Task<std::optional<QString>> HardwareCheckController::testDrawer() {
  const std::weak_ptr<bool> alive = _alive;
  const HardwareConfig config = _inputs.devices->config();
  auto drawer = _inputs.devices->drawer();
  // Without a printer there is no pin to compare, so an open that does not throw counts as a pass.
  if (config.drawer != DrawerDriver::printer) {
    co_await drawer->open();
    co_return std::nullopt;
  }
  auto printer = _inputs.devices->printer();
  auto notifier = _inputs.devices->configNotifier();
  const std::optional<bool> before = co_await readDrawerPin(*printer);
  co_await drawer->open();
  // The pin needs time to follow the drawer; reading it straight away could give the old level.
  co_await sleepFor(kPinSettle);
  const std::optional<bool> after = co_await readDrawerPin(*printer);
  DrawerSensor sensor = DrawerSensor::none;
  // A change from false to true means the pin is high when open, from true to false that it is
  // low. Two equal readings, or a missing one, leave no sensor.
  if (before && after && *before != *after) sensor = *after ? DrawerSensor::openHigh : DrawerSensor::openLow;
  if (sensor != notifier->value().drawerSensor) {
    // Taken from the notifier now, not from the copy made at the start, so settings saved during
    // the waits are kept.
    HardwareConfig changedConfig = notifier->value();
    changedConfig.drawerSensor = sensor;
    co_await notifier->save(changedConfig);
  }
  if (alive.expired() || _closed) co_return std::nullopt;
  // Reads with the sensor just learned, so the card need not wait for the next timer tick.
  auto reading = readSensor();
  if (sensor != DrawerSensor::none) co_return QStringLiteral("The till can tell when it’s open");
  auto question = _inputs.drawerQuestion;
  // Asked only when the pin told nothing. A yes passes without a note, a no fails the test.
  const bool opened = co_await question->askDrawerOpened();
  if (alive.expired() || _closed) co_return std::nullopt;
  if (opened) co_return std::nullopt;
  throw HardwareException(deviceMessage(DeviceProblem::drawerDidntOpen, DeviceKind::drawer),
                          QStringLiteral("drawer-not-open"));
}

QCoro::Task<std::optional<QString>> HardwareCheckController::testCard() {
  auto terminal = _inputs.devices->terminal();
  const CardChargeOptions plain;
  // Charges a single penny, the "Take 1p" of the button, under a new id for each attempt so that
  // two tests are not taken for the same payment.
  const CardResult result = co_await terminal->charge(1, newId(), plain);
  if (result.outcome == CardOutcome::approved) co_return std::nullopt;
  // Anything but approved ends here, with the machine's own message when it gave one.
  throw HardwareException(result.message.value_or(QStringLiteral("The card was declined.")),
                          QStringLiteral("declined"));
}

// Keeps the status before judging it, so the chip and the test's result tell the same story even
// when the test fails.
QCoro::Task<std::optional<QString>> HardwareCheckController::checkTerminal() {
  const std::weak_ptr<bool> alive = _alive;
  auto terminal = _inputs.devices->terminal();
  const DeviceStatus status = co_await cardTerminalStatus(terminal);
  if (!alive.expired() && !_closed) {
    _terminalStatus = status;
    emit changed();
  }
  switch (status.state) {
    case DeviceState::offline:
    case DeviceState::paperOut:
    case DeviceState::coverOpen:
    case DeviceState::notSetUp:
      throw HardwareException(status.message, name(status.state), std::nullopt, status.state);
    // States not listed above count as a pass, so a new state that means trouble has to be added
    // to the list.
    default:
      break;
  }
  co_return std::nullopt;
}

// Refreshes the chip quietly: an unlinked machine is not asked, and an unchanged status emits
// nothing.
QCoro::Task<> HardwareCheckController::readTerminalStatus() {
  const std::weak_ptr<bool> alive = _alive;
  if (!terminalLinked()) co_return;
  auto terminal = _inputs.devices->terminal();
  const DeviceStatus status = co_await cardTerminalStatus(terminal);
  if (alive.expired() || _closed || status == _terminalStatus) co_return;
  _terminalStatus = status;
  emit changed();
}

QCoro::Task<> HardwareCheckController::readSensor() {
  // The timer, a drawer test and the practice key can all ask for a reading. While one is waiting
  // the others are skipped, so a slow device does not gather a queue.
  if (_sensorBusy) co_return;
  const std::weak_ptr<bool> alive = _alive;
  _sensorBusy = true;
  std::optional<bool> reading;
  bool failed = false;
  try {
    auto drawer = _inputs.devices->drawer();
    reading = co_await drawer->isOpen();
  } catch (...) {
    failed = true;
    reportError(std::current_exception(), currentStack(), QStringLiteral("drawer sensor"));
  }
  // Only the object's life is checked here; the busy flag is cleared even after closing.
  if (alive.expired()) co_return;
  _sensorBusy = false;
  // A failed reading leaves the last known state on the card, and an equal one saves a needless
  // refresh.
  if (failed || _closed || reading == _drawerOpen) co_return;
  _drawerOpen = reading;
  emit changed();
}

// Blank scans are ignored. The log gets a redacted copy, while the card shows the text as scanned
// so staff can compare it with the label.
void HardwareCheckController::scanned(const QString& text) {
  const QString scan = text.trimmed();
  if (scan.isEmpty()) return;
  auto entry = DeviceLog::newEntry(LogSource::scanner, QStringLiteral("scan test"), true);
  entry.detail = redact(scan);
  _inputs.devices->log()->add(std::move(entry));
  // An empty result has no failure, so the scanner shows as passed, replacing any earlier result.
  _results[DeviceKind::scanner] = TestResult{};
  _lastScan = scan;
  emit changed();
}

void HardwareCheckController::choosePracticeFault(const QString& kind, const QString& fault) {
  const auto device = kindFromName(kind);
  bool ok = false;
  const int value = fault.toInt(&ok);
  // The fault comes as text from the dialog, so it must be a number from 0 to that of timeout
  // before it is cast. Text such as "abc" fails the conversion and is ignored.
  if (!device || !ok || value < 0 || value > static_cast<int>(PracticeFault::timeout)) return;
  _inputs.devices->practiceFaults()->set(*device, static_cast<PracticeFault>(value));
  emit changed();
}

void HardwareCheckController::practiceKey() {
  // Holds the practice drawer open for six seconds on the monotonic side of the clock seam. The
  // reading below shows it open at once, and a later timer tick shows it closed again.
  _inputs.devices->practiceFaults()->drawerOpenUntil = clockSeam().pcNow() + std::chrono::seconds(6);
  auto reading = readSensor();
}

// Opens the form for a device in place of the one showing. The scanner has none, and after closing
// no form is made.
void HardwareCheckController::setUp(const QString& kind) {
  const auto device = kindFromName(kind);
  if (!device || *device == DeviceKind::scanner || _closed) return;
  // Deleted later rather than now, as the old form may still be running code further up the stack.
  if (_form) _form->deleteLater();
  SetUpFormHost& host = *this;
  switch (*device) {
    case DeviceKind::printer:
      _form = new PrinterSetup(PrinterSetup::Inputs{.devices = _inputs.devices,
                                                    .findPrinters = _inputs.findPrinters,
                                                    .tillLine = _inputs.tillLine,
                                                    .host = host},
                               this);
      break;
    case DeviceKind::drawer:
      _form = new DeviceSetupForm(DeviceSetupForm::Kind::drawer, _inputs.devices, host, _inputs.practiceApproval,
                                  std::nullopt, this);
      break;
    case DeviceKind::terminal:
      _form = new DeviceSetupForm(DeviceSetupForm::Kind::terminal, _inputs.devices, host, _inputs.practiceApproval,
                                  std::nullopt, this);
      break;
    case DeviceKind::display:
      // Only the display form is given the monitors, as listed at this moment; one plugged in
      // later appears when the form is opened again.
      _form = new DeviceSetupForm(DeviceSetupForm::Kind::display, _inputs.devices, host, _inputs.practiceApproval,
                                  _inputs.display->monitorList(), this);
      break;
    case DeviceKind::scanner:
      break;
  }
  // Set before the signals, because formFace reads it to tell the printer's form from the others.
  _formKind = *device;
  emit setUpRequested(kind);
  emit formChanged();
}

void HardwareCheckController::back() {
  if (_closed) return;
  if (_form) {
    // The form may be in the middle of its own save when it asks to go.
    _form->deleteLater();
    _form = nullptr;
    emit formChanged();
  }
  // Results belong to the devices as they were before set-up, so they are cleared when the list
  // returns, whether or not anything was saved.
  _results.clear();
  emit changed();
}

void HardwareCheckController::close() {
  if (_closed) return;
  // Set before anything else, so code reached from the steps below already sees the dialog as
  // closed, and a second close emits nothing. Tests still waiting see it when they resume and drop
  // their results.
  _closed = true;
  _sensorTimer.stop();
  if (_dataPanel) _dataPanel->hide();
  emit closed();
}
