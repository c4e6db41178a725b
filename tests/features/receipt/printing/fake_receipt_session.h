// A session for the prints whose every answer the test sets: no printer, no
// identity, nobody signed in, no shift, no receipt links and no printer key
// until it says otherwise; a reprint is approved and counted, and the receipt
// list counts its openings.
#pragma once

#include <memory>
#include <optional>

#include "features/receipt/presentation/printing/receipt_printing.h"

struct FakeReceiptSession final : ReceiptPrintingSession {
  std::shared_ptr<TillPrinter> printerNow;
  std::optional<TillIdentity> identityNow;
  std::optional<StaffMember> signedInNow;
  std::optional<QString> shiftNow;
  bool switchShown = false;
  QString voucher = QStringLiteral("Voucher");
  bool approve = true;
  int approvalsAsked = 0;
  int listsShown = 0;

  [[nodiscard]] std::shared_ptr<TillPrinter> printer() const override { return printerNow; }
  [[nodiscard]] std::optional<TillIdentity> identity() const override { return identityNow; }
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return signedInNow; }
  [[nodiscard]] std::optional<QString> openShiftId() const override { return shiftNow; }
  [[nodiscard]] std::optional<QString> receiptUrl(const std::optional<QString>&) const override { return std::nullopt; }
  [[nodiscard]] bool printerSwitchShown() const override { return switchShown; }
  [[nodiscard]] QString voucherName() const override { return voucher; }
  QCoro::Task<bool> allowReprint() override {
    ++approvalsAsked;
    const bool answer = approve;
    co_return answer;
  }
  void showReceiptList(QQuickItem*) override { ++listsShown; }
};
