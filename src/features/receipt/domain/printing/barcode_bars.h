// The bars of a one-dimensional barcode of receipt text, as the on-screen
// paper and the print-window printer draw them: one flag per module, dark or
// light, left to right, with no quiet zone and no human-readable text.
#pragma once

#include <QString>
#include <QVector>

#include "keelson/receipt/receipt_line.h"

// Empty when the text cannot be encoded in the symbology (Code 39 takes only
// upper-case letters, digits and a few signs; Code 128 only Latin-1).
[[nodiscard]] QVector<bool> barcodeBars(ReceiptBarcodeType type, const QString& text);

// The width the on-screen barcode takes for a text, in logical pixels: 16 per
// character and 22 more for Code 39, 11 per character and 22 more for Code 128.
[[nodiscard]] double barcodeViewWidth(ReceiptBarcodeType type, const QString& text);
