// The one printable unit of the till: a receipt, slip or report is a list of
// receipt lines, fitted to the paper by whoever makes them, which every printer
// and the on-screen paper take as they are. Also the small text functions every
// maker of lines shares: column counts, the paper width of a finished list, the
// reduction of outside text to what a receipt printer can print, and the
// shortening of a long name in its middle.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

#include "keelson/receipt/receipt_part.h"

// Stored and sent by name; the order is the index.
enum class ReceiptLineKind { text, logo, qr, barcode };
enum class ReceiptAlign { left, center, right };
enum class ReceiptSize { small, normal, large };
enum class ReceiptBarcodeType { code128, code39 };

QString toText(ReceiptLineKind kind);
QString toText(ReceiptAlign align);
QString toText(ReceiptSize size);
QString toText(ReceiptBarcodeType type);
std::optional<ReceiptAlign> receiptAlignFromText(const QString& name);
std::optional<ReceiptSize> receiptSizeFromText(const QString& name);
std::optional<ReceiptBarcodeType> receiptBarcodeTypeFromText(const QString& name);
// "Code 128", "Code 39".
QString labelOf(ReceiptBarcodeType type);

// The options of a text line; an explicit align wins over center.
struct ReceiptTextOptions {
  bool bold = false;
  bool center = false;
  std::optional<ReceiptAlign> align{};
  ReceiptSize size = ReceiptSize::normal;
  std::optional<ReceiptPart> part{};
};

class ReceiptLine {
 public:
  // An empty, left, normal text line.
  ReceiptLine() = default;
  // A text line. The text must already fit the columns of its size and hold
  // no line break.
  explicit ReceiptLine(QString text, const ReceiptTextOptions& options = {});

  // Always centred, normal and not bold.
  [[nodiscard]] static ReceiptLine logo(QString address, std::optional<ReceiptPart> part = std::nullopt);
  [[nodiscard]] static ReceiptLine qr(QString data, ReceiptAlign align, std::optional<ReceiptPart> part = std::nullopt);
  [[nodiscard]] static ReceiptLine barcode(QString data, ReceiptBarcodeType type, ReceiptAlign align,
                                           std::optional<ReceiptPart> part = std::nullopt);

  [[nodiscard]] const QString& text() const { return _text; }
  [[nodiscard]] bool bold() const { return _bold; }
  [[nodiscard]] ReceiptAlign align() const { return _align; }
  [[nodiscard]] ReceiptSize size() const { return _size; }
  [[nodiscard]] ReceiptLineKind kind() const { return _kind; }
  [[nodiscard]] const std::optional<QString>& data() const { return _data; }
  [[nodiscard]] std::optional<ReceiptBarcodeType> barcodeType() const { return _barcodeType; }
  [[nodiscard]] std::optional<ReceiptPart> part() const { return _part; }

  bool operator==(const ReceiptLine&) const = default;

  // The short form kept with the synced copy of a printed report: text lines only.
  [[nodiscard]] nlohmann::ordered_json toJson() const;
  // The stored form, every field, read back by fromPrinted to print again.
  [[nodiscard]] nlohmann::ordered_json toPrinted() const;
  // Missing or unknown values fall back to a plain text line's.
  [[nodiscard]] static ReceiptLine fromPrinted(const nlohmann::ordered_json& json);

 private:
  QString _text{};
  bool _bold = false;
  ReceiptAlign _align = ReceiptAlign::left;
  ReceiptSize _size = ReceiptSize::normal;
  ReceiptLineKind _kind = ReceiptLineKind::text;
  std::optional<QString> _data{};
  std::optional<ReceiptBarcodeType> _barcodeType{};
  std::optional<ReceiptPart> _part{};
};

using ReceiptLines = QList<ReceiptLine>;

// Columns of a text size on paper of `paperColumns` (32 on 58 mm paper, else
// 42): small text fits four thirds as many, large text half.
[[nodiscard]] int columnsFor(ReceiptSize size, int paperColumns);
// The paper width a finished list was made for: 32 when its widest normal text
// line is exactly 32 long, else 42. Every list holds full-width rule lines.
[[nodiscard]] int receiptColumnsOf(const ReceiptLines& lines);

// Any text as characters the printers' single-byte code page can print. Control
// characters are taken out so that outside text (a product name, a shop's
// details) can never reach the printer as a command; emoji and joiners are
// dropped, letters outside the code page lose their accents or become "?".
[[nodiscard]] QString printSafe(const QString& text);
// At most n characters, shortened in the middle with "..".
[[nodiscard]] QString middleCut(const QString& text, int n);
