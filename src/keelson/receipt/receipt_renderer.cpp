/*
 * Turns a receipt document into printable lines, guided by the shop's design and details. For one
 * call a Renderer walks the design's layout, points _part at the entry in hand and empties _lines;
 * the builders read the first and append to the second. The finished lines then join the result,
 * with a rule ahead of them where a section starts. The free functions at the end do the wrapping
 * and column fitting by character count and keep no state between calls.
 */
#include "keelson/receipt/receipt_renderer.h"

#include <QRegularExpression>

#include <chrono>

#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"

namespace {

enum class DocKind { sale, refund, voidSale };

// Missing, empty and white-space-only text all count as blank, so a field holding just spaces does
// not print a bare prefix such as "VAT No ".
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// Matches a text line made of dashes alone, whatever its length; an empty line is not a rule.
bool isRule(const ReceiptLine& line) {
  if (line.kind() != ReceiptLineKind::text || line.text().isEmpty()) return false;
  for (const QChar c : line.text()) {
    if (c != u'-') return false;
  }
  return true;
}

// A second filter after the layout's own show flag: a part needs both to print. A voided sale
// keeps refundDetails, which then carries its title, and refundReason, but drops the receipt
// number, payments and VAT table.
bool printsOn(ReceiptPart part, DocKind kind) {
  const bool sale = kind == DocKind::sale;
  const bool refund = kind == DocKind::refund;
  const bool voidSale = kind == DocKind::voidSale;
  switch (part) {
    case ReceiptPart::refundDetails:
    case ReceiptPart::refundReason:
      return !sale;
    case ReceiptPart::receiptNumber:
      return !voidSale;
    case ReceiptPart::originalReceipt:
    case ReceiptPart::signature:
      return refund;
    case ReceiptPart::savings:
    case ReceiptPart::refundPolicy:
    case ReceiptPart::qrCode:
    case ReceiptPart::receiptBarcode:
      return sale;
    case ReceiptPart::payments:
    case ReceiptPart::vatBreakdown:
      return !voidSale;
    default:
      return true;
  }
}

// Parts that open a new section. This is only a wish: render() leaves the rule out at the top of
// the receipt, below another rule, and between the refund title and the receipt number.
bool ruleBefore(ReceiptPart part) {
  switch (part) {
    case ReceiptPart::refundDetails:
    case ReceiptPart::receiptNumber:
    case ReceiptPart::items:
    case ReceiptPart::totals:
    case ReceiptPart::vatBreakdown:
    case ReceiptPart::refundPolicy:
    case ReceiptPart::bottomText:
      return true;
    default:
      return false;
  }
}

// Amounts print without the currency symbol; only the total keeps it.
QString moneyText(std::int64_t pence) {
  // Formatting first and removing the symbol afterwards keeps these amounts in the same number
  // format as the total, which uses formatPence directly.
  QString text = formatPence(pence);
  const QString symbol = currency().symbol;
  if (!symbol.isEmpty()) text.remove(symbol);
  return text;
}

// Text longer than the width comes back whole from either padding helper, not cut.
QString rightPadded(const QString& text, int width) { return text.leftJustified(width, u' '); }
QString leftPadded(const QString& text, int width) { return text.rightJustified(width, u' '); }

// Renders the parts of one receipt; each builder makes lines of the part in hand.
class Renderer {
 public:
  // Only references to the three inputs are kept, so they must outlive the renderer. The voidSale
  // flag is tested before refund and wins when both are set.
  Renderer(const ReceiptDoc& doc, const ReceiptDesign& design, const ReceiptShop& shop)
      : _doc(doc),
        _design(design),
        _shop(shop),
        _paper(design.paperColumns()),
        _signed(doc.refund && receiptIsFormat2(doc)),
        _kind(doc.voidSale ? DocKind::voidSale : (doc.refund ? DocKind::refund : DocKind::sale)) {}

  // Parts come out in the order of the design's layout, not in the order of the enum.
  ReceiptLines render(bool copy) {
    ReceiptLines lines;
    std::optional<ReceiptPart> previous;
    for (const ReceiptLayoutPart& part : _design.layout) {
      if (!part.show || !printsOn(part.part, _kind)) continue;
      // Both must be set before renderPart(): the builders take size, weight and alignment from
      // _part, and lines left from the last part would print twice.
      _part = &part;
      _lines.clear();
      renderPart();
      // A part that produced nothing gets no rule and does not become previous, so a refund title
      // and a receipt number still count as neighbours with an empty part between them.
      if (_lines.isEmpty()) continue;
      // Keeps the refund title and its number together as one heading, without a rule between
      // them.
      const bool afterTitle = previous == ReceiptPart::refundDetails && part.part == ReceiptPart::receiptNumber;
      if (ruleBefore(part.part) && !afterTitle && !lines.isEmpty() && !isRule(lines.last())) {
        lines.append(ReceiptLine(QString(_paper, u'-')));
      }
      lines.append(_lines);
      previous = part.part;
    }
    // The marks follow the last part whatever the layout holds, and a copy of a voided receipt
    // gets both.
    if (_doc.voided) lines.append(ReceiptLine(QStringLiteral("*** VOIDED ***"), {.bold = true, .center = true}));
    if (copy) lines.append(ReceiptLine(QStringLiteral("*** COPY ***"), {.bold = true, .center = true}));
    return lines;
  }

 private:
  // Two-column rows are already padded with spaces to the full width, so the layout's alignment is
  // ignored for those parts.
  [[nodiscard]] ReceiptAlign partAlign() const { return twoColumn(_part->part) ? ReceiptAlign::left : _part->align; }
  // Characters that fit at the given size, or at the part's own size. An override must go both
  // here and to textLine, or the text wraps for one size and prints in another.
  [[nodiscard]] int columns(std::optional<ReceiptSize> size = std::nullopt) const {
    return columnsFor(size.value_or(_part->size), _paper);
  }
  // The minus is added only to positive amounts on new-form refunds. Zero stays unsigned, and a
  // negative amount gets no second sign.
  [[nodiscard]] QString signedMoney(std::int64_t pence) const {
    return (_signed && pence > 0 ? QStringLiteral("-") : QString()) + moneyText(pence);
  }

  // Unset bold or size falls back to the layout's setting, and the line is tagged with the part it
  // came from.
  void textLine(const QString& text, ReceiptAlign align, std::optional<bool> bold, std::optional<ReceiptSize> size) {
    _lines.append(ReceiptLine(
        text,
        {.bold = bold.value_or(_part->bold), .align = align, .size = size.value_or(_part->size), .part = _part->part}));
  }

  // Missing or blank text adds no line, so callers can hand over optional fields unchecked. Line
  // breaks in the text are kept, and the pieces between them wrap separately.
  void words(const std::optional<QString>& text, std::optional<bool> bold = std::nullopt,
             std::optional<ReceiptSize> size = std::nullopt) {
    for (const QString& piece : text.value_or(QString()).split(u'\n')) {
      // Cleaning comes before wrapping so that the width is measured on the text that will print.
      const QString safe = printSafe(piece).trimmed();
      if (safe.isEmpty()) continue;
      for (const QString& line : wrapText(safe, columns(size))) textLine(line, partAlign(), bold, size);
    }
  }

  void twoColumns(const QString& left, const QString& right, std::optional<bool> bold = std::nullopt,
                  std::optional<ReceiptSize> size = std::nullopt) {
    // Only the left text is cleaned; the right one is expected to be an amount already formatted
    // here.
    for (const QString& line : columnsText(printSafe(left), right, columns(size))) {
      textLine(line, ReceiptAlign::left, bold, size);
    }
  }

  void indented(const QString& text) {
    // The two leading spaces are repeated by indentText on wrapped lines, so a long detail stays
    // visibly under its item.
    for (const QString& line : indentText(QStringLiteral("  ") + printSafe(text), columns())) {
      textLine(line, ReceiptAlign::left, std::nullopt, std::nullopt);
    }
  }

  void renderPart() {
    switch (_part->part) {
      case ReceiptPart::logo:
        if (!blank(_design.logoUrl)) _lines.append(ReceiptLine::logo(*_design.logoUrl, ReceiptPart::logo));
        break;
      case ReceiptPart::businessName:
        // A display name replaces the shop's name whenever it is set, even if blank, in which case
        // no name prints.
        words(_design.displayName ? _design.displayName : _shop.name);
        break;
      case ReceiptPart::legalName:
        words(_shop.legalName +
              (blank(_shop.companyNumber) ? QString() : QStringLiteral(" · Co. no. ") + *_shop.companyNumber));
        break;
      case ReceiptPart::address:
        for (const QString& piece : shopAddressParts(_shop)) words(piece);
        break;
      case ReceiptPart::contact:
        words(_shop.email);
        words(_shop.website);
        break;
      case ReceiptPart::vatNumber:
        if (!blank(_shop.vatNumber)) words(QStringLiteral("VAT No ") + *_shop.vatNumber);
        break;
      case ReceiptPart::refundDetails:
        words(_kind == DocKind::voidSale ? QStringLiteral("VOID SALE") : QStringLiteral("REFUND"));
        break;
      case ReceiptPart::receiptNumber:
        words((_doc.refund ? QStringLiteral("Refund ") : QStringLiteral("Receipt ")) + _doc.number);
        break;
      case ReceiptPart::dateTime:
        words(shopTime(_doc.time).toQDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
        break;
      case ReceiptPart::tillAndStaff:
        tillAndStaff();
        break;
      case ReceiptPart::originalReceipt:
        if (!blank(_doc.originalReceipt)) words(QStringLiteral("For receipt ") + *_doc.originalReceipt);
        break;
      case ReceiptPart::refundReason:
        refundReason();
        break;
      case ReceiptPart::items:
        for (const ReceiptItem& item : _doc.items) renderItem(item);
        break;
      case ReceiptPart::savings:
        // Zero or negative savings print nothing. The layout's text, when given, replaces the
        // label but not the amount.
        if (_doc.savingsPence >= 1) {
          twoColumns(blank(_part->text) ? QStringLiteral("You saved") : _part->text->trimmed(),
                     moneyText(_doc.savingsPence));
        }
        break;
      case ReceiptPart::totals:
        totals();
        break;
      case ReceiptPart::payments:
        // Cashback and change sit directly below the payment they belong to, and unlike the
        // payment they carry no refund sign.
        for (const ReceiptPayment& payment : _doc.payments) {
          twoColumns(payment.label, signedMoney(payment.amountPence));
          if (payment.cashbackPence > 0) twoColumns(QStringLiteral("Cashback"), moneyText(payment.cashbackPence));
          if (payment.changePence > 0) twoColumns(QStringLiteral("Change"), moneyText(payment.changePence));
        }
        break;
      case ReceiptPart::vatBreakdown:
        vatBreakdown();
        break;
      case ReceiptPart::refundPolicy:
        refundPolicy();
        break;
      case ReceiptPart::openingHours:
        words(_shop.openingHours);
        break;
      case ReceiptPart::bottomText:
        // The shop's own message takes the place of the layout's text; the two are not combined.
        words(blank(_shop.receiptFooter) ? _part->text : _shop.receiptFooter);
        break;
      case ReceiptPart::qrCode: {
        // A link set in the layout goes before the receipt's own address. With neither there is no
        // code, and its caption is skipped as well.
        const std::optional<QString> address = blank(_part->link) ? _doc.receiptUrl : _part->link->trimmed();
        if (blank(address)) break;
        _lines.append(ReceiptLine::qr(printSafe(*address), _part->align, ReceiptPart::qrCode));
        words(_part->text);
        break;
      }
      case ReceiptPart::receiptBarcode:
        if (_doc.number.trimmed().isEmpty()) break;
        _lines.append(ReceiptLine::barcode(printSafe(_doc.number), _design.barcodeType, _part->align,
                                           ReceiptPart::receiptBarcode));
        // Repeats the number as readable text below the bars.
        words(_doc.number);
        break;
      case ReceiptPart::signature:
        // The empty line leaves room to sign above the row of underscores, which fills the width
        // at the part's size.
        _lines.append(ReceiptLine(QString(), {.size = _part->size, .part = ReceiptPart::signature}));
        _lines.append(ReceiptLine(QString(columns(), u'_'), {.size = _part->size, .part = ReceiptPart::signature}));
        words(QStringLiteral("Customer signature"));
        break;
    }
  }

  void tillAndStaff() {
    QStringList names{QStringLiteral("Till ") + QString::number(_doc.tillNumber)};
    const std::optional<QString> staffId =
        _doc.staffNumber ? std::optional<QString>(QString::number(*_doc.staffNumber)) : std::nullopt;
    const std::optional<QString> cashier = blank(_doc.cashier) ? std::nullopt : _doc.cashier;
    // With till 2, a cashier and staff number 7, id gives "Till 2 · 7". Without a staff number, id
    // falls back to the cashier's name, while both simply leaves out whichever is missing.
    switch (_part->staff) {
      case ReceiptStaff::name:
        if (cashier) names.append(*cashier);
        break;
      case ReceiptStaff::id:
        if (staffId) {
          names.append(*staffId);
        } else if (cashier) {
          names.append(*cashier);
        }
        break;
      case ReceiptStaff::both:
        if (cashier) names.append(*cashier);
        if (staffId) names.append(*staffId);
        break;
      case ReceiptStaff::none:
        break;
    }
    words(names.join(QStringLiteral(" · ")));
    if (_kind == DocKind::voidSale && !blank(_doc.approvedBy))
      words(QStringLiteral("Approved by: ") + *_doc.approvedBy);
  }

  void refundReason() {
    // One item with a reason of its own suppresses the reason for the whole document; on a refund
    // renderItem prints the item reasons below their items.
    for (const ReceiptItem& item : _doc.items) {
      if (!blank(item.reason)) return;
    }
    if (!blank(_doc.reason)) words(QStringLiteral("Reason: ") + *_doc.reason);
  }

  // The item's name, middle-cut so that its amount stays on the same line
  // while the name keeps at least a few letters at each end.
  static QString itemLeftText(const QString& prefix, const QString& name, const QString& amount, int width) {
    const QString full = prefix + name;
    // On 32 columns with the amount "-12.50", room is 32 - 6 - 2 = 24. The prefix "2 x " takes 4
    // of these and leaves 20 for the name. One column more is held back than columnsText needs.
    const int room = width - int(amount.size()) - 2;
    if (printSafe(full).size() <= room) return full;
    const int nameRoom = room - int(printSafe(prefix).size());
    // Below six characters a cut name would say too little, so the full text is returned and
    // columnsText wraps it instead.
    if (nameRoom >= 6) return prefix + middleCut(printSafe(name), nameRoom);
    return full;
  }

  void renderItem(const ReceiptItem& item) {
    // A single item with detail lines prints without "1 x "; a single item without them keeps it.
    const QString prefix = item.quantity == 1 && !item.details.isEmpty()
                               ? QString()
                               : QString::number(item.quantity) + QStringLiteral(" x ");
    const QString name =
        _design.itemName == ReceiptItemName::description && item.description ? *item.description : item.name;
    const QString amount = signedMoney(item.amountPence);
    twoColumns(itemLeftText(prefix, name, amount, columns()), amount);
    for (const QString& detail : item.details) indented(detail);
    for (const QString& component : item.parts) indented(component);
    // Item reasons follow the design's refundReason setting although they print inside the items
    // part.
    if (_doc.refund && !blank(item.reason) && _design.shows(ReceiptPart::refundReason)) {
      indented(QStringLiteral("Reason: ") + *item.reason);
    }
    for (const ReceiptSaving& saving : item.savings) {
      // A saving gets its minus on old and new receipts alike, independent of _signed.
      twoColumns(QStringLiteral("  ") + saving.label, QStringLiteral("-") + moneyText(saving.pence));
    }
    if (_design.showItemBarcodes && !blank(item.barcode)) {
      _lines.append(
          ReceiptLine::barcode(printSafe(*item.barcode), _design.barcodeType, ReceiptAlign::left, ReceiptPart::items));
    }
  }

  void totals() {
    // Equal total and subtotal mean no discount, and the total then stands alone. A subtotal of
    // 1000 and a total of 900 give -100, shown on a sale below the subtotal as the discount.
    const std::int64_t difference = _doc.totalPence - _doc.subtotalPence;
    if (difference != 0) {
      if (_doc.refund) {
        twoColumns(QStringLiteral("Less the sale\u2019s discount"), moneyText(difference), false, ReceiptSize::normal);
      } else {
        // Plain weight and normal size are forced on these rows, so the layout's bold and size
        // affect only the total.
        twoColumns(QStringLiteral("Subtotal"), moneyText(_doc.subtotalPence), false, ReceiptSize::normal);
        twoColumns(QStringLiteral("Discount ") + QString::number(_doc.discountPercent) + u'%', moneyText(difference),
                   false, ReceiptSize::normal);
      }
    }
    // The sign is put in front of the finished text, so it comes before the currency symbol.
    const QString total =
        (_signed && _doc.totalPence > 0 ? QStringLiteral("-") : QString()) + formatPence(_doc.totalPence);
    twoColumns(_doc.refund ? QStringLiteral("REFUNDED") : QStringLiteral("TOTAL"), total);
  }

  static QString vatLabel(const ReceiptVat& row) {
    return row.exempt ? QStringLiteral("Exempt") : QString::number(row.rate) + u'%';
  }

  void vatBreakdown() {
    if (_doc.vat.isEmpty()) return;
    const int width = columns();
    // At least 7 columns are reserved for the label. A width of 42 gives cells of 35 / 3 = 11 and
    // a label column of 42 - 33 = 9; a width of 30 gives cells of 7, too narrow, and the
    // two-column form is used.
    const int cell = (width - 7) / 3;
    if (receiptIsFormat2(_doc) && cell >= 8) {
      const int first = width - 3 * cell;
      const auto row = [&](const QString& label, const QString& a, const QString& b, const QString& c) {
        textLine(rightPadded(label, first) + leftPadded(a, cell) + leftPadded(b, cell) + leftPadded(c, cell),
                 ReceiptAlign::left, std::nullopt, std::nullopt);
      };
      row(QStringLiteral("VAT Rate"), QStringLiteral("Ex.VAT"), QStringLiteral("VAT"), QStringLiteral("Inc.VAT"));
      // The totals are added up from the rows printed above them, so the table agrees with itself.
      // A gross of 1200 with 200 VAT counts as 1000 net.
      std::int64_t net = 0, vat = 0, gross = 0;
      for (const ReceiptVat& entry : _doc.vat) {
        row(vatLabel(entry), signedMoney(entry.grossPence - entry.vatPence), signedMoney(entry.vatPence),
            signedMoney(entry.grossPence));
        net += entry.grossPence - entry.vatPence;
        vat += entry.vatPence;
        gross += entry.grossPence;
      }
      row(QStringLiteral("Totals"), signedMoney(net), signedMoney(vat), signedMoney(gross));
      return;
    }
    // "VAT rate" and its five spaces make 13 characters, the same width the labels below are
    // padded to, so gross amounts start under "Gross".
    twoColumns(QStringLiteral("VAT rate     Gross"), QStringLiteral("VAT"));
    for (const ReceiptVat& entry : _doc.vat) {
      twoColumns(rightPadded(vatLabel(entry), 13) + moneyText(entry.grossPence), moneyText(entry.vatPence));
    }
    // This figure is the document's own VAT total, not a sum of the rows.
    twoColumns(_doc.refund ? QStringLiteral("VAT refunded") : QStringLiteral("VAT included"), moneyText(_doc.vatPence));
  }

  void refundPolicy() {
    // Without a refund limit nothing prints, even when the layout has its own text.
    if (!_shop.refundDays) return;
    QString sentence =
        blank(_part->text) ? QStringLiteral("Refunds within {days} days with your receipt") : _part->text->trimmed();
    // A limit of 28 turns "{days} days" into "28 days"; text without the placeholder is left as it
    // is.
    sentence.replace(QStringLiteral("{days}"), QString::number(*_shop.refundDays));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Line breaks collapse to spaces too, so the policy prints as one wrapped paragraph, unlike
    // the bottom message.
    words(sentence.replace(spaces, QStringLiteral(" ")).trimmed());
  }

  const ReceiptDoc& _doc;
  const ReceiptDesign& _design;
  const ReceiptShop& _shop;
  const int _paper;
  const bool _signed;
  const DocKind _kind;
  // Null until render() sets it, so the builders and the width and alignment helpers may run only
  // from inside its loop.
  const ReceiptLayoutPart* _part = nullptr;
  ReceiptLines _lines;
};

}  // namespace

Instant receiptFormat2From() {
  using namespace std::chrono;
  // sys_days makes this midnight in UTC, not midnight by the shop's clock.
  return Instant{sys_days{year{2026} / November / 23}};
}

// The boundary instant itself already counts as the new form.
bool receiptIsFormat2(const ReceiptDoc& doc) { return doc.time >= receiptFormat2From(); }

ReceiptLines renderReceipt(const ReceiptDoc& doc, bool copy, const ReceiptDesign& design, const ReceiptShop& shop) {
  return Renderer(doc, design, shop).render(copy);
}

QStringList wrapText(const QString& text, int width) {
  static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
  // A width of zero would make the cutting loop below run for ever, since mid(0) removes nothing.
  width = std::max(width, 1);
  QStringList lines;
  QString current;
  for (const QString& word : text.split(whiteSpace, Qt::SkipEmptyParts)) {
    QString candidate;
    // The extra 1 is the joining space: at width 10, "receipt" and "for" need 7 + 1 + 3 = 11, so
    // "for" starts a new line.
    if (!current.isEmpty() && current.size() + 1 + word.size() > width) {
      lines.append(current);
      candidate = word;
    } else {
      candidate = current.isEmpty() ? word : current + u' ' + word;
    }
    // A 12-letter word at width 5 gives two full lines and leaves 2 letters in current, where the
    // next word can still join them.
    while (candidate.size() > width) {
      lines.append(candidate.left(width));
      candidate = candidate.mid(width);
    }
    current = candidate;
  }
  // Empty or all-space text leaves current empty, so the result is an empty list rather than one
  // blank line.
  if (!current.isEmpty()) lines.append(current);
  return lines;
}

QStringList indentText(const QString& text, int width) {
  qsizetype depth = 0;
  while (depth < text.size() && text.at(depth).isSpace()) ++depth;
  const QString indent = text.left(depth);
  // The indent's width is taken off before wrapping, because it is put back on the lines
  // afterwards: an indent of 2 at width 10 wraps at 8.
  QStringList lines = wrapText(text.mid(depth), width - int(depth));
  for (QString& line : lines) line.prepend(indent);
  return lines;
}

QStringList columnsText(const QString& left, const QString& right, int width) {
  // One column is kept as a gap. At width 20 with "12.50", room is 14, and 14 + 1 + 5 fills the
  // line exactly.
  const int room = width - int(right.size()) - 1;
  if (left.size() <= room) return {rightPadded(left, room) + u' ' + right};
  // A long left text wraps at the full width, not at room; only its last line has to leave space
  // for the amount.
  QStringList lines = indentText(left, width);
  if (!lines.isEmpty() && lines.last().size() <= room) {
    lines.last() = rightPadded(lines.last(), room) + u' ' + right;
    return lines;
  }
  lines.append(leftPadded(right.left(width), width));
  return lines;
}
