/*
 * Builds the transport that matches the kind of connection held in the variant and hands its
 * ownership to the caller.
 */
#include "core/hardware/transport/open_transport.h"

#include "core/hardware/transport/network_printer_transport.h"
#include "core/hardware/transport/print_queue_transport.h"
#include "core/hardware/transport/serial_printer_transport.h"

std::unique_ptr<PrinterTransport> openTransport(const PrinterConnection& connection) {
  if (const auto* network = std::get_if<NetworkConnection>(&connection)) {
    return std::make_unique<NetworkPrinterTransport>(network->host, network->port);
  }
  if (const auto* serial = std::get_if<SerialConnection>(&connection)) {
    return std::make_unique<SerialPrinterTransport>(*serial);
  }
  // Queue is the kind left over; std::get throws std::bad_variant_access for a kind not tested
  // above.
  return std::make_unique<PrintQueueTransport>(std::get<QueueConnection>(connection).name);
}
