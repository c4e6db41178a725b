// Turns this PC's printer connection into the byte channel the ESC/POS
// printer driver uses. Making a transport opens nothing.
#pragma once

#include <memory>

#include "core/hardware/transport/printer_connection.h"
#include "core/hardware/transport/printer_transport.h"

// The network transport for a network connection. Serial ports and Windows
// print queues cannot be printed to on this till yet: those connections fail
// with a HardwareException (code "not-available").
[[nodiscard]] std::unique_ptr<PrinterTransport> openTransport(const PrinterConnection& connection);
