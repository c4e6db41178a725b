/*
 * Translates between the saved printer configuration and the pick strings the set-up form works
 * with. A saved configuration gives the starting pick and the list rows; the pick then gives back
 * a driver and a connection, which go into the configuration to save. The two-character prefixes
 * tie these steps together: they are added when a pick is built and cut off again when its name is
 * needed.
 */
#include "features/hardware/domain/printer_picks.h"

QString firstPick(const HardwareConfig& start, bool printWindowNeedsPicking) {
  switch (start.printer) {
    case PrinterDriver::practice:
      return picks::practice;
    case PrinterDriver::escpos:
      // Only print queues and serial ports have a device pick, so a saved network connection, or
      // no connection at all, starts on the network row.
      return savedDevicePick(start).value_or(picks::network);
    case PrinterDriver::system:
      // The empty pick selects no row: the saved print window counts only if it was chosen on
      // purpose or the caller does not ask for that.
      return start.printWindowChosen || !printWindowNeedsPicking ? picks::system : QString();
  }
  return {};
}

std::optional<QString> savedDevicePick(const HardwareConfig& start) {
  if (start.printer != PrinterDriver::escpos || !start.connection) return std::nullopt;
  if (const auto* queue = std::get_if<QueueConnection>(&*start.connection)) return picks::queuePrefix + queue->name;
  if (const auto* serial = std::get_if<SerialConnection>(&*start.connection)) return picks::serialPrefix + serial->port;
  return std::nullopt;
}

bool isEscPosPick(const QString& pick) { return !pick.isEmpty() && pick != picks::system && pick != picks::practice; }

bool isSerialPick(const QString& pick) { return pick.startsWith(picks::serialPrefix); }

PrinterDriver driverOf(const QString& pick) {
  if (pick == picks::system) return PrinterDriver::system;
  if (pick == picks::practice) return PrinterDriver::practice;
  // Everything else ends here, even the empty pick, which `isEscPosPick` refuses.
  return PrinterDriver::escpos;
}

QList<PrinterRow> printerRows(const std::optional<QList<FoundPrinter>>& found, const HardwareConfig& start) {
  QList<PrinterRow> rows;
  for (const FoundPrinter& printer : found.value_or(QList<FoundPrinter>{})) {
    PrinterRow row;
    // Has to be built exactly as in `savedDevicePick`, because the saved printer is found among
    // the rows by comparing these strings.
    row.pick = (printer.kind == FoundKind::windows ? picks::queuePrefix : picks::serialPrefix) + printer.name;
    row.title = printer.name;
    row.detail = printer.detail;
    if (printer.usedBy) row.blocked = QStringLiteral("Used by the Windows printer ") + *printer.usedBy;
    rows << row;
  }
  if (const auto saved = savedDevicePick(start)) {
    const bool listed =
        std::any_of(rows.cbegin(), rows.cend(), [&](const PrinterRow& row) { return row.pick == *saved; });
    if (!listed) {
      const bool serial = isSerialPick(*saved);
      // `mid(2)` cuts off the prefix, so "s:COM3" is shown as "COM3".
      rows.prepend(PrinterRow{
          *saved, saved->mid(2),
          serial ? QStringLiteral("Not found on this PC") : QStringLiteral("Windows printer · not found on this PC")});
    }
    // Runs after the missing printer was put in, so that row gets the mark as well. The fixed rows
    // come later and are not marked, even when one of them is the saved choice.
    for (PrinterRow& row : rows) {
      if (row.pick == *saved) row.detail += QStringLiteral(" · the printer now");
    }
  }
  rows << PrinterRow{picks::network, QStringLiteral("Network printer"), QStringLiteral("Type its address")}
       << PrinterRow{picks::system, QStringLiteral("Print window"), QStringLiteral("Opens the print window")}
       << PrinterRow{picks::practice, QStringLiteral("Practice printer"), QStringLiteral("Nothing is printed")};
  return rows;
}

std::optional<PrinterConnection> connectionFor(const QString& pick, const SerialConnection& serial, const QString& host,
                                               const QString& port) {
  if (pick.startsWith(picks::queuePrefix)) return QueueConnection{pick.mid(2)};
  // Only the port comes from the pick; the other serial settings stay as edited.
  if (isSerialPick(pick)) return serial.copyWith({.port = pick.mid(2)});
  if (pick != picks::network) return std::nullopt;
  const QString address = host.trimmed();
  bool number = false;
  const int portNumber = port.trimmed().toInt(&number);
  // `number` is false for text that is not a whole number. " 9100 " passes as 9100, while "0",
  // "65536" and "91a" give no connection.
  if (address.isEmpty() || !number || portNumber < 1 || portNumber > 65535) return std::nullopt;
  return NetworkConnection{address, portNumber};
}

HardwareConfig printerSettingsToSave(const HardwareConfig& start, const QString& pick, const QString& profileId,
                                     const std::optional<PrinterConnection>& connection) {
  HardwareConfig config = start;
  // Set first, because the print window mark, the connection and the drawer below all follow from
  // the new driver.
  config.printer = driverOf(pick);
  config.printWindowChosen = config.printer == PrinterDriver::system;
  config.printerProfileId = profileId;
  // A connection passed along with the print window or the practice printer is dropped, not
  // stored.
  config.connection = config.printer == PrinterDriver::escpos ? connection : std::nullopt;
  // Only a drawer opened through the printer is switched off; another drawer driver is kept.
  if (config.printer == PrinterDriver::system && config.drawer == DrawerDriver::printer) {
    config.drawer = DrawerDriver::none;
  }
  return config;
}
