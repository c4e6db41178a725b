/*
 * Turns sales, refunds and history entries into paper plus a journal entry. The sale and refund
 * paths first settle whether the print is a copy, then build lines from the stores and session,
 * pass them to printReceipt, and journal only after it returns true. The printer switch,
 * cancellation and printer errors are dealt with in printReceipt, so its callers toast the
 * failures that come from building the lines. Coroutines that await before using their screen hold
 * a PrintScreen, because the item can be destroyed while an await is pending.
 */
#include "features/receipt/presentation/printing/receipt_printing.h"

#include "features/receipt/data/printing/receipt_print_exception.h"
#include "features/receipt/domain/history/history_entry_texts.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"

namespace {

const QString kPrintReceipt = QStringLiteral("print receipt");
const QString kJournalFailed = QStringLiteral("till journal receipt_printed");

// Names the print job only, as in "Receipt 12" becoming "Receipt 12 copy"; the mark on the paper
// is added separately, when the lines are built.
QString copyTitle(const QString& title, bool copy) { return copy ? title + QStringLiteral(" copy") : title; }

}  // namespace

// --- PrintScreen ---

PrintScreen::PrintScreen(QQuickItem* context)
    : _item(context), _overlay(context ? context->window() : nullptr), _given(context != nullptr) {}

// Does nothing when there was no window or it has since been destroyed, since the QPointer then
// reads null.
void PrintScreen::toast(const QString& message, ToastKind kind) const {
  if (_overlay) showToastOn(_overlay, message, kind, true);
}

void PrintScreen::failed(const std::exception_ptr& failure, const QString& where) const {
  toast(describeError(failure, currentStack(), where, kReceiptPrinterFailed), ToastKind::error);
}

// --- ReceiptPrinting ---

ReceiptPrinting::ReceiptPrinting(ReceiptStores stores, std::shared_ptr<ReceiptPrintingSession> session)
    : _stores(std::move(stores)), _session(std::move(session)) {
  Q_ASSERT(_stores.sales && _stores.staff && _stores.printerSwitch && _stores.shops && _session);
}

int ReceiptPrinting::tillNumber() const {
  const auto identity = _session->identity();
  return identity ? identity->tillNumber : 1;
}

QCoro::Task<bool> ReceiptPrinting::printReceipt(QQuickItem* context, ReceiptLines lines, QString title,
                                                bool automatic) {
  const PrintScreen screen(context);
  const std::shared_ptr<PrinterSwitch> printerSwitch = _stores.printerSwitch;
  const bool shown = _session->printerSwitchShown();
  // wasOn can be true only while the switch is shown, so the later tests pair it with shown: a
  // till without the key neither skips automatic prints nor has its switch changed.
  const bool wasOn = shown && printerSwitch->on();
  if (shown && automatic && !wasOn) co_return false;
  // Pressing print by hand with the switch off sets it on here, and a completed or cancelled print
  // sets it off again below; a switch that was already on is left alone.
  if (shown && !wasOn) printerSwitch->set(true);

  std::exception_ptr failure;
  bool cancelled = false;
  try {
    std::shared_ptr<TillPrinter> printer = _session->printer();
    // Thrown inside the try so that a till with no printer takes the same route as a printer
    // error: switch off, toast, false.
    if (!printer) throw ReceiptPrintException();
    co_await printer->print(std::move(lines), std::move(title));
  } catch (const ReceiptPrintCancelled&) {
    // Cancelling is kept apart from failure: it returns false, so nothing is journalled, yet it
    // shows no toast and does not turn off a switch that was on.
    cancelled = true;
  } catch (...) {
    failure = std::current_exception();
  }

  if (!failure) {
    // Printed, or staff closed the print window: the switch goes back to how it was.
    if (shown && !wasOn) printerSwitch->set(false);
    co_return !cancelled;
  }
  // A failed print turns the switch off, so the next automatic receipt waits
  // until staff turn it on again, whatever happens to the toast.
  if (shown) printerSwitch->set(false);
  screen.failed(failure, kPrintReceipt);
  co_return false;
}

QCoro::Task<bool> ReceiptPrinting::printedBefore(QString printKey) {
  const qint64 prints = co_await _stores.sales->receiptPrints(std::move(printKey));
  co_return prints > 0;
}

TillJournalEntry ReceiptPrinting::printEntry(const QString& fallbackShift, const QString& fallbackStaff,
                                             std::optional<QString> saleId, std::optional<QString> name,
                                             std::int64_t amountPence, bool copy) const {
  const auto shift = _session->openShiftId();
  const auto member = _session->signedIn();
  TillJournalEntry entry;
  entry.event = TillJournalEvent::receiptPrinted;
  // A sale from shift A reprinted during shift B is journalled under B; A is used only when no
  // shift is open.
  entry.shiftId = shift.value_or(fallbackShift);
  entry.staffId = member ? member->id : fallbackStaff;
  entry.occurredAt = tillNow();
  entry.saleId = std::move(saleId);
  entry.name = std::move(name);
  entry.amountPence = amountPence;
  if (copy) entry.reason = QStringLiteral("Copy");
  return entry;
}

QCoro::Task<> ReceiptPrinting::journalPrint(TillJournalEntry entry, std::optional<QString> printKey) {
  // The paper is already out by now, so a journal error is reported and goes no further; letting
  // it escape would make a finished print look failed to the callers.
  try {
    co_await _stores.sales->recordReceiptPrinted(std::move(entry), std::move(printKey));
  } catch (...) {
    reportError(std::current_exception(), currentStack(), kJournalFailed);
  }
}

QCoro::Task<bool> ReceiptPrinting::printSaleReceipt(QQuickItem* context, SaleRecord sale, bool automatic,
                                                    bool forceCopy) {
  const PrintScreen screen(context);
  ReceiptLines lines;
  QString title;
  bool copy = forceCopy;
  try {
    // The copy flag must be known before the lines are built, because it goes into them, the job
    // title and the journal entry. A count of 0 gives an original, 1 or more a copy; a forced copy
    // skips the lookup.
    if (!copy) copy = co_await printedBefore(sale.id);
    lines = co_await saleReceiptLines(sale, copy);
    if (screen.gone()) co_return false;
    title = copyTitle(QStringLiteral("Receipt ") + sale.receiptNumber, copy);
  } catch (...) {
    if (!screen.gone()) screen.failed(std::current_exception(), kPrintReceipt);
    co_return false;
  }
  // printReceipt has already shown a toast for its own failure, so false is passed on without
  // another message or a journal entry.
  if (!co_await printReceipt(screen.item(), std::move(lines), title, automatic)) co_return false;
  TillJournalEntry entry = printEntry(sale.shiftId, sale.staffId, sale.id, std::nullopt, sale.totalPence, copy);
  // No separate key is passed, as the entry itself carries the sale's id; a refund's entry leaves
  // saleId empty and passes the refund's id as the key.
  co_await journalPrint(std::move(entry), std::nullopt);
  co_return true;
}

QCoro::Task<bool> ReceiptPrinting::printHistoryReceipt(QQuickItem* context, HistoryReceipt entry, bool forceCopy,
                                                       std::optional<ReceiptLines> lines) {
  // The first part present decides, in this order. A sale drops any lines it was given, and an
  // entry with none of the four parts returns false without a toast.
  if (entry.cashSlip) co_return co_await printCashSlipCopy(context, *entry.cashSlip, forceCopy, std::move(lines));
  if (entry.wastage) co_return co_await printWastageSlipCopy(context, *entry.wastage, forceCopy, std::move(lines));
  if (entry.sale) co_return co_await printSaleReceipt(context, *entry.sale, false, forceCopy);
  if (entry.refund) co_return co_await printRefund(context, std::move(entry), forceCopy, std::move(lines));
  co_return false;
}

QCoro::Task<bool> ReceiptPrinting::printRefund(QQuickItem* context, HistoryReceipt entry, bool forceCopy,
                                               std::optional<ReceiptLines> lines) {
  const PrintScreen screen(context);
  const ReturnRecord refund = *entry.refund;
  ReceiptLines printable;
  QString title;
  bool copy = forceCopy;
  try {
    if (!copy) copy = co_await printedBefore(refund.id);
    if (lines) {
      // Ready-made lines print unchanged, so the copy flag then affects only the job title and the
      // journal entry.
      printable = std::move(*lines);
    } else {
      printable = co_await refundReceiptLines(refund, entry.originalReceipt, copy);
    }
    if (screen.gone()) co_return false;
    title = copyTitle(QStringLiteral("Refund ") + refund.returnNumber, copy);
  } catch (...) {
    if (!screen.gone()) screen.failed(std::current_exception(), kPrintReceipt);
    co_return false;
  }
  if (!co_await printReceipt(screen.item(), std::move(printable), title)) co_return false;
  TillJournalEntry journal =
      printEntry(refund.shiftId, refund.staffId, std::nullopt, QStringLiteral("Refund"), refund.totalPence, copy);
  co_await journalPrint(std::move(journal), refund.id);
  co_return true;
}

QCoro::Task<> ReceiptPrinting::reprintLast(QQuickItem* context) {
  const PrintScreen screen(context);
  try {
    const ReceiptPrint setting = co_await _stores.sales->receiptPrint();
    if (setting == ReceiptPrint::list) {
      if (!screen.gone()) _session->showReceiptList(screen.item());
      co_return;
    }
    const std::optional<HistoryReceipt> latest = co_await _stores.sales->latestReceiptOnTill();
    if (screen.gone()) co_return;
    if (!latest) {
      screen.toast(QStringLiteral("Nothing to print yet"), ToastKind::info);
      co_return;
    }
    const std::optional<QString> key = printKeyOf(*latest);
    // A slip without a number cannot tell whether it printed, so it counts as printed.
    bool before = true;
    if (key) before = co_await printedBefore(*key);
    if (before) {
      // A refusal ends the reprint without a toast from here. Approval may take a while, hence the
      // second look at the screen below.
      const bool allowed = co_await _session->allowReprint();
      if (!allowed) co_return;
    }
    if (screen.gone()) co_return;
    // Not forced, so the print works out its own mark: a key with no prints gives an original,
    // while a slip with no key comes out as a copy.
    co_await printHistoryReceipt(screen.item(), *latest, false);
  } catch (...) {
    if (!screen.gone()) screen.failed(std::current_exception(), QStringLiteral("print last receipt"));
  }
}

QCoro::Task<SlipWhen> ReceiptPrinting::slipWhen() {
  try {
    // Read in a statement of its own: GCC 12 resumed a switch that awaited in
    // its condition into a frame that was no longer there.
    auto reading = _stores.sales->receiptPrint();
    const ReceiptPrint setting = co_await reading;
    switch (setting) {
      case ReceiptPrint::always:
        co_return SlipWhen::print;
      case ReceiptPrint::ask:
        co_return SlipWhen::ask;
      case ReceiptPrint::never:
      case ReceiptPrint::list:
        co_return SlipWhen::nothing;
    }
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("read Receipt printing"));
  }
  // Reached after a failed read; it also covers a value outside the listed cases, which would
  // otherwise run off the end of the coroutine.
  co_return SlipWhen::nothing;
}

QCoro::Task<> ReceiptPrinting::keepOriginalPrinted(std::optional<QString> printKey) {
  if (!printKey || printKey->isEmpty()) co_return;
  try {
    // Errors stop here, so a caller that awaits this after a successful print still treats that
    // print as done.
    co_await _stores.sales->markPrinted(*printKey);
  } catch (...) {
    reportError(std::current_exception(), currentStack(), QStringLiteral("slip printed mark"));
  }
}

QCoro::Task<ReceiptDesign> ReceiptPrinting::design() { co_return co_await _stores.sales->receiptDesign(); }

QCoro::Task<ReceiptShop> ReceiptPrinting::shop() {
  // The shop the till belongs to; a till not set up yet knows of none.
  const TillIdentity till = _session->identity().value_or(TillIdentity{});
  co_return co_await _stores.shops->receiptShop(till);
}

// Has no catch of its own: a failed store read travels to the awaiting print, which turns it into
// a toast.
QCoro::Task<ReceiptLines> ReceiptPrinting::saleReceiptLines(SaleRecord sale, bool copy) {
  const ReceiptShop shopDetails = co_await shop();
  const ReceiptDesign receiptDesign = co_await design();
  SaleDocOptions options;
  options.cashier = co_await cashierName(sale.staffId);
  options.staffNumber = co_await staffNumber(sale.staffId);
  options.receiptUrl = _session->receiptUrl(sale.receiptToken);
  options.exemptTaxRateIds = co_await _stores.sales->exemptTaxRateIds();
  options.voucherName = _session->voucherName();
  co_return saleReceipt(sale, tillNumber(), copy, receiptDesign, shopDetails, options);
}

QCoro::Task<ReceiptLines> ReceiptPrinting::refundReceiptLines(ReturnRecord refund,
                                                              std::optional<QString> originalReceipt, bool copy) {
  const ReceiptShop shopDetails = co_await shop();
  const ReceiptDesign receiptDesign = co_await design();
  RefundDocOptions options;
  options.cashier = co_await cashierName(refund.staffId);
  options.staffNumber = co_await staffNumber(refund.staffId);
  options.exemptTaxRateIds = co_await _stores.sales->exemptTaxRateIds();
  options.originalReceipt = std::move(originalReceipt);
  options.voucherName = _session->voucherName();
  co_return refundReceipt(refund, tillNumber(), copy, receiptDesign, shopDetails, options);
}

QCoro::Task<std::optional<StaffMember>> ReceiptPrinting::staffMember(QString staffId) {
  const auto identity = _session->identity();
  // Staff are listed per site, so without an identity there is no site to ask for and nobody is
  // found.
  if (!identity) co_return std::nullopt;
  const QList<StaffMember> staff = co_await _stores.staff->staffForSite(identity->site.id);
  for (const StaffMember& member : staff) {
    if (member.id == staffId) co_return member;
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ReceiptPrinting::cashierName(QString staffId) {
  const auto identity = _session->identity();
  if (!identity) {
    // A till that is not enrolled knows only who is signed in.
    const auto member = _session->signedIn();
    co_return member ? std::optional<QString>(member->receiptName()) : std::nullopt;
  }
  const std::optional<StaffMember> member = co_await staffMember(std::move(staffId));
  co_return member ? std::optional<QString>(member->receiptName()) : std::nullopt;
}

// Unlike cashierName, this has no fallback to the signed-in person, so a till without an identity
// may print a name with no number.
QCoro::Task<std::optional<int>> ReceiptPrinting::staffNumber(QString staffId) {
  const std::optional<StaffMember> member = co_await staffMember(std::move(staffId));
  co_return member ? std::optional<int>(static_cast<int>(member->staffNumber)) : std::nullopt;
}

QCoro::Task<std::optional<QString>> ReceiptPrinting::approverName(std::optional<QString> approverId, QString staffId) {
  // Self-approval names nobody: approver "7" for staff "7" gives none, while "9" for "7" gives the
  // name cashierName finds for "9".
  if (!approverId || approverId->isEmpty() || *approverId == staffId) co_return std::nullopt;
  co_return co_await cashierName(*approverId);
}
