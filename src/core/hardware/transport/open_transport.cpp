#include "core/hardware/transport/open_transport.h"

#include "core/hardware/hardware_exception.h"
#include "core/hardware/transport/network_printer_transport.h"

namespace {

HardwareException notAvailable(const QString& message, const PrinterConnection& connection) {
  return HardwareException(message, QStringLiteral("not-available"), describe(connection));
}

}  // namespace

std::unique_ptr<PrinterTransport> openTransport(const PrinterConnection& connection) {
  if (const auto* network = std::get_if<NetworkConnection>(&connection)) {
    return std::make_unique<NetworkPrinterTransport>(network->host, network->port);
  }
  if (std::holds_alternative<SerialConnection>(connection)) {
    throw notAvailable(QStringLiteral("Printing to a serial (COM) port is not available on this till yet."),
                       connection);
  }
  throw notAvailable(QStringLiteral("Printing through a Windows print queue is not available on this till yet."),
                     connection);
}
