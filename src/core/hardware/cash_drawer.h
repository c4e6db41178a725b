// The cash drawer as the rest of the till sees it: something that opens and,
// when a sensor is wired, says whether it is open. A real drawer hangs on the
// receipt printer's drawer port: the printer's kick opens it and the printer's
// status carries its sensor pin.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/till_printer.h"

class CashDrawer {
 public:
  virtual ~CashDrawer() = default;

  [[nodiscard]] virtual QString describe() const = 0;
  // Whether a drawer is set up at all.
  [[nodiscard]] virtual bool connected() const = 0;
  // Fails with a HardwareException.
  virtual QCoro::Task<> open() = 0;
  // Open, shut, or none when the drawer cannot tell. Never fails.
  virtual QCoro::Task<std::optional<bool>> isOpen() = 0;
};

// The printer's drawer pin (true high), or none when the printer did not say
// or its status could not be read. Never fails.
QCoro::Task<std::optional<bool>> readDrawerPin(TillPrinter& printer);

// Kicked by the (already logging) till printer, so it logs nothing itself.
class PrinterKickDrawer final : public CashDrawer {
 public:
  PrinterKickDrawer(std::shared_ptr<TillPrinter> printer, DrawerSensor sensor);

  [[nodiscard]] QString describe() const override { return QStringLiteral("Through the receipt printer"); }
  [[nodiscard]] bool connected() const override { return true; }
  QCoro::Task<> open() override;
  // Without a sensor the printer is not asked.
  QCoro::Task<std::optional<bool>> isOpen() override;

 private:
  std::shared_ptr<TillPrinter> _printer;
  DrawerSensor _sensor;
};

// No drawer: opening does nothing and succeeds.
class UnlinkedDrawer final : public CashDrawer {
 public:
  [[nodiscard]] QString describe() const override { return QStringLiteral("Not connected"); }
  [[nodiscard]] bool connected() const override { return false; }
  QCoro::Task<> open() override;
  QCoro::Task<std::optional<bool>> isOpen() override;
};

// Pretends to open: reads as open for three seconds afterwards, or fails the
// way the drawer's practice fault says.
class PracticeDrawer final : public CashDrawer {
 public:
  static constexpr Millis kPause{100};
  static constexpr Millis kStaysOpen{3000};

  explicit PracticeDrawer(std::shared_ptr<PracticeFaults> faults);

  [[nodiscard]] QString describe() const override { return QStringLiteral("Practice drawer"); }
  [[nodiscard]] bool connected() const override { return true; }
  QCoro::Task<> open() override;
  QCoro::Task<std::optional<bool>> isOpen() override;

 private:
  std::shared_ptr<PracticeFaults> _faults;
};

// One device-log entry "open" per opening of a connected drawer.
class LoggedDrawer final : public CashDrawer {
 public:
  LoggedDrawer(std::shared_ptr<CashDrawer> drawer, std::shared_ptr<DeviceLog> log);

  [[nodiscard]] QString describe() const override { return _drawer->describe(); }
  [[nodiscard]] bool connected() const override { return _drawer->connected(); }
  QCoro::Task<> open() override;
  QCoro::Task<std::optional<bool>> isOpen() override { return _drawer->isOpen(); }

 private:
  std::shared_ptr<CashDrawer> _drawer;
  std::shared_ptr<DeviceLog> _log;
};
