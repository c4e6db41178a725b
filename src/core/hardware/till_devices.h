// The one place the till gets its devices from. For the current hardware
// settings it chooses the receipt printer, cash drawer and card machine, wraps
// each in its logging variant, and rebuilds them the moment the settings (or
// the linked card machine) change; code holding a device keeps the old one
// until it asks again. It also answers the yes/no questions of the payment
// screens about the card machine, and `openDrawerForCash` is the one way the
// till opens the drawer for cash.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/card_terminal.h"
#include "core/hardware/cash_drawer.h"
#include "core/hardware/device_log.h"
#include "core/hardware/hardware_config.h"
#include "core/hardware/practice_faults.h"
#include "core/hardware/till_printer.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/value_notifier.h"

// The card machine linked to this till in the back office, as the synced
// tills row says: not loaded yet, failed to load, or loaded (an id or none).
struct LinkedCardMachine {
  bool loaded = false;
  bool failed = false;
  std::optional<QString> id{};

  friend bool operator==(const LinkedCardMachine&, const LinkedCardMachine&) = default;
};
using LinkedCardMachineNotifier = ValueNotifierOf<LinkedCardMachine>;

// Makes the card machine that is reached through the backend's card payments
// service, described as given ("Teya card machine", "Card machine").
using LinkedTerminalMaker = std::function<std::shared_ptr<CardTerminal>(QString describe)>;

// Only a Dojo machine offers cashback.
[[nodiscard]] bool cardMachineCashback(const std::optional<QString>& linkedId);

// Opens the drawer for a cash operation: false at once (nothing logged) when
// no drawer is set up, false when it would not open (reported as "open
// drawer"); the caller then tells staff to use the key.
QCoro::Task<bool> openDrawerForCash(std::shared_ptr<CashDrawer> drawer);

// One reading of the card machine's status; a reading that fails is reported
// as "card machine status" and reads unknown.
QCoro::Task<DeviceStatus> cardTerminalStatus(std::shared_ptr<CardTerminal> terminal);

class TillDevices final : public QObject {
  Q_OBJECT
 public:
  struct Services {
    // The system print window; without one the print window cannot be used.
    PrintWindow printWindow{};
    // A PC still on the default print window prints nothing until staff pick it.
    bool printWindowNeedsPicking = true;
    // The card payments service's machines; none when there is no service.
    LinkedTerminalMaker linkedTerminal{};
    // Loaded as known to be none when not given.
    std::shared_ptr<LinkedCardMachineNotifier> linkedCardMachine{};
    // Devices used as given, unwrapped and never rebuilt, in place of those
    // the settings would choose: a session running on another's devices
    // (training) must not open a second connection to the same printer.
    std::shared_ptr<TillPrinter> fixedPrinter{};
    std::shared_ptr<CashDrawer> fixedDrawer{};
    std::shared_ptr<CardTerminal> fixedTerminal{};
  };

  TillDevices(std::shared_ptr<HardwareConfigNotifier> config, std::shared_ptr<DeviceLog> log,
              std::shared_ptr<PracticeFaults> faults, Services services, QObject* parent = nullptr);

  [[nodiscard]] const HardwareConfig& config() const { return _config->value(); }
  [[nodiscard]] const std::shared_ptr<HardwareConfigNotifier>& configNotifier() const { return _config; }
  [[nodiscard]] const std::shared_ptr<DeviceLog>& log() const { return _log; }
  [[nodiscard]] const std::shared_ptr<PracticeFaults>& practiceFaults() const { return _faults; }
  // The print window counts only once staff have picked it.
  [[nodiscard]] bool printWindowNeedsPicking() const { return _services.printWindowNeedsPicking; }

  // Always logging.
  [[nodiscard]] std::shared_ptr<TillPrinter> printer() const { return _printer; }
  [[nodiscard]] std::shared_ptr<CashDrawer> drawer() const { return _drawer; }
  [[nodiscard]] std::shared_ptr<CardTerminal> terminal() const { return _terminal; }
  // The machine that finishes a card payment left in flight by a restart:
  // through the card payments service even when this PC is now set to an
  // unlinked machine.
  [[nodiscard]] std::shared_ptr<CardTerminal> followUpTerminal() const;

  [[nodiscard]] bool cashbackAllowed() const;
  // Card payments are keyed on an unlinked machine and confirmed on the till.
  [[nodiscard]] bool cardByHand() const;
  // A card payment can be taken at all.
  [[nodiscard]] bool cardActive() const;
  // Completes once the linked machine has loaded, or after three seconds.
  QCoro::Task<> cardLinkReady();

 signals:
  // The printer, drawer or card machine was rebuilt.
  void devicesChanged();

 private:
  void rebuild();
  void rebuildTerminal();
  [[nodiscard]] std::shared_ptr<TillPrinter> choosePrinter() const;
  [[nodiscard]] std::shared_ptr<CardTerminal> chooseTerminal() const;

  std::shared_ptr<HardwareConfigNotifier> _config;
  std::shared_ptr<DeviceLog> _log;
  std::shared_ptr<PracticeFaults> _faults;
  Services _services;
  std::shared_ptr<TillPrinter> _printer;
  std::shared_ptr<CashDrawer> _drawer;
  std::shared_ptr<CardTerminal> _terminal;
};

// The receipt printer's status as it changes: read at once, every minute for
// an ESC/POS printer, and after each printer operation the device log records
// (its own "status" entries excepted). A reading asked for while one is under
// way is dropped, not queued.
class PrinterStatusWatch final : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kEvery{60000};

  explicit PrinterStatusWatch(std::shared_ptr<TillDevices> devices, QObject* parent = nullptr);

  // None until the first reading is in.
  [[nodiscard]] const std::optional<DeviceStatus>& latest() const { return _latest; }
  // One reading, unless one is under way.
  void check();

 signals:
  void statusChanged();

 private:
  QCoro::Task<> read();
  void restart();

  std::shared_ptr<TillDevices> _devices;
  SeamTimer _timer;
  bool _busy = false;
  std::optional<DeviceStatus> _latest;
};
