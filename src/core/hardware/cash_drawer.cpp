#include "core/hardware/cash_drawer.h"

QCoro::Task<std::optional<bool>> readDrawerPin(TillPrinter& printer) {
  try {
    const DeviceStatus status = co_await printer.status();
    co_return status.drawerPin;
  } catch (...) {
    co_return std::nullopt;
  }
}

PrinterKickDrawer::PrinterKickDrawer(std::shared_ptr<TillPrinter> printer, DrawerSensor sensor)
    : _printer(std::move(printer)), _sensor(sensor) {}

QCoro::Task<> PrinterKickDrawer::open() { co_await _printer->kickDrawer(); }

QCoro::Task<std::optional<bool>> PrinterKickDrawer::isOpen() {
  if (_sensor == DrawerSensor::none) co_return std::nullopt;
  const std::optional<bool> high = co_await readDrawerPin(*_printer);
  if (!high) co_return std::nullopt;
  // With openHigh a high pin means open; with the other wiring a low pin does, as false == false
  // gives true.
  co_return *high == (_sensor == DrawerSensor::openHigh);
}

QCoro::Task<> UnlinkedDrawer::open() { co_return; }

QCoro::Task<std::optional<bool>> UnlinkedDrawer::isOpen() { co_return std::nullopt; }

PracticeDrawer::PracticeDrawer(std::shared_ptr<PracticeFaults> faults) : _faults(std::move(faults)) {}

QCoro::Task<> PracticeDrawer::open() {
  co_await sleepFor(kPause);
  // Thrown before the time is set, so a failed opening leaves the drawer's state as it was.
  if (auto fault = faultError(_faults->of(DeviceKind::drawer), DeviceKind::drawer)) throw *fault;
  // Opening again restarts the three seconds.
  _faults->drawerOpenUntil = clockSeam().pcNow() + kStaysOpen;
}

QCoro::Task<std::optional<bool>> PracticeDrawer::isOpen() {
  const auto until = _faults->drawerOpenUntil;
  co_return until.has_value() && *until > clockSeam().pcNow();
}

LoggedDrawer::LoggedDrawer(std::shared_ptr<CashDrawer> drawer, std::shared_ptr<DeviceLog> log)
    : _drawer(std::move(drawer)), _log(std::move(log)) {}

QCoro::Task<> LoggedDrawer::open() {
  // Nothing is set up, so nothing happened worth a log line.
  if (!_drawer->connected()) {
    co_await _drawer->open();
    co_return;
  }
  // Holds its own share of the drawer for the whole operation.
  auto action = [drawer = _drawer] { return drawer->open(); };
  co_await _log->run(LogSource::drawer, QStringLiteral("open"), action, _drawer->describe());
}
