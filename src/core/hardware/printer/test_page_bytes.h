// The printer's self-describing test page: what the till thinks the printer
// is, how it is reached, what it last said about itself, and checks of every
// style, the full width, the code page and each symbol the till prints.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "core/hardware/device_status.h"
#include "core/hardware/printer/printer_profile.h"

// The link in the page's QR code, in the form of the till's receipt links.
inline constexpr char kTestPageLink[] = "https://receipts.example.com/r/test";
// The number in the page's Code 128 sample.
inline constexpr char kTestPageNumber[] = "202612180042";

// `now` is printed as it is given, to the second; `connection` is how the
// printer is reached; `tillLine` names the till when there is one.
[[nodiscard]] QByteArray testPageBytes(const PrinterProfile& profile, const QDateTime& now, const QString& connection,
                                       const std::optional<DeviceStatus>& status,
                                       const std::optional<QString>& tillLine);
