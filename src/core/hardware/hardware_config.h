// This PC's device settings: which receipt printer driver the till uses, the
// printer's model and connection, the cash drawer and its open sensor, the
// card machine and the monitor for the customer display. They belong to the
// PC, not the shop: one JSON document "hardware" in the device-local store,
// read once at start-up and changed only by a save from the set-up forms.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log.h"
#include "core/hardware/printer/printer_profile.h"
#include "core/hardware/transport/printer_connection.h"
#include "keelson/json_fields.h"
#include "keelson/platform/value_notifier.h"
#include "keelson/storage/local_store.h"

// The orders are those the set-up forms list the choices in.
enum class PrinterDriver { system, escpos, practice };
enum class DrawerDriver { none, printer, practice };
enum class TerminalDriver { automatic, standalone, practice };
// How the drawer-open switch on the printer's drawer port reads.
enum class DrawerSensor { none, openHigh, openLow };
// Worked out from the linked card machine's id, never stored.
enum class CardMachineMaker { dojo, teya, paymentsave };

// The names the document stores ("system", "escpos", … "auto", … "openHigh").
[[nodiscard]] QString name(PrinterDriver driver);
[[nodiscard]] QString name(DrawerDriver driver);
[[nodiscard]] QString name(TerminalDriver driver);
[[nodiscard]] QString name(DrawerSensor sensor);
// What the set-up forms show ("Print window", "Through the receipt printer", …).
[[nodiscard]] QString label(PrinterDriver driver);
[[nodiscard]] QString label(DrawerDriver driver);
[[nodiscard]] QString label(TerminalDriver driver);
[[nodiscard]] QString label(CardMachineMaker maker);

// "teya:…" is Teya; otherwise an id holding "@" is Paymentsave; anything else Dojo.
[[nodiscard]] CardMachineMaker cardMachineMakerOf(const QString& linkedId);

struct HardwareConfig {
  PrinterDriver printer = PrinterDriver::system;
  // Staff have picked the print window on purpose.
  bool printWindowChosen = false;
  std::optional<QString> printerProfileId{};
  std::optional<PrinterConnection> connection{};
  DrawerDriver drawer = DrawerDriver::none;
  TerminalDriver terminal = TerminalDriver::automatic;
  DrawerSensor drawerSensor = DrawerSensor::none;
  // The monitor chosen for the customer display, as the monitor list names it.
  std::optional<QString> displayScreen{};

  // The settings of a PC with nothing stored.
  [[nodiscard]] static const HardwareConfig& defaults();

  // The profile of printerProfileId (the generic one for none or an unknown id).
  [[nodiscard]] PrinterProfile profile() const { return PrinterProfile::byId(printerProfileId.value_or(QString())); }

  // No document gives the defaults. Each choice falls back on its own when its
  // name is unknown; a value of the wrong JSON type fails the whole read
  // (JsonTypeError). Unknown keys are ignored.
  [[nodiscard]] static HardwareConfig fromJson(const std::optional<OrderedJson>& document);
  // The document: "printer", "printWindowChosen" (only when true),
  // "printerProfileId", "connection" (each only when set), "drawer",
  // "terminal", "drawerSensor", "displayScreen" (only when set).
  [[nodiscard]] OrderedJson toJson() const;

  struct Changes {
    std::optional<PrinterDriver> printer{};
    std::optional<bool> printWindowChosen{};
    std::optional<QString> printerProfileId{};
    std::optional<PrinterConnection> connection{};
    bool clearConnection = false;
    std::optional<DrawerDriver> drawer{};
    std::optional<TerminalDriver> terminal{};
    std::optional<DrawerSensor> drawerSensor{};
    std::optional<QString> displayScreen{};
    bool clearDisplayScreen = false;
  };
  // Clearing wins over a value given at the same time.
  [[nodiscard]] HardwareConfig copyWith(const Changes& changes) const;

  friend bool operator==(const HardwareConfig&, const HardwareConfig&) = default;
};

// A JSON value as the device log writes it: "{printer: escpos, connection:
// {type: network, host: 10.0.0.9, port: 9100}, drawer: none}", nothing quoted.
[[nodiscard]] QString plainText(const OrderedJson& value);

// Reads the "hardware" document at start-up. A missing or damaged document
// gives the defaults; a failure is reported as "read hardware settings" and
// never stops the till.
QCoro::Task<HardwareConfig> readHardwareConfig(LocalStore& store);

// The settings for the life of the session's devices. Every device choice and
// status light listens to `changed`.
class HardwareConfigNotifier final : public ValueNotifier {
  Q_OBJECT
 public:
  static constexpr char kDocument[] = "hardware";

  HardwareConfigNotifier(HardwareConfig initial, std::shared_ptr<LocalStore> store, std::shared_ptr<DeviceLog> log,
                         QObject* parent = nullptr);

  [[nodiscard]] const HardwareConfig& value() const { return _value; }

  // Writes the whole document first; only once it is stored do the settings
  // change and the save go to the device log. A failed write goes to the
  // caller and changes nothing.
  QCoro::Task<> save(HardwareConfig config);

 private:
  HardwareConfig _value;
  std::shared_ptr<LocalStore> _store;
  std::shared_ptr<DeviceLog> _log;
};
