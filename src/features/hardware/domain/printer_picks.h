// The choices of the printer set-up form as "pick ids": "system" (the print
// window), "practice", "network", "w:" and a print queue's name, "s:" and a
// COM port. From them come the rows of the list on the left, the connection
// the form would save or test, and the settings a save stores.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/hardware/hardware_config.h"
#include "core/hardware/transport/printer_connection.h"
#include "core/hardware/transport/printer_discovery.h"

namespace picks {
inline const QString system = QStringLiteral("system");
inline const QString practice = QStringLiteral("practice");
inline const QString network = QStringLiteral("network");
inline const QString queuePrefix = QStringLiteral("w:");
inline const QString serialPrefix = QStringLiteral("s:");
}  // namespace picks

// One row of the list of printers.
struct PrinterRow {
  QString pick;
  QString title;
  QString detail;
  // Why the row cannot be chosen (a COM port a Windows printer prints to).
  std::optional<QString> blocked{};

  friend bool operator==(const PrinterRow&, const PrinterRow&) = default;
};

// What the form starts on: the saved printer, or nothing while the print
// window still has to be picked on purpose.
[[nodiscard]] QString firstPick(const HardwareConfig& start, bool printWindowNeedsPicking);
// The pick of the saved Windows printer or COM port, if that is what is saved.
[[nodiscard]] std::optional<QString> savedDevicePick(const HardwareConfig& start);

// An ESC/POS printer: anything picked but the print window and the practice printer.
[[nodiscard]] bool isEscPosPick(const QString& pick);
[[nodiscard]] bool isSerialPick(const QString& pick);
[[nodiscard]] PrinterDriver driverOf(const QString& pick);

// The found printers as rows (none while the search has given no list), the
// saved printer first when it was not found, the saved one marked as "the
// printer now", then the network printer, the print window and the practice
// printer.
[[nodiscard]] QList<PrinterRow> printerRows(const std::optional<QList<FoundPrinter>>& found,
                                            const HardwareConfig& start);

// The connection for a pick with the values being edited; none for the print
// window, the practice printer, and a network printer without a host or with
// a port outside 1 to 65535. Host and port are read without surrounding spaces.
[[nodiscard]] std::optional<PrinterConnection> connectionFor(const QString& pick, const SerialConnection& serial,
                                                             const QString& host, const QString& port);

// What a save stores: the start with the picked driver, its connection, the
// model, the print window marked as chosen when it is the pick, and no
// drawer through a print window (it has no drawer port).
[[nodiscard]] HardwareConfig printerSettingsToSave(const HardwareConfig& start, const QString& pick,
                                                   const QString& profileId,
                                                   const std::optional<PrinterConnection>& connection);
