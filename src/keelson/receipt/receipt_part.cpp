/*
 * Holds the wording of the receipt parts in one constant table whose row position is the enum
 * value. The forward lookups index that table, the list of parts takes its length from it, and the
 * lookup by stored name walks that list. A change to the enum's order therefore needs the same
 * change to the rows.
 */
#include "keelson/receipt/receipt_part.h"

#include <array>

namespace {

// Pointers to UTF-16 literals, which last for the whole program and let the table be constexpr; a
// QString is made only on lookup.
struct PartWords {
  const char16_t* api;
  const char16_t* label;
  const char16_t* hint;
};

// In the order of ReceiptPart.
constexpr std::array<PartWords, 23> kWords{{
    {u"logo", u"Logo", u"Your logo at the top of the receipt."},
    {u"business_name", u"Business name", u"Your business name as it prints at the top."},
    {u"legal_name", u"Company name and number", u"Your registered company name and number, from Business details."},
    {u"address", u"Shop address and phone", u"Filled in from each shop\u2019s details."},
    {u"contact", u"Email and website", u"Filled in from Business details, or the shop\u2019s own."},
    {u"vat_number", u"VAT number", u"Filled in from Business details."},
    {u"refund_details", u"Refund title", u"REFUND in large letters. Always on a refund."},
    {u"receipt_number", u"Receipt number", u"Filled in by the till for each sale."},
    {u"date_time", u"Date and time", u"Filled in by the till for each sale."},
    {u"till_and_staff", u"Till and who served", u"Filled in by the till for each sale."},
    {u"original_receipt", u"Original receipt", u"The number of the receipt the refund is for."},
    {u"refund_reason", u"Reason", u"Why the customer brought it back."},
    {u"items", u"Items", u"What the customer bought. Always on the receipt."},
    {u"savings", u"Savings", u"Shows when a sale has discounts. You can change the words."},
    {u"totals", u"Total", u"Always on the receipt."},
    {u"payments", u"Payments and change", u"How the customer paid. Cards only ever show the last 4 digits."},
    {u"vat_breakdown", u"Tax breakdown", u"The VAT for each rate. Some customers need this for their accounts."},
    {u"refund_policy", u"Refund policy",
     u"How long customers have to bring something back. Shows when it is on and the shop has a refund limit."},
    {u"opening_hours", u"Opening hours", u"The week\u2019s hours, from Opening hours."},
    {u"bottom_text", u"Bottom message", u"Good for a thank you. A shop can have its own."},
    {u"qr_code", u"QR code",
     u"Customers scan it with their phone. It opens their receipt online, or any web address you choose."},
    {u"receipt_barcode", u"Receipt barcode", u"Scan it on the till to find this sale quickly for a refund."},
    {u"signature", u"Signature line", u"A line for the customer to sign for their refund."},
}};

// Position decides: vatNumber has value 5 and reads the sixth row. A value past the table makes
// at() throw std::out_of_range.
const PartWords& wordsOf(ReceiptPart part) { return kWords.at(static_cast<std::size_t>(part)); }

}  // namespace

const QList<ReceiptPart>& allReceiptParts() {
  // Built once, on the first call, and shared from then on. A part without a row would be absent
  // here and so not found by receiptPartFromApi.
  static const QList<ReceiptPart> parts = [] {
    QList<ReceiptPart> all;
    for (std::size_t i = 0; i < kWords.size(); ++i) all.append(static_cast<ReceiptPart>(i));
    return all;
  }();
  return parts;
}

QString apiNameOf(ReceiptPart part) { return QString::fromUtf16(wordsOf(part).api); }
QString labelOf(ReceiptPart part) { return QString::fromUtf16(wordsOf(part).label); }
QString hintOf(ReceiptPart part) { return QString::fromUtf16(wordsOf(part).hint); }

// The comparison is exact and case-sensitive, so "Logo" finds nothing while "logo" finds the first
// part.
std::optional<ReceiptPart> receiptPartFromApi(const QString& name) {
  for (const ReceiptPart part : allReceiptParts()) {
    if (apiNameOf(part) == name) return part;
  }
  return std::nullopt;
}

// A new part counts as single-column until it is listed here.
bool twoColumn(ReceiptPart part) {
  switch (part) {
    case ReceiptPart::items:
    case ReceiptPart::savings:
    case ReceiptPart::totals:
    case ReceiptPart::payments:
    case ReceiptPart::vatBreakdown:
      return true;
    default:
      return false;
  }
}
