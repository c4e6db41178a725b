// The failures of printing receipt lines that the print flows tell apart: a
// printer that did not take the job (with the one sentence staff see), and a
// print window that staff closed without printing, which is no fault but
// leaves the receipt unprinted.
#pragma once

#include <QString>

#include <stdexcept>

#include "core/hardware/device_log.h"
#include "keelson/errors.h"

inline const QString kReceiptPrinterFailed =
    QString::fromUtf8("The receipt printer isn\u2019t working. Check it, then try again.");

class ReceiptPrintException : public std::runtime_error, public UserFacingException {
 public:
  ReceiptPrintException() : std::runtime_error(kReceiptPrinterFailed.toStdString()) {}
  [[nodiscard]] QString message() const override { return kReceiptPrinterFailed; }
};

// Staff cancelled the print window. Nothing went to paper, so nothing may be
// counted as printed; there is nothing to tell them either, and the device
// log keeps it as a cancel, not as a printer fault.
class ReceiptPrintCancelled : public DeviceOperationCancelled {
 public:
  ReceiptPrintCancelled() : DeviceOperationCancelled("print window cancelled") {}
};
