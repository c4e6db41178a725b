// The receipt printers this PC can reach without typing anything: its print
// queues that can take a raw receipt job, and the serial ports a printer
// could hang on, with the ports a queue already uses marked.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/transport/port_scan.h"
#include "core/hardware/transport/print_queue_system.h"

enum class FoundKind { windows, serial };

struct FoundPrinter {
  FoundKind kind = FoundKind::windows;
  // The queue name, or the serial port's name.
  QString name;
  // "Windows printer · " and where the queue prints to, or the port's description.
  QString detail;
  // For a serial port: the queue that already prints to it.
  std::optional<QString> usedBy;

  bool operator==(const FoundPrinter&) const = default;
};

// A queue's name and port.
struct QueueOnPort {
  QString name;
  QString port;
};

// False for a queue that is offline or unavailable, prints to no port (a file,
// a prompt, a fax share), or is a document writer rather than a printer.
[[nodiscard]] bool isUsableQueue(const QueueEntry& queue);
// Where a queue prints to, in a few words: "USB", "On COM3", "Network",
// "Bluetooth", "No port", or the port itself.
[[nodiscard]] QString describeWindowsPort(const QString& port);
// The digits of a port name as a number, for sorting (COM2 before COM10).
[[nodiscard]] int portNumber(const QString& port);

// The usable queues sorted by name regardless of case, then the serial ports
// by number, each port marked with the first queue (usable ones first) that
// prints to it. Unusable queues are never listed themselves.
[[nodiscard]] QList<FoundPrinter> mergeFound(QList<QueueOnPort> usable, QList<ComPortEntry> ports,
                                             const QList<QueueOnPort>& others);

// The system's queues and serial ports, merged. `linkFolders` are the folders
// of serial device links to look in as well (Linux only).
[[nodiscard]] QCoro::Task<QList<FoundPrinter>> findPrinters(QStringList linkFolders = {
                                                                QStringLiteral("/dev/serial/by-id")});

// The vendor ids of the USB and HID devices plugged in now, read on a worker.
// Fails only when the device list cannot be read at all.
[[nodiscard]] QCoro::Task<QSet<int>> presentUsbVendorIds();
