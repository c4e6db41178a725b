// The byte channel between the ESC/POS printer driver and its printer. Making
// one opens nothing: each send and each status read opens its port, socket or
// queue anew.
#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_status.h"
#include "core/hardware/printer/printer_profile.h"

class PrinterTransport {
 public:
  virtual ~PrinterTransport() = default;

  // Hands over the whole stream as one job, in order, and completes only once
  // the printer (or the Windows spooler) has taken all of it. Fails with a
  // HardwareException with a stable code; "not-confirmed" means the bytes went
  // out but nothing confirmed that the job printed. The job name is the
  // queue's document name where there is one.
  virtual QCoro::Task<> send(QByteArray bytes, QString jobName) = 0;

  // Never fails: an unreachable printer gives a problem status (offline), a
  // reachable one that cannot tell more gives unknown with a message. The
  // real-time status is asked only when the profile reads status back.
  // Operations asked for at once are serialised by a transport that cannot
  // serve them together.
  virtual QCoro::Task<DeviceStatus> status(PrinterProfile profile) = 0;
};
