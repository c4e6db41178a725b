// The receipt printer on the shop's network: a finished ESC/POS stream goes to
// the printer's raw printing port, and its real-time status is read with the
// three DLE EOT questions. No connection is kept between operations: every
// send and every status reading opens its own, so they may overlap.
#pragma once

#include <QString>

#include "core/hardware/transport/printer_transport.h"
#include "keelson/platform/clock.h"

class NetworkPrinterTransport final : public PrinterTransport {
 public:
  // How long each step may take, on the clock seam.
  struct Limits {
    Millis connect{4000};
    Millis flush{10000};
    Millis answer{800};
  };

  NetworkPrinterTransport(QString host, int port);
  NetworkPrinterTransport(QString host, int port, Limits limits);

  [[nodiscard]] const QString& host() const { return _host; }
  [[nodiscard]] int port() const { return _port; }

  // The job name has no place on a raw port and is not used.
  QCoro::Task<> send(QByteArray bytes, QString jobName) override;
  QCoro::Task<DeviceStatus> status(PrinterProfile profile) override;

 private:
  QString _host;
  int _port;
  Limits _limits;
};
