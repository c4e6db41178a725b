/*
 * Chooses the till's printer, drawer and card machine, and keeps a current reading of the
 * printer's status. A change of settings rebuilds all three, printer first, while a change of the
 * linked card machine rebuilds only the terminal; both end in devicesChanged, which makes the
 * status watch start over. Settings that cannot be met still yield a device object: a printer that
 * refuses every job, or a standalone terminal. Opening the drawer for cash and reading a status
 * turn a device's exception into a plain result after reporting it.
 */
#include "core/hardware/till_devices.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "core/bounded_step.h"
#include "core/hardware/transport/open_transport.h"
#include "keelson/errors.h"

namespace {

constexpr Millis kLinkWait{3000};

HardwareException notSetUp() {
  return deviceProblem(DeviceKind::printer, DeviceProblem::notSetUp, QStringLiteral("no-connection"));
}

// What the status readers see when a reading fails: nothing known, and
// nothing to be sent on the strength of it.
DeviceStatus unreadStatus() {
  DeviceStatus status;
  status.state = DeviceState::unknown;
  status.message = QStringLiteral("Ready");
  status.blocksSend = true;
  return status;
}

// Made after the printer, which a drawer on its port kicks through.
std::shared_ptr<CashDrawer> drawerFor(const HardwareConfig& settings, const std::shared_ptr<TillPrinter>& printer,
                                      const std::shared_ptr<PracticeFaults>& faults,
                                      const std::shared_ptr<DeviceLog>& log) {
  // Drawer "none" breaks out to the unlinked drawer below, so callers get an object, not null,
  // even with no drawer set up.
  switch (settings.drawer) {
    case DrawerDriver::none:
      break;
    case DrawerDriver::printer:
      // The logging printer already logs each kick under the drawer's name.
      return std::make_shared<PrinterKickDrawer>(printer, settings.drawerSensor);
    case DrawerDriver::practice:
      return std::make_shared<LoggedDrawer>(std::make_shared<PracticeDrawer>(faults), log);
  }
  return std::make_shared<LoggedDrawer>(std::make_shared<UnlinkedDrawer>(), log);
}

QCoro::Task<> untilLoaded(std::shared_ptr<LinkedCardMachineNotifier> linked) {
  // The value is read again after each change, since a change need not mean that loading is over.
  // A failed load ends the wait as well, and one that has already ended returns without waiting.
  while (!linked->value().loaded && !linked->value().failed) {
    co_await qCoro(linked.get(), &ValueNotifier::changed);
  }
}

}  // namespace

bool cardMachineCashback(const std::optional<QString>& linkedId) {
  return linkedId.has_value() && cardMachineMakerOf(*linkedId) == CardMachineMaker::dojo;
}

QCoro::Task<bool> openDrawerForCash(std::shared_ptr<CashDrawer> drawer) {
  if (!drawer || !drawer->connected()) co_return false;
  try {
    co_await drawer->open();
    co_return true;
  } catch (...) {
    // The drawer's own log entry records the failure; staff use the key.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("open drawer"));
  }
  co_return false;
}

QCoro::Task<DeviceStatus> cardTerminalStatus(std::shared_ptr<CardTerminal> terminal) {
  // Catches any exception type from the terminal, not only HardwareException, so the caller gets a
  // status to show either way.
  try {
    co_return co_await terminal->status();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("card machine status"));
  }
  co_return unreadStatus();
}

// --- TillDevices ---

TillDevices::TillDevices(std::shared_ptr<HardwareConfigNotifier> config, std::shared_ptr<DeviceLog> log,
                         std::shared_ptr<PracticeFaults> faults, Services services, QObject* parent)
    : QObject(parent),
      _config(std::move(config)),
      _log(std::move(log)),
      _faults(std::move(faults)),
      _services(std::move(services)) {
  if (!_services.linkedCardMachine) {
    _services.linkedCardMachine =
        std::make_shared<LinkedCardMachineNotifier>(LinkedCardMachine{.loaded = true, .failed = false, .id = {}});
  }
  connect(_config.get(), &ValueNotifier::changed, this, &TillDevices::rebuild);
  // The printer and drawer stay as they are here, so a new card machine link does not reopen the
  // printer's connection.
  connect(_services.linkedCardMachine.get(), &ValueNotifier::changed, this, [this] {
    rebuildTerminal();
    emit devicesChanged();
  });
  rebuild();
}

void TillDevices::rebuild() {
  // The printer has to be replaced before the drawer: a drawer on the printer's port keeps the
  // pointer it is given, and in the other order would go on kicking through the old printer.
  _printer = _services.fixedPrinter ? _services.fixedPrinter : std::make_shared<LoggedPrinter>(choosePrinter(), _log);
  _drawer = _services.fixedDrawer ? _services.fixedDrawer : drawerFor(config(), _printer, _faults, _log);
  rebuildTerminal();
  emit devicesChanged();
}

void TillDevices::rebuildTerminal() {
  _terminal =
      _services.fixedTerminal ? _services.fixedTerminal : std::make_shared<LoggedTerminal>(chooseTerminal(), _log);
}

std::shared_ptr<TillPrinter> TillDevices::choosePrinter() const {
  const HardwareConfig& settings = config();
  switch (settings.printer) {
    case PrinterDriver::practice:
      return std::make_shared<PracticePrinter>(_faults);
    case PrinterDriver::system:
      // With printWindowNeedsPicking true and printWindowChosen false, the printer is "Not set up"
      // even though a print window exists; once staff choose it, the same settings give a working
      // printer.
      if (_services.printWindow && (!_services.printWindowNeedsPicking || settings.printWindowChosen)) {
        return std::make_shared<SystemDialogPrinter>(_services.printWindow);
      }
      return std::make_shared<UnavailablePrinter>(QStringLiteral("Not set up"), notSetUp());
    case PrinterDriver::escpos:
      if (!settings.connection) return std::make_shared<UnavailablePrinter>(settings.profile().name, notSetUp());
      try {
        return std::make_shared<EscPosPrinter>(*settings.connection, settings.profile(),
                                               openTransport(*settings.connection));
      } catch (const HardwareException& failure) {
        // A connection this PC cannot print to reads as a printer that cannot be used.
        return std::make_shared<UnavailablePrinter>(settings.profile().name, failure);
      }
  }
  return std::make_shared<UnavailablePrinter>(QStringLiteral("Not set up"), notSetUp());
}

std::shared_ptr<CardTerminal> TillDevices::chooseTerminal() const {
  switch (config().terminal) {
    case TerminalDriver::practice:
      return std::make_shared<PracticeTerminal>(_faults);
    case TerminalDriver::standalone:
      return std::make_shared<StandaloneTerminal>();
    case TerminalDriver::automatic: {
      const std::optional<QString>& id = _services.linkedCardMachine->value().id;
      // A till that cannot reach the card payments service keys card
      // payments in by hand, as with no machine linked.
      if (id && _services.linkedTerminal) {
        // The maker may return null; the till then falls through to the standalone terminal.
        if (auto linked = _services.linkedTerminal(label(cardMachineMakerOf(*id)))) return linked;
      }
      return std::make_shared<StandaloneTerminal>();
    }
  }
  return std::make_shared<StandaloneTerminal>();
}

std::shared_ptr<CardTerminal> TillDevices::followUpTerminal() const {
  // A linked terminal already goes through the service and is returned as it is. Otherwise each
  // call makes a new logged one without storing it, so terminal() still returns the unlinked
  // machine for new payments.
  if (_terminal->linked() || !_services.linkedTerminal) return _terminal;
  auto linked = _services.linkedTerminal(QStringLiteral("Card machine"));
  if (!linked) return _terminal;
  return std::make_shared<LoggedTerminal>(std::move(linked), _log);
}

bool TillDevices::cashbackAllowed() const {
  if (!_terminal->linked()) return false;
  // The practice terminal has no linked id to look up, so it is answered before the maker check.
  if (config().terminal == TerminalDriver::practice) return true;
  return cardMachineCashback(_services.linkedCardMachine->value().id);
}

bool TillDevices::cardByHand() const {
  if (_terminal->linked()) return false;
  if (config().terminal == TerminalDriver::standalone) return true;
  // Only once the till knows that no machine is linked; not while it loads.
  const LinkedCardMachine& linked = _services.linkedCardMachine->value();
  // For an automatic till, loaded with no id gives true, while still loading or failed gives
  // false. In those two cases cardActive is false too, and no card payment is offered.
  return linked.loaded && !linked.failed && !linked.id;
}

bool TillDevices::cardActive() const { return _terminal->linked() || cardByHand(); }

QCoro::Task<> TillDevices::cardLinkReady() {
  try {
    // The limit ends the wait by throwing, which is swallowed below, so awaiting this does not
    // fail; callers must still check cardActive afterwards.
    co_await withinLimit(untilLoaded(_services.linkedCardMachine), kLinkWait);
  } catch (...) {
    // After the wait the flow chooses with what it has.
  }
}

// --- PrinterStatusWatch ---

PrinterStatusWatch::PrinterStatusWatch(std::shared_ptr<TillDevices> devices, QObject* parent)
    : QObject(parent), _devices(std::move(devices)) {
  _timer.setInterval(kEvery);
  connect(&_timer, &SeamTimer::timeout, this, &PrinterStatusWatch::check);
  connect(_devices.get(), &TillDevices::devicesChanged, this, &PrinterStatusWatch::restart);
  connect(_devices->log().get(), &DeviceLog::changed, this, [this] {
    // The log can also change by becoming empty, and back() on an empty list is undefined. Drawer
    // kicks are logged under the drawer's source, so they start no reading.
    const auto& entries = _devices->log()->entries();
    if (entries.empty()) return;
    const DeviceLogEntry& newest = entries.back();
    // The logging printer's own status entries must not start another reading.
    if (newest.source == LogSource::printer && newest.op != QStringLiteral("status")) check();
  });
  restart();
}

void PrinterStatusWatch::restart() {
  // Stopped first because the new settings may no longer name an ESC/POS printer. Other printers
  // get the one reading below and then only those that follow printer log entries.
  _timer.stop();
  if (_devices->config().printer == PrinterDriver::escpos) _timer.start();
  check();
}

void PrinterStatusWatch::check() {
  if (_busy) return;
  // Runs on by itself; `read` looks after its own failures.
  auto detached = read();
}

QCoro::Task<> PrinterStatusWatch::read() {
  // QCoro runs a task straight away up to its first suspension, so the flag is set before check()
  // returns and a second call is dropped.
  _busy = true;
  QPointer<PrinterStatusWatch> self(this);
  // Held locally so that a rebuild during the wait cannot destroy the printer being read.
  const std::shared_ptr<TillPrinter> printer = _devices->printer();
  DeviceStatus status;
  try {
    status = co_await printer->status();
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("printer status"));
    status = unreadStatus();
  }
  // The watch may have been destroyed while the printer answered; no member may be touched before
  // this test.
  if (!self) co_return;
  // Cleared, and the new status stored, before the signal, so a slot can read latest() or call
  // check() again.
  _busy = false;
  _latest = status;
  emit statusChanged();
}
