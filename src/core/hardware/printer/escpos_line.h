// One printable line as the ESC/POS printer takes it: a text line with its
// style, or a logo, QR code or barcode line with its data. Lines arrive laid
// out for their paper's column count; nothing here wraps or cuts them.
#pragma once

#include <QString>

#include <optional>

enum class EscPosLineKind { text, logo, qr, barcode };
enum class EscPosAlign { left, center, right };
enum class EscPosTextSize { small, normal, large };
enum class EscPosBarcodeType { code128, code39 };

struct EscPosLine {
  QString text;
  bool bold = false;
  EscPosAlign align = EscPosAlign::left;
  EscPosTextSize size = EscPosTextSize::normal;
  EscPosLineKind kind = EscPosLineKind::text;
  // Logo line: the logo's address. QR line: the text to encode. Barcode line:
  // the characters to encode.
  std::optional<QString> data;
  std::optional<EscPosBarcodeType> barcodeType;
  // The receipt's own barcode part, printed without the digits under the bars.
  bool receiptBarcode = false;
};
