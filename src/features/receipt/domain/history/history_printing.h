// What the receipt history screens need of the receipt printing: the
// printable lines of a past sale or refund, printing them, and the reprint
// approval. The screens only show and ask; the printing road decides what a
// print records and whether it prints as a copy.
#pragma once

#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/receipt_line.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"

class HistoryPrinting {
 public:
  virtual ~HistoryPrinting() = default;

  // The sale's receipt as it prints, marked as a copy when `copy`.
  virtual QCoro::Task<ReceiptLines> saleLines(SaleRecord sale, bool copy) = 0;
  // The refund's receipt, naming the receipt it refunds when known.
  virtual QCoro::Task<ReceiptLines> refundLines(ReturnRecord refund, std::optional<QString> originalReceipt,
                                                bool copy) = 0;
  // Prints lines as they are under the job title, counting no print and
  // writing no journal entry. Fails when the printer fails.
  virtual QCoro::Task<void> printLines(QString title, ReceiptLines lines) = 0;
  // Prints an entry of the history and counts the print; `lines`, when
  // given, are printed as they are. Unless `copy`, a receipt never printed
  // before prints as the original. True when it printed.
  virtual QCoro::Task<bool> printHistoryReceipt(HistoryReceipt entry, std::optional<ReceiptLines> lines, bool copy) = 0;
  // Asks for the approval of a reprint; true when allowed.
  virtual QCoro::Task<bool> allowReprint() = 0;
};
