// Turns this PC's printer connection into the byte channel the ESC/POS
// printer driver uses. Making a transport opens nothing.
#pragma once

#include <memory>

#include "core/hardware/transport/printer_connection.h"
#include "core/hardware/transport/printer_transport.h"

// The network, serial or print-queue transport of the connection; a queue
// transport starts with no job confirmed.
[[nodiscard]] std::unique_ptr<PrinterTransport> openTransport(const PrinterConnection& connection);
