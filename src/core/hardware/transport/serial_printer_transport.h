// The receipt printer on a serial port of this PC. Each operation opens the
// port, sets the line up from the connection, writes the stream or asks the
// three status questions, and closes the port again, on a short-lived worker
// so the till never waits on the line. Operations on one port never overlap:
// they queue per port name across every serial transport of the process.
#pragma once

#include <QString>

#include "core/hardware/transport/printer_connection.h"
#include "core/hardware/transport/printer_transport.h"
#include "keelson/platform/clock.h"

// True for a name the till will open as a serial port: "COM" and digits on
// Windows; on Linux a serial device node under /dev/ (ttyS, ttyUSB, ttyACM,
// ttyAMA followed by digits, or a pseudo-terminal /dev/pts/ and digits). The
// name comes from settings, so nothing else is ever opened.
[[nodiscard]] bool isSerialPortName(const QString& port);

class SerialPrinterTransport final : public PrinterTransport {
 public:
  struct Limits {
    // How long one status question waits for its answer byte.
    Millis answer{600};
    // How long the line may take no bytes before a write gives up.
    Millis write{15000};
  };

  explicit SerialPrinterTransport(SerialConnection connection);
  SerialPrinterTransport(SerialConnection connection, Limits limits);

  [[nodiscard]] const SerialConnection& connection() const { return _connection; }

  // The job name is not used.
  QCoro::Task<> send(QByteArray bytes, QString jobName) override;
  QCoro::Task<DeviceStatus> status(PrinterProfile profile) override;

 private:
  SerialConnection _connection;
  Limits _limits;
};
