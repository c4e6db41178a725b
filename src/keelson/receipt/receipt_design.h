// The shop's receipt design as drawn up in the back office: which parts print,
// in which order and how, a few words of the shop's own, the paper width,
// whether items print by name or description, and item barcodes. Read from a
// receipt_templates row; a design missing parts gets them back hidden, and a
// shop without a design prints the built-in one.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "keelson/cash/table_row.h"
#include "keelson/receipt/receipt_line.h"
#include "keelson/receipt/receipt_part.h"

// How the person who served is named on the receipt.
enum class ReceiptStaff { name, id, both, none };
QString toText(ReceiptStaff staff);
QString labelOf(ReceiptStaff staff);  // "Name", "Staff ID", "Name and Staff ID", "None"

// Whether item lines print the product's name or its description.
enum class ReceiptItemName { name, description };
QString toText(ReceiptItemName itemName);
QString labelOf(ReceiptItemName itemName);  // "Product name", "Your description"

struct ReceiptLayoutPart {
  ReceiptPart part = ReceiptPart::logo;
  bool show = true;
  std::optional<QString> text{};  // the shop's words for savings, refund policy, bottom text, QR caption
  ReceiptAlign align = ReceiptAlign::left;
  ReceiptSize size = ReceiptSize::normal;
  bool bold = false;
  std::optional<QString> link{};  // QR code only: a fixed address
  ReceiptStaff staff = ReceiptStaff::name;

  bool operator==(const ReceiptLayoutPart&) const = default;

  // One stored entry; none when its part is missing or unknown. A value of
  // the wrong JSON type throws JsonTypeError.
  [[nodiscard]] static std::optional<ReceiptLayoutPart> fromJson(const nlohmann::ordered_json& json);
  // A stored layout in its stored order, older part names brought up to date.
  // An entry that cannot be read is left out and reported, so that one bad
  // entry never stops every receipt from printing.
  [[nodiscard]] static QList<ReceiptLayoutPart> listFromJson(const nlohmann::ordered_json& list);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// The built-in layout, every part once.
[[nodiscard]] const QList<ReceiptLayoutPart>& defaultReceiptLayout();
// The layout with every part the stored one lacks put back hidden (the refund
// parts shown) after its nearest earlier neighbour; an empty layout gives
// the built-in one.
[[nodiscard]] QList<ReceiptLayoutPart> resolveLayout(const QList<ReceiptLayoutPart>& parts);

struct ReceiptDesign {
  QList<ReceiptLayoutPart> layout = defaultReceiptLayout();
  std::optional<QString> logoUrl{};
  std::optional<QString> displayName{};
  int paperWidth = 80;  // millimetres
  ReceiptItemName itemName = ReceiptItemName::name;
  bool showItemBarcodes = false;
  ReceiptBarcodeType barcodeType = ReceiptBarcodeType::code128;

  bool operator==(const ReceiptDesign&) const = default;

  // 32 on 58 mm paper, 42 on any other.
  [[nodiscard]] int paperColumns() const { return paperWidth == 58 ? 32 : 42; }
  // Whether the layout shows the part.
  [[nodiscard]] bool shows(ReceiptPart part) const;

  // A receipt_templates row with the shop's own logo address added as the
  // column shop_logo_url.
  [[nodiscard]] static ReceiptDesign fromRow(const TableRow& row);
};
