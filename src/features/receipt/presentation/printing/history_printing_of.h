// The receipt history screens' printing, done by the till's receipt printing
// over the screen that asked: its toasts go there, and a print whose screen
// has gone stops quietly.
#pragma once

#include <QPointer>
#include <QQuickItem>

#include "features/receipt/domain/history/history_printing.h"
#include "features/receipt/presentation/printing/receipt_printing.h"

class HistoryPrintingOf final : public HistoryPrinting {
 public:
  HistoryPrintingOf(ReceiptPrinting& printing, QQuickItem* over);

  QCoro::Task<ReceiptLines> saleLines(SaleRecord sale, bool copy) override;
  QCoro::Task<ReceiptLines> refundLines(ReturnRecord refund, std::optional<QString> originalReceipt,
                                        bool copy) override;
  QCoro::Task<void> printLines(QString title, ReceiptLines lines) override;
  QCoro::Task<bool> printHistoryReceipt(HistoryReceipt entry, std::optional<ReceiptLines> lines, bool copy) override;
  QCoro::Task<bool> allowReprint() override;

 private:
  ReceiptPrinting& _printing;
  QPointer<QQuickItem> _over;
};
