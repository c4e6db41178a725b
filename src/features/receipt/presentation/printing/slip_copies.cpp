// The slips and report copies of ReceiptPrinting: cash and wastage slips as
// new or as copies, X and Z report copies and the copy of a voided sale.
#include "features/receipt/presentation/printing/receipt_printing.h"

#include "keelson/cash/cash_movement_type.h"
#include "keelson/errors.h"
#include "keelson/receipt/cash_slip.h"
#include "keelson/shift_report/report_sections.h"
#include "keelson/shift_report/shift_read.h"

namespace {

const QString kPrintSlip = QStringLiteral("print slip");

}  // namespace

// Fits first and marks second, so the search and the insert use the same indexes. With the title
// at index 0 the mark lands at index 1; with no title or heading it goes to index 0.
ReceiptLines shiftReportCopyLines(const ReceiptLines& lines, int width) {
  ReceiptLines fitted = ShiftReport::fitToPaper(lines, width);
  ReceiptTextOptions options;
  options.bold = true;
  options.center = true;
  const ReceiptLine mark(QStringLiteral("*** COPY ***"), options);
  for (qsizetype i = 0; i < fitted.size(); ++i) {
    const QString& text = fitted[i].text();
    if (isShiftReadTitle(text) || text.contains(QStringLiteral("MID-DAY CHECK")) ||
        text.contains(QStringLiteral("END OF DAY REPORT"))) {
      // Only the first match is marked. The return must follow the insert at once, since inserting
      // can move the list's elements and leave `text` dangling.
      fitted.insert(i + 1, mark);
      return fitted;
    }
  }
  fitted.prepend(mark);
  return fitted;
}

QCoro::Task<ReceiptLines> ReceiptPrinting::cashSlipLines(qint64 amountPence, std::optional<QString> approverId,
                                                         Instant at, std::optional<QString> slipNumber,
                                                         std::optional<QString> note, QString staffId, QString label,
                                                         bool copy) {
  const ReceiptDesign receiptDesign = co_await design();
  const ReceiptShop shopDetails = co_await shop();
  const std::optional<QString> cashier = co_await cashierName(staffId);
  // staffId is used by both lookups and so is not moved into the first: approverName needs it to
  // leave out an approver who is also the cashier.
  const std::optional<QString> approver = co_await approverName(std::move(approverId), staffId);
  co_return cashSlip(amountPence, approver, at, cashier, receiptDesign.paperColumns(), copy, slipNumber, note,
                     shopDetails, tillNumber(), label);
}

QCoro::Task<ReceiptLines> ReceiptPrinting::wastageSlipLines(WastageSlipRecord record, bool showCost, bool copy) {
  const ReceiptDesign receiptDesign = co_await design();
  const ReceiptShop shopDetails = co_await shop();
  const std::optional<QString> cashier = co_await cashierName(record.staffId);
  const std::optional<QString> approver = co_await approverName(record.approvedBy, record.staffId);
  co_return wastageSlip(approver, record.at, cashier, receiptDesign.paperColumns(), tillNumber(), record.lines,
                        record.number, shopDetails, showCost, record.slipNumber, copy);
}

QCoro::Task<ReceiptLines> ReceiptPrinting::cashSlipCopyLines(CashSlipRecord record, bool copy) {
  co_return co_await cashSlipLines(record.amountPence, record.approvedBy, record.at, record.slipNumber, record.note,
                                   record.staffId, labelOf(record.type), copy);
}

QCoro::Task<ReceiptLines> ReceiptPrinting::wastageSlipCopyLines(WastageSlipRecord record, bool copy) {
  // Read before the call below, because the order in which arguments are evaluated is unspecified
  // and record could already have been moved from.
  const bool showCost = record.showCost();
  co_return co_await wastageSlipLines(std::move(record), showCost, copy);
}

QCoro::Task<ReceiptLines> ReceiptPrinting::voidSaleCopyLines(VoidSaleRecord record) {
  const ReceiptShop shopDetails = co_await shop();
  const ReceiptDesign receiptDesign = co_await design();
  const std::optional<QString> cashier = co_await cashierName(record.staffId);
  // The name and the number are looked up separately, and either may be none for someone not
  // found; the document is still made.
  const std::optional<int> number = co_await staffNumber(record.staffId);
  const std::optional<QString> approver = co_await approverName(record.approvedBy, record.staffId);
  co_return voidSaleReceipt(record, approver, cashier, receiptDesign, shopDetails, number, tillNumber());
}

QCoro::Task<bool> ReceiptPrinting::printSlipCopy(QQuickItem* context, std::variant<ReceiptLines, SlipLines> lines,
                                                 std::int64_t journalAmount, QString journalName, QString fallbackShift,
                                                 QString fallbackStaff, QString title, bool forceCopy,
                                                 std::optional<QString> printKey) {
  const PrintScreen screen(context);
  // Stays true unless the print is not forced and has a key. With forceCopy false, a key with 0
  // prints gives an original; a key with 2 prints, or no key at all, gives a copy.
  bool copy = true;
  ReceiptLines printable;
  try {
    if (!forceCopy && printKey) copy = co_await printedBefore(*printKey);
    // Ready lines print as given whatever the copy flag says; a builder is called only now, when
    // it can be told whether to add the mark.
    if (auto* given = std::get_if<ReceiptLines>(&lines)) {
      printable = *given;
    } else {
      printable = co_await std::get<SlipLines>(lines)(copy);
    }
    if (screen.gone()) co_return false;
  } catch (...) {
    if (!screen.gone()) screen.failed(std::current_exception(), kPrintSlip);
    co_return false;
  }
  const QString jobTitle = copy ? title + QStringLiteral(" copy") : title;
  if (!co_await printReceipt(screen.item(), std::move(printable), jobTitle)) co_return false;
  TillJournalEntry entry =
      printEntry(fallbackShift, fallbackStaff, std::nullopt, std::move(journalName), journalAmount, copy);
  // Reached only after a print went through. The key is still needed until here, which is why the
  // lookup above copies it and this call may move it.
  co_await journalPrint(std::move(entry), std::move(printKey));
  co_return true;
}

namespace {

// A free coroutine with by-value parameters keeps the record in its own frame. Were the lambda
// itself the coroutine, its captures would live in the closure and could be gone when it resumes.
QCoro::Task<ReceiptLines> cashSlipCopyOf(ReceiptPrinting* printing, CashSlipRecord record, bool copy) {
  co_return co_await printing->cashSlipCopyLines(std::move(record), copy);
}

// Same arrangement as cashSlipCopyOf; `printing` is a plain pointer, so the ReceiptPrinting must
// outlive the task.
QCoro::Task<ReceiptLines> wastageSlipCopyOf(ReceiptPrinting* printing, WastageSlipRecord record, bool copy) {
  co_return co_await printing->wastageSlipCopyLines(std::move(record), copy);
}

}  // namespace

QCoro::Task<bool> ReceiptPrinting::printCashSlipCopy(QQuickItem* context, CashSlipRecord record, bool forceCopy,
                                                     std::optional<ReceiptLines> lines) {
  std::variant<ReceiptLines, SlipLines> source;
  if (lines) {
    source = std::move(*lines);
  } else {
    // The lambda holds its own copy of record, whose fields are still read below for the title,
    // the key and the journal.
    source = SlipLines([this, record](bool copy) { return cashSlipCopyOf(this, record, copy); });
  }
  const QString label = labelOf(record.type);
  const QString title = cashSlipFileName(label, record.at, tillNumber());
  // A slip without a number has no key, so it always prints as a copy.
  std::optional<QString> key = record.slipNumber;
  // An empty number is treated like a missing one; otherwise slips without numbers would share one
  // key and be counted together.
  if (key && key->isEmpty()) key.reset();
  co_return co_await printSlipCopy(context, std::move(source), record.amountPence, label, record.shiftId,
                                   record.staffId, title, forceCopy, key);
}

QCoro::Task<bool> ReceiptPrinting::printWastageSlipCopy(QQuickItem* context, WastageSlipRecord record, bool forceCopy,
                                                        std::optional<ReceiptLines> lines) {
  std::variant<ReceiptLines, SlipLines> source;
  if (lines) {
    source = std::move(*lines);
  } else {
    source = SlipLines([this, record](bool copy) { return wastageSlipCopyOf(this, record, copy); });
  }
  const QString title = cashSlipFileName(QStringLiteral("Wastage"), record.at, tillNumber());
  // Wastage is journalled with amount 0 and an empty fallback shift, so its shift is blank when
  // none is open. The key is the record's id, not its slip number, so an unforced first print can
  // be an original even without a number.
  co_return co_await printSlipCopy(context, std::move(source), 0, QStringLiteral("Wastage"), QString(), record.staffId,
                                   title, forceCopy, record.id);
}

QCoro::Task<bool> ReceiptPrinting::printShiftReportCopy(QQuickItem* context, ShiftReportCopy report) {
  // For Z report "14" the title is "Z 14", and printSlipCopy makes it "Z 14 copy" because the copy
  // is forced below.
  const QString title = (report.z ? QStringLiteral("Z ") : QStringLiteral("X ")) + report.reportNumber;
  const QString name = report.z ? QStringLiteral("Z report") : QStringLiteral("X report");
  ReceiptLines lines = shiftReportCopyLines(report.lines, report.width);
  // The mark is already in the lines, so they are handed over ready-made instead of through a
  // builder.
  co_return co_await printSlipCopy(context, std::move(lines), 0, name, report.shiftId, report.printedBy, title, true,
                                   std::nullopt);
}
