/*
 * Reads the USB vendor id out of a device instance id: the four hex digits after "VID_", or none
 * for other buses and malformed ids.
 */
#include <cctype>

#include "core/hardware/transport/port_scan.h"

std::optional<int> usbVendorIdOf(const std::string& instanceId) {
  if (instanceId.rfind("USB\\", 0) != 0 && instanceId.rfind("HID\\", 0) != 0) return std::nullopt;
  std::string folded = instanceId;
  for (char& c : folded) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto at = folded.find("VID_");
  if (at == std::string::npos || at + 8 > folded.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at + 4; i < at + 8; ++i) {
    const char c = folded[i];
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // "VID_1A2B" builds up as 1, 26, 418, 6699.
    value = value * 16 + digit;
  }
  return value;
}
