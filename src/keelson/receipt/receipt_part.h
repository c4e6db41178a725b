// The parts a shop's receipt is made of, in their fixed order, with the names
// stored in layouts and the words that describe each part to staff.
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class ReceiptPart {
  logo,
  businessName,
  legalName,
  address,
  contact,
  vatNumber,
  refundDetails,
  receiptNumber,
  dateTime,
  tillAndStaff,
  originalReceipt,
  refundReason,
  items,
  savings,
  totals,
  payments,
  vatBreakdown,
  refundPolicy,
  openingHours,
  bottomText,
  qrCode,
  receiptBarcode,
  signature,
};

// Every part in order.
[[nodiscard]] const QList<ReceiptPart>& allReceiptParts();
// The name stored in layouts and printed lines: "business_name".
[[nodiscard]] QString apiNameOf(ReceiptPart part);
[[nodiscard]] QString labelOf(ReceiptPart part);
[[nodiscard]] QString hintOf(ReceiptPart part);
// The part whose stored name is exactly `name`.
[[nodiscard]] std::optional<ReceiptPart> receiptPartFromApi(const QString& name);
// Laid out as a left text and a right-aligned amount, always left-aligned.
[[nodiscard]] bool twoColumn(ReceiptPart part);
