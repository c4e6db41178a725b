/*
 * Reads a shop's stored receipt design into a complete layout, and writes layout entries back as
 * JSON. Control starts in fromRow: it parses the layout column, listFromJson turns the array into
 * entries one by one through fromJson, and resolveLayout fills in what is lacking from
 * defaultReceiptLayout. That built-in list serves twice, as the whole layout when nothing usable
 * is stored and as the order by which lacking parts find their place. Unusable input mostly falls
 * back to defaults, while an entry that throws costs only itself.
 */
#include "keelson/receipt/receipt_design.h"

#include <QStringList>

#include "keelson/errors.h"
#include "keelson/json_fields.h"

namespace {

// A field that is not found gives the fallback, but one of another type, such as 1 or "true",
// throws. Within listFromJson that loses the whole entry, not just the field.
bool boolField(const OrderedJson& json, const char* key, bool fallback) {
  const OrderedJson* value = fieldOf(json, key);
  if (!value) return fallback;
  if (!value->is_boolean()) throw JsonTypeError(std::string("\"") + key + "\" should be true or false");
  return value->get<bool>();
}

ReceiptLayoutPart entry(ReceiptPart part, bool show, ReceiptAlign align, ReceiptSize size, bool bold,
                        std::optional<QString> text = std::nullopt) {
  return ReceiptLayoutPart{
      .part = part, .show = show, .text = std::move(text), .align = align, .size = size, .bold = bold};
}

// Asked by toJson only: fromJson reads text for whatever part it meets, but text on a part outside
// this set is not written back.
bool carriesText(ReceiptPart part) {
  return part == ReceiptPart::savings || part == ReceiptPart::refundPolicy || part == ReceiptPart::bottomText ||
         part == ReceiptPart::qrCode;
}

// Parts a refund always needs: put back shown, not hidden.
bool isRefundPart(ReceiptPart part) {
  return part == ReceiptPart::refundDetails || part == ReceiptPart::originalReceipt ||
         part == ReceiptPart::refundReason;
}

// Gives the first match when a part is listed twice, and -1 when it is absent.
qsizetype indexOfPart(const QList<ReceiptLayoutPart>& parts, ReceiptPart part) {
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts.at(i).part == part) return i;
  }
  return -1;
}

// Text of nothing but spaces counts as none, so callers need a single test for "not filled in".
std::optional<QString> trimmedOrNone(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString trimmed = text->trimmed();
  return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

}  // namespace

QString toText(ReceiptStaff staff) {
  // Indexed by the enum's value, so the names must stay in the order ReceiptStaff declares them;
  // the same holds for the labels below.
  static const QStringList names{"name", "id", "both", "none"};
  return names.at(int(staff));
}

QString labelOf(ReceiptStaff staff) {
  static const QStringList labels{"Name", "Staff ID", "Name and Staff ID", "None"};
  return labels.at(int(staff));
}

QString toText(ReceiptItemName itemName) {
  return itemName == ReceiptItemName::name ? QStringLiteral("name") : QStringLiteral("description");
}

QString labelOf(ReceiptItemName itemName) {
  return itemName == ReceiptItemName::name ? QStringLiteral("Product name") : QStringLiteral("Your description");
}

std::optional<ReceiptLayoutPart> ReceiptLayoutPart::fromJson(const nlohmann::ordered_json& json) {
  const std::optional<ReceiptPart> part = receiptPartFromApi(optionalText(json, "part").value_or(QString()));
  // Settled before the other fields are read, so an entry without a known part is passed over
  // quietly even if those fields have the wrong type.
  if (!part) return std::nullopt;
  ReceiptLayoutPart result{.part = *part};
  result.show = boolField(json, "show", true);
  result.text = optionalText(json, "text");
  // An unknown align or size name falls back to left or normal and keeps the entry, unlike a show
  // or bold of the wrong type, which throws.
  result.align = receiptAlignFromText(optionalText(json, "align").value_or(QString())).value_or(ReceiptAlign::left);
  result.size = receiptSizeFromText(optionalText(json, "size").value_or(QString())).value_or(ReceiptSize::normal);
  result.bold = boolField(json, "bold", false);
  if (*part == ReceiptPart::qrCode) result.link = optionalText(json, "link");
  const QString staff = optionalText(json, "staff").value_or(QString());
  // A missing or unknown staff name matches nothing here and leaves the default,
  // ReceiptStaff::name.
  for (const ReceiptStaff member : {ReceiptStaff::name, ReceiptStaff::id, ReceiptStaff::both, ReceiptStaff::none}) {
    if (toText(member) == staff) result.staff = member;
  }
  return result;
}

QList<ReceiptLayoutPart> ReceiptLayoutPart::listFromJson(const nlohmann::ordered_json& list) {
  QList<ReceiptLayoutPart> parts;
  if (!list.is_array()) return parts;
  for (const nlohmann::ordered_json& stored : list) {
    if (!stored.is_object()) continue;
    // The try sits inside the loop so that a throw skips one entry and the loop goes on to the
    // next.
    try {
      const std::optional<QString> name = optionalText(stored, "part");
      if (name == QLatin1String("top_text")) continue;
      if (name == QLatin1String("date_and_number")) {
        // The older combined part is now two parts that keep its looks.
        for (const char* split : {"receipt_number", "date_time"}) {
          // Each half starts from a fresh copy of the stored entry with only the part replaced and
          // the text removed. A centred, bold date_and_number thus becomes a centred, bold
          // receipt_number followed by a date_time with the same looks.
          nlohmann::ordered_json copy = stored;
          copy["part"] = split;
          copy.erase("text");
          if (const auto part = fromJson(copy)) parts.append(*part);
        }
        continue;
      }
      if (const auto part = fromJson(stored)) parts.append(*part);
    } catch (const std::exception&) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("reading a receipt layout entry"));
    }
  }
  return parts;
}

nlohmann::ordered_json ReceiptLayoutPart::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["part"] = jsonText(apiNameOf(part));
  json["show"] = show;
  // Blank text is left out rather than written as an empty string, so reading the entry back gives
  // none.
  if (carriesText(part)) {
    if (const auto trimmed = trimmedOrNone(text)) json["text"] = jsonText(*trimmed);
  }
  json["align"] = jsonText(::toText(align));
  json["size"] = jsonText(::toText(size));
  json["bold"] = bold;
  if (part == ReceiptPart::qrCode) {
    if (const auto trimmed = trimmedOrNone(link)) json["link"] = jsonText(*trimmed);
  }
  if (part == ReceiptPart::tillAndStaff) json["staff"] = jsonText(::toText(staff));
  return json;
}

const QList<ReceiptLayoutPart>& defaultReceiptLayout() {
  using P = ReceiptPart;
  constexpr auto L = ReceiptAlign::left;
  constexpr auto C = ReceiptAlign::center;
  constexpr auto S = ReceiptSize::small;
  constexpr auto N = ReceiptSize::normal;
  constexpr auto B = ReceiptSize::large;
  // The order matters beyond printing: resolveLayout puts a lacking part after the one listed
  // before it here. Moving an entry therefore also moves where that part lands in stored layouts
  // that lack it.
  static const QList<ReceiptLayoutPart> layout{
      entry(P::logo, false, C, N, false),
      entry(P::businessName, true, C, B, true),
      entry(P::legalName, false, C, S, false),
      entry(P::address, true, C, N, false),
      entry(P::contact, false, C, S, false),
      entry(P::vatNumber, true, C, N, false),
      entry(P::refundDetails, true, C, B, true),
      entry(P::receiptNumber, true, L, N, false),
      entry(P::dateTime, true, L, N, false),
      entry(P::tillAndStaff, true, L, N, false),
      entry(P::originalReceipt, true, L, N, false),
      entry(P::refundReason, true, L, N, false),
      entry(P::items, true, L, N, false),
      entry(P::savings, true, L, N, false, QStringLiteral("You saved")),
      entry(P::totals, true, L, B, true),
      entry(P::payments, true, L, N, false),
      entry(P::vatBreakdown, true, L, S, false),
      entry(P::refundPolicy, false, C, S, false, QStringLiteral("Refunds within {days} days with your receipt")),
      entry(P::openingHours, false, C, S, false),
      entry(P::bottomText, true, C, N, false),
      // The receipt barcode prints above the QR code, unlike the parts' own order.
      entry(P::receiptBarcode, true, C, S, false),
      entry(P::qrCode, false, C, S, false, QStringLiteral("Scan to see your receipt online")),
      entry(P::signature, false, L, N, false),
  };
  return layout;
}

QList<ReceiptLayoutPart> resolveLayout(const QList<ReceiptLayoutPart>& parts) {
  const QList<ReceiptLayoutPart>& defaults = defaultReceiptLayout();
  // Returned early so the built-in show flags survive; the loop below would put back all but the
  // refund parts hidden.
  if (parts.isEmpty()) return defaults;
  QList<ReceiptLayoutPart> working = parts;
  for (qsizetype d = 0; d < defaults.size(); ++d) {
    const ReceiptLayoutPart& missing = defaults.at(d);
    if (indexOfPart(working, missing.part) >= 0) continue;
    // Stays 0 when no earlier part is found, which puts a lacking first part at the very front.
    qsizetype insertAt = 0;
    // Looks back through the built-in order for the nearest part already in the working list.
    // Parts put back in earlier rounds count too, so neighbours keep their order. With only items
    // and totals stored, logo goes in at 0, businessName after it at 1, and later savings lands
    // right after items and so before totals.
    for (qsizetype back = d - 1; back >= 0; --back) {
      const qsizetype found = indexOfPart(working, defaults.at(back).part);
      if (found >= 0) {
        insertAt = found + 1;
        break;
      }
    }
    ReceiptLayoutPart copy = missing;
    // Overrides the built-in flag: businessName, shown by default, comes back hidden, while
    // refundReason comes back shown.
    copy.show = isRefundPart(missing.part);
    working.insert(insertAt, copy);
  }
  return working;
}

bool ReceiptDesign::shows(ReceiptPart part) const {
  // The first entry for the part decides, so a later duplicate with another show value has no
  // effect here.
  for (const ReceiptLayoutPart& entry : layout) {
    if (entry.part == part) return entry.show;
  }
  return false;
}

ReceiptDesign ReceiptDesign::fromRow(const TableRow& row) {
  ReceiptDesign design;
  QList<ReceiptLayoutPart> stored;
  const QString layoutText = textColumn(row, "layout").value_or(QString());
  if (!layoutText.isEmpty()) {
    // With exceptions switched off, broken JSON gives a discarded value instead of throwing. The
    // stored list then stays empty and resolveLayout answers with the built-in layout.
    const auto decoded = nlohmann::ordered_json::parse(layoutText.toStdString(), nullptr, false);
    if (!decoded.is_discarded() && decoded.is_array()) stored = ReceiptLayoutPart::listFromJson(decoded);
  }
  design.layout = resolveLayout(stored);
  design.logoUrl = trimmedOrNone(textColumn(row, "shop_logo_url"));
  // The shop's own logo wins; since blank counts as none, a shop_logo_url of spaces also falls
  // through to logo_url.
  if (!design.logoUrl) design.logoUrl = trimmedOrNone(textColumn(row, "logo_url"));
  design.displayName = trimmedOrNone(textColumn(row, "display_name"));
  // A missing or non-numeric width keeps the default of 80. A fraction is cut, not rounded, so
  // 58.0 gives 58 and 79.5 gives 79.
  if (const TableRow* width = columnOf(row, "paper_width"); width && width->is_number()) {
    design.paperWidth = width->is_number_float() ? int(width->get<double>()) : int(width->get<std::int64_t>());
  }
  if (textColumn(row, "item_name") == QLatin1String("description")) design.itemName = ReceiptItemName::description;
  // Accepts the flag as a boolean or as the integer 1; other values, such as 2 or the text "1",
  // read as false.
  if (const TableRow* barcodes = columnOf(row, "show_item_barcodes")) {
    design.showItemBarcodes = (barcodes->is_boolean() && barcodes->get<bool>()) ||
                              (barcodes->is_number_integer() && barcodes->get<std::int64_t>() == 1);
  }
  design.barcodeType = receiptBarcodeTypeFromText(textColumn(row, "barcode_type").value_or(QString()))
                           .value_or(ReceiptBarcodeType::code128);
  return design;
}
