// The serial ports this PC has, as the system lists them: SetupAPI's ports
// class on Windows (in win/), the serial port scan elsewhere. Standard C++
// only, so the Windows side builds against the Win32 API alone.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

// One serial port: the device's friendly description and its port name
// (COM3, or a device node such as /dev/ttyUSB0).
struct ComPortEntry {
  std::string description;
  std::string port;
};

// On Linux the ports found by the serial port scan, and every link in
// `linkFolders` (such as /dev/serial/by-id) whose target is a serial device
// node, described by the link's name. Windows has no such folders and ignores
// them. Empty when nothing is found.
[[nodiscard]] std::vector<ComPortEntry> listComPorts(const std::vector<std::string>& linkFolders);

// The vendor id of a device instance id that begins "USB\\" or "HID\\" (those
// capitals exactly): the four hexadecimal digits after its first "VID_", in
// any letter case. None for any other id.
[[nodiscard]] std::optional<int> usbVendorIdOf(const std::string& instanceId);

// The vendor ids of the USB and HID devices plugged in now. Throws when the
// device list cannot be read at all.
[[nodiscard]] std::set<int> listUsbVendorIds();
