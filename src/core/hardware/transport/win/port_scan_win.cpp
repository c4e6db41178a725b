// The COM ports of the ports device class, read through SetupAPI: the friendly
// name gives both the description and the port ("USB Serial Port (COM3)").
#include "core/hardware/transport/port_scan.h"

// windows.h first: the others rely on its types.
#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cwctype>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

std::string narrow(const std::wstring& text) {
  // WideCharToMultiByte fails on a length of 0, so empty text returns early. Otherwise the first
  // call measures and the second converts; with an explicit length no terminator is counted.
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring trimmed(const std::wstring& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(c); });
  const auto last = std::find_if_not(text.rbegin(), text.rend(), [](wchar_t c) { return std::iswspace(c); }).base();
  // For text that is all blanks, first stands at the end and last at the beginning, so the
  // comparison fails and the result is empty.
  return first < last ? std::wstring(first, last) : std::wstring();
}

std::wstring lower(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
  return text;
}

// The "(COMn)" at the end of a friendly name: the port in capitals and the
// description before it; none when the name has no such ending.
std::optional<ComPortEntry> comPortOf(const std::wstring& friendlyName) {
  const std::wstring name = trimmed(friendlyName);
  if (name.empty() || name.back() != L')') return std::nullopt;
  const std::wstring folded = lower(name);
  // Searches from the right, so an earlier "(com" in the description is passed over. Lower-casing
  // character by character keeps the length, so the position is valid in name too.
  const auto open = folded.rfind(L"(com");
  if (open == std::wstring::npos) return std::nullopt;
  // Takes off the four characters of "(COM" and the closing bracket. In "USB Serial Port (COM3)"
  // open is 16 and the size 22, which leaves 22 - 16 - 5 = 1 character, "3".
  const std::wstring digits = name.substr(open + 4, name.size() - open - 5);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
    return std::nullopt;
  }
  ComPortEntry entry;
  entry.port = "COM" + narrow(digits);
  entry.description = narrow(trimmed(name.substr(0, open)));
  return entry;
}

}  // namespace

std::vector<ComPortEntry> listComPorts(const std::vector<std::string>& /*linkFolders*/) {
  std::vector<ComPortEntry> ports;
  HDEVINFO devices = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  // A failed listing gives no ports rather than an error, unlike listUsbVendorIds, which throws.
  if (devices == INVALID_HANDLE_VALUE) return ports;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(SP_DEVINFO_DATA);
  std::vector<BYTE> buffer(1024);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    // Zeroed for each device, and the call is offered one wchar_t less than the buffer holds. A
    // terminator therefore always follows the name, even if the registry value has none. A name
    // too long for the buffer fails the call and its device is skipped.
    std::fill(buffer.begin(), buffer.end(), BYTE{0});
    if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr, buffer.data(),
                                           static_cast<DWORD>(buffer.size() - sizeof(wchar_t)), nullptr)) {
      continue;
    }
    const std::wstring name(reinterpret_cast<const wchar_t*>(buffer.data()));
    if (lower(name).find(L"bluetooth") != std::wstring::npos) continue;
    if (auto entry = comPortOf(name)) ports.push_back(std::move(*entry));
  }
  SetupDiDestroyDeviceInfoList(devices);
  return ports;
}

std::set<int> listUsbVendorIds() {
  // DIGCF_ALLCLASSES with no class given lists the present devices of every class; usbVendorIdOf
  // then drops those that are not USB or HID.
  HDEVINFO devices = SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (devices == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("SetupDiGetClassDevs failed (Win32 error " + std::to_string(GetLastError()) + ")");
  }
  std::set<int> vendors;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(SP_DEVINFO_DATA);
  std::vector<wchar_t> id(512);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    if (!SetupDiGetDeviceInstanceIdW(devices, &device, id.data(), static_cast<DWORD>(id.size()), nullptr)) continue;
    // One vendor may appear on several devices; the set keeps its id once.
    if (const auto vendor = usbVendorIdOf(narrow(std::wstring(id.data())))) vendors.insert(*vendor);
  }
  // Both listings free the device list here, after the loop, so a new early return inside the loop
  // would have to free it as well.
  SetupDiDestroyDeviceInfoList(devices);
  return vendors;
}
