#include "features/receipt/presentation/printing/history_printing_of.h"

#include <utility>

#include "features/receipt/data/printing/receipt_print_exception.h"

HistoryPrintingOf::HistoryPrintingOf(ReceiptPrinting& printing, QQuickItem* over)
    : _printing(printing), _over(over) {}

QCoro::Task<ReceiptLines> HistoryPrintingOf::saleLines(SaleRecord sale, bool copy) {
  return _printing.saleReceiptLines(std::move(sale), copy);
}

QCoro::Task<ReceiptLines> HistoryPrintingOf::refundLines(ReturnRecord refund, std::optional<QString> originalReceipt,
                                                         bool copy) {
  return _printing.refundReceiptLines(std::move(refund), std::move(originalReceipt), copy);
}

QCoro::Task<void> HistoryPrintingOf::printLines(QString title, ReceiptLines lines) {
  // Printed as they are: no print is counted and nothing is journalled. A
  // print the printer did not take must not read as printed on the screen.
  if (!co_await _printing.printReceipt(_over.data(), std::move(lines), std::move(title))) throw ReceiptPrintException();
}

QCoro::Task<bool> HistoryPrintingOf::printHistoryReceipt(HistoryReceipt entry, std::optional<ReceiptLines> lines,
                                                         bool copy) {
  return _printing.printHistoryReceipt(_over.data(), std::move(entry), copy, std::move(lines));
}

QCoro::Task<bool> HistoryPrintingOf::allowReprint() {
  return _printing.allowReprint();
}
