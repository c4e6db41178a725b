// Serial ports on Linux: the serial port scan, and the device links of folders
// such as /dev/serial/by-id, whose names say what the device is.
#ifndef _WIN32
#include "core/hardware/transport/port_scan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSet>

#include <stdexcept>

#include "core/hardware/transport/serial_printer_transport.h"

std::vector<ComPortEntry> listComPorts(const std::vector<std::string>& linkFolders) {
  std::vector<ComPortEntry> ports;
  QSet<QString> seen;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    const QString port = info.systemLocation();
    if (!isSerialPortName(port) || seen.contains(port)) continue;
    seen.insert(port);
    const QString description = info.description().trimmed().isEmpty() ? info.portName() : info.description().trimmed();
    ports.push_back({description.toStdString(), port.toStdString()});
  }
  for (const std::string& folder : linkFolders) {
    const QDir dir(QString::fromStdString(folder));
    const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links) {
      if (!link.isSymLink()) continue;
      const QString port = link.canonicalFilePath();
      if (!isSerialPortName(port) || seen.contains(port)) continue;
      seen.insert(port);
      ports.push_back({link.fileName().toStdString(), port.toStdString()});
    }
  }
  return ports;
}

// Linux lists each USB device under /sys/bus/usb/devices with its vendor id
// in hexadecimal; the id is given the form the Windows scan reads.
std::set<int> listUsbVendorIds() {
  const QDir devices(QStringLiteral("/sys/bus/usb/devices"));
  if (!devices.exists()) throw std::runtime_error("the USB device list cannot be read");
  std::set<int> vendors;
  for (const QString& name : devices.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
    QFile file(devices.filePath(name + QStringLiteral("/idVendor")));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const std::string id = "USB\\VID_" + file.readAll().trimmed().toStdString();
    if (const auto vendor = usbVendorIdOf(id)) vendors.insert(*vendor);
  }
  return vendors;
}
#endif
