// Lays a receipt document out on the paper of the shop's design: which parts
// print for a sale, a refund and a voided sale, what each part says, how words
// wrap and two-column rows fit, where rules go, and the copy and void marks.
// Pure: no database, no clock but the document's own time, no device.
#pragma once

#include "keelson/platform/clock.h"
#include "keelson/receipt/receipt_design.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/receipt_line.h"

// From this instant on, refunds print their amounts with a leading "-" and
// every receipt prints the four-column VAT table where it fits. Reprints of
// older receipts keep the older form.
[[nodiscard]] Instant receiptFormat2From();
[[nodiscard]] bool receiptIsFormat2(const ReceiptDoc& doc);

[[nodiscard]] ReceiptLines renderReceipt(const ReceiptDoc& doc, bool copy, const ReceiptDesign& design,
                                         const ReceiptShop& shop);

// The text layout every receipt maker shares, all widths in characters.
// Words of the text wrapped at white space; a word longer than the width is cut.
[[nodiscard]] QStringList wrapText(const QString& text, int width);
// The text's leading white space kept in front of every wrapped line.
[[nodiscard]] QStringList indentText(const QString& text, int width);
// A left text and a right-aligned amount on one line of exactly `width`; a
// left text too long wraps, and the amount goes on its last line when it fits
// there, else on a line of its own.
[[nodiscard]] QStringList columnsText(const QString& left, const QString& right, int width);
