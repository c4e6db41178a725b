// The printer's real-time status: the DLE EOT questions the network and serial
// transports ask, and the reading of the three one-byte answers as one status.
#pragma once

#include <QByteArray>

#include <optional>

#include "core/hardware/device_status.h"

// The three real-time status questions the till asks.
inline constexpr int kPrinterStatusQuestion = 1;
inline constexpr int kOfflineCauseQuestion = 2;
inline constexpr int kPaperSensorQuestion = 4;

// DLE EOT n: 10 04 n.
[[nodiscard]] QByteArray statusQuery(int n);

// The answers in the order the transports ask: offline cause, paper sensor,
// printer status; none for a question the printer did not answer. A cover left
// open outranks the paper, the paper outranks being offline; without a
// printer-status answer the printer counts as not answering. Never fails.
[[nodiscard]] DeviceStatus decodeStatus(std::optional<int> offlineCause, std::optional<int> paperSensor,
                                        std::optional<int> printerStatus);
