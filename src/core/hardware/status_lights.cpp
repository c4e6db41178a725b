/*
 * Turns device readings into lights for the status strip and logs drawer openings the till did not
 * cause. Free functions hold the rules from state to light; `StatusLights` feeds them from the
 * printer status watch and from polls of the drawer, scanner and card machine, which it replaces
 * whenever the devices change. `DrawerWatch` works apart from these, on its own timer, and
 * compares each drawer reading with the one before. Readings are coroutines, so the object that
 * asked may be gone when one ends.
 */
#include "core/hardware/status_lights.h"

#include <array>

#include "keelson/format/shop_time.h"

namespace {

DeviceLight lit(Light light, const char* words = nullptr) {
  return DeviceLight{.light = light, .words = words ? std::optional<QString>(QString::fromUtf8(words)) : std::nullopt};
}

constexpr std::array kScannerVendors{0x0C2E, 0x0536, 0x05E0, 0x05F9, 0x1EAB, 0x065A};

}  // namespace

QString name(Light light) {
  switch (light) {
    case Light::active:
      return QStringLiteral("active");
    case Light::problem:
      return QStringLiteral("problem");
    case Light::inactive:
      return QStringLiteral("inactive");
  }
  return {};
}

QString DeviceLight::toString() const { return words ? name(light) + QStringLiteral(": ") + *words : name(light); }

DeviceLight lightOf(const DeviceStatus& status) {
  switch (status.state) {
    case DeviceState::ready:
    case DeviceState::busy:
    case DeviceState::unknown:
      return lit(Light::active);
    case DeviceState::paperOut:
      return lit(Light::problem, "Out of paper");
    case DeviceState::coverOpen:
      return lit(Light::problem, "Lid open");
    case DeviceState::offline:
      return lit(Light::problem, "Not answering");
    case DeviceState::notSetUp:
      return lit(Light::inactive, "Not set up");
  }
  return lit(Light::inactive, "Not known");
}

DeviceLight printerLight(const HardwareConfig& config, const std::optional<DeviceStatus>& latest) {
  if (config.printer == PrinterDriver::system) return lit(Light::inactive, "Not set up");
  if (!latest) return lit(Light::inactive, "Not connected");
  // Must come before lightOf(), which counts an unknown state as working.
  if (latest->state == DeviceState::unknown) return lit(Light::inactive, "Not known");
  return lightOf(*latest);
}

DeviceLight tillLight(const HardwareConfig& config, std::optional<bool> drawerOpen, const DeviceLight& printer) {
  if (config.drawer == DrawerDriver::none) return lit(Light::inactive, "No drawer set up");
  // A drawer that could not be read holds no value, which does not equal true, so it falls through
  // to the rules below.
  if (drawerOpen == true) return lit(Light::problem, "Drawer open");
  if (config.drawer == DrawerDriver::practice) return lit(Light::active);
  // With no sign of an open drawer the till light follows the printer only while that is active: a
  // printer out of paper gives "Not connected" here, not a second problem light.
  if (printer.light == Light::active) return printer;
  return lit(Light::inactive, "Not connected");
}

DeviceLight scannerLight(bool present, bool seenBefore) {
  if (present) return lit(Light::active);
  return seenBefore ? lit(Light::problem, "Not found") : lit(Light::inactive, "Not connected");
}

DeviceLight displayLight(bool delivered, bool monitorsKnown, bool hasScreen, bool seenBefore) {
  if (!monitorsKnown) return delivered ? lit(Light::inactive, "Not connected") : lit(Light::inactive, "Checking");
  if (!hasScreen)
    return seenBefore ? lit(Light::problem, "Screen unplugged") : lit(Light::inactive, "No second screen");
  return lit(Light::active);
}

bool isScannerVendor(int vendorId) {
  return std::find(kScannerVendors.begin(), kScannerVendors.end(), vendorId) != kScannerVendors.end();
}

// --- StatusLights ---

StatusLights::StatusLights(std::shared_ptr<TillDevices> devices, std::shared_ptr<PrinterStatusWatch> printerStatus,
                           UsbVendorReader usbVendors, QObject* parent)
    : QObject(parent),
      _devices(std::move(devices)),
      _printerStatus(std::move(printerStatus)),
      _usbVendors(std::move(usbVendors)) {
  connect(_devices.get(), &TillDevices::devicesChanged, this, &StatusLights::rebuild);
  connect(_printerStatus.get(), &PrinterStatusWatch::statusChanged, this, &StatusLights::changed);
  rebuild();
}

// Runs at construction and on every device change. The drawer and card polls hold on to the device
// they were made with, so they have to be replaced to follow new settings.
void StatusLights::rebuild() {
  const HardwareConfig& config = _devices->config();
  const std::shared_ptr<CashDrawer> drawer = _devices->drawer();
  const bool sensed = config.drawer == DrawerDriver::practice ||
                      (config.drawer == DrawerDriver::printer && config.drawerSensor != DrawerSensor::none);
  _drawer.reset();
  if (sensed && drawer->connected()) {
    _drawer = std::make_unique<PolledReading<std::optional<bool>>>(kDrawerEvery, QStringLiteral("drawer status"),
                                                                   [drawer] { return drawer->isOpen(); });
    connect(_drawer.get(), &PolledReadingBase::changed, this, &StatusLights::changed);
  }

  // A new poll forgets that a scanner had been seen.
  _scannerSeen = false;
  _scanner.reset();
  if (_usbVendors) {
    _scanner = std::make_unique<PolledReading<bool>>(
        kScannerEvery, QStringLiteral("scanner status"), [read = _usbVendors]() -> QCoro::Task<bool> {
          const QList<int> vendors = co_await read();
          co_return std::any_of(vendors.begin(), vendors.end(), isScannerVendor);
        });
    connect(_scanner.get(), &PolledReadingBase::changed, this, [this] {
      if (_scanner->value() == true) _scannerSeen = true;
      emit changed();
    });
    // The poll takes its first reading inside its constructor, before the connection above exists.
    // If that reading finished at once its signal went unheard, so the value is looked at here as
    // well.
    if (_scanner->value() == true) _scannerSeen = true;
  }

  _card.reset();
  const std::shared_ptr<CardTerminal> terminal = _devices->terminal();
  // Where no poll is made, card() answers "Not set up".
  if (config.terminal != TerminalDriver::standalone && terminal->linked()) {
    _card = std::make_unique<PolledReading<DeviceLight>>(
        kCardEvery, QStringLiteral("card machine status"),
        [terminal]() -> QCoro::Task<DeviceLight> { co_return lightOf(co_await cardTerminalStatus(terminal)); });
    connect(_card.get(), &PolledReadingBase::changed, this, &StatusLights::changed);
  }
  emit changed();
}

DeviceLight StatusLights::printer() const { return printerLight(_devices->config(), _printerStatus->latest()); }

DeviceLight StatusLights::till() const { return tillLight(_devices->config(), drawerOpen(), printer()); }

DeviceLight StatusLights::scanner() const { return scannerLight(_scanner && _scanner->value() == true, _scannerSeen); }

DeviceLight StatusLights::card() const {
  if (!_card) return lit(Light::inactive, "Not set up");
  // The first reading is still under way.
  return _card->value().value_or(lit(Light::inactive, "Not known"));
}

std::optional<bool> StatusLights::drawerOpen() const {
  // Two layers of "none": the outer one until a first reading has succeeded, the inner one when
  // the drawer itself could not tell. Both come out as none.
  if (!_drawer || !_drawer->value()) return std::nullopt;
  return *_drawer->value();
}

// --- DrawerWatch ---

DrawerWatch::DrawerWatch(DrawerSource drawer, std::shared_ptr<DeviceLog> log, OnOpened onOpened, QObject* parent)
    : QObject(parent), _drawer(std::move(drawer)), _log(std::move(log)), _onOpened(std::move(onOpened)) {
  _timer.setInterval(kEvery);
  // Dropping the task does not stop it: the coroutine runs on by itself, and check() catches its
  // own failures.
  connect(&_timer, &SeamTimer::timeout, this, [this] { auto detached = check(); });
}

void DrawerWatch::start() {
  if (!_timer.isActive()) _timer.start();
}

void DrawerWatch::stop() {
  _timer.stop();
  _last.reset();
}

bool DrawerWatch::openedByTheTill() const {
  const Instant since = DeviceLog::now() - kWithin;
  const auto& entries = _log->entries();
  // Walks from the newest entry back and stops at the first one too old, which relies on the log
  // being in time order. A drawer entry 14 seconds old is found; one 16 seconds old ends the
  // search.
  for (auto it = entries.crbegin(); it != entries.crend() && it->at >= since; ++it) {
    // The watch's own entries also carry the drawer source. Were they not left out, one
    // unexplained opening would hide the next within the time looked back.
    if (it->source == LogSource::drawer && it->op != QStringLiteral("opened without a sale")) return true;
  }
  return false;
}

QCoro::Task<> DrawerWatch::check() {
  if (_busy) co_return;
  _busy = true;
  // The watch can be destroyed during either wait below, so no member is touched after one until
  // this pointer has been checked.
  QPointer<DrawerWatch> self(this);
  try {
    const std::shared_ptr<CashDrawer> drawer = _drawer();
    std::optional<bool> open;
    if (drawer) open = co_await drawer->isOpen();
    if (!self) co_return;
    // Only a definite shut reading counts. After shut, none, open, nothing is logged, because the
    // reading before the open one was none.
    const bool wasShut = _last == false;
    // Taken before the callback: a callback that fails leaves the drawer
    // counted as shut, so the next open reading counts the opening again.
    if (open == true && wasShut && !openedByTheTill()) {
      DeviceLogEntry entry = DeviceLog::newEntry(LogSource::drawer, QStringLiteral("opened without a sale"), false);
      entry.code = QStringLiteral("opened-without-sale");
      entry.message = QStringLiteral("Opened without a sale");
      _log->add(std::move(entry));
      if (_onOpened) co_await _onOpened(tillNow());
      if (!self) co_return;
    }
    _last = open;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("drawer sensor"));
  }
  // Reached after a failure too; a flag left set would turn every later check away.
  if (self) _busy = false;
}
