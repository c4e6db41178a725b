// The receipts made from what the till recorded: a completed sale, a refund,
// and the copy of a sale voided before payment, each worked out into a receipt
// document and rendered. Also the small receipt helpers other screens share:
// the opening-hours text, the names of print jobs and slip files, and the
// shop's receipt printing setting.
#pragma once

#include <QSet>
#include <QString>

#include <optional>

#include "keelson/platform/clock.h"
#include "keelson/receipt/receipt_design.h"
#include "keelson/receipt/receipt_doc.h"
#include "keelson/receipt/receipt_line.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/void_sale_record.h"

// Whether the till prints each sale's receipt; the code is the member's name.
enum class ReceiptPrint { always, ask, never, list };
QString toText(ReceiptPrint print);
// The member named by the code; any other code, and none, gives never.
[[nodiscard]] ReceiptPrint receiptPrintFromCode(const std::optional<QString>& code);

// What happens with a slip after a cash movement, wastage or a refund.
enum class SlipWhen { nothing, print, ask };

struct SaleDocOptions {
  std::optional<QString> cashier{};  // the receipt name of who served
  QSet<QString> exemptTaxRateIds{};  // rows of these rates print as exempt
  std::optional<QString> receiptUrl{};
  std::optional<int> staffNumber{};
  QString voucherName = QStringLiteral("Voucher");  // the shop's name for its voucher tender
};

struct RefundDocOptions {
  std::optional<QString> cashier{};
  QSet<QString> exemptTaxRateIds{};
  std::optional<QString> originalReceipt{};  // the number of the sale refunded
  std::optional<int> staffNumber{};
  QString voucherName = QStringLiteral("Voucher");
};

[[nodiscard]] ReceiptDoc saleDoc(const SaleRecord& sale, int tillNumber, const SaleDocOptions& options = {});
[[nodiscard]] ReceiptLines saleReceipt(const SaleRecord& sale, int tillNumber, bool copy, const ReceiptDesign& design,
                                       const ReceiptShop& shop, const SaleDocOptions& options = {});

[[nodiscard]] ReceiptDoc refundDoc(const ReturnRecord& refund, int tillNumber, const RefundDocOptions& options = {});
[[nodiscard]] ReceiptLines refundReceipt(const ReturnRecord& refund, int tillNumber, bool copy,
                                         const ReceiptDesign& design, const ReceiptShop& shop,
                                         const RefundDocOptions& options = {});

[[nodiscard]] ReceiptDoc voidSaleDoc(const VoidSaleRecord& record, const std::optional<QString>& approverName,
                                     const std::optional<QString>& cashier, const std::optional<int>& staffNumber,
                                     int tillNumber);
// Always a copy; says so when the items were not kept.
[[nodiscard]] ReceiptLines voidSaleReceipt(const VoidSaleRecord& record, const std::optional<QString>& approverName,
                                           const std::optional<QString>& cashier, const ReceiptDesign& design,
                                           const ReceiptShop& shop, const std::optional<int>& staffNumber,
                                           int tillNumber);

// "Opening hours" and a line per run of days with the same hours, from the
// shop's weekly opening-hours JSON; none without hours. Unreadable hours are
// reported and give none.
[[nodiscard]] std::optional<QString> weekHours(const std::optional<QString>& json);
// A print job's file name from its title, without characters a file name cannot hold.
[[nodiscard]] QString printFileName(const QString& title);
// "<kind> Tue03032026-T2-140509": the slip's time on the shop's clock.
[[nodiscard]] QString cashSlipFileName(const QString& kind, Instant time, int tillNumber);
