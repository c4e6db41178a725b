// The one road from printable lines to paper, and the prints built on it: a
// sale's receipt (as an original, or as a copy once it has been printed), any
// entry of the receipt history again, and "Reprint receipt" for the latest
// receipt or slip of this till. Each print that counts leaves a print record,
// so the next print of the same thing carries the copy mark. Failures reach
// staff as one toast; a print window they cancel is no failure and leaves the
// receipt unprinted.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <qcoro/qcorotask.h>

#include "core/data/shop_repository.h"
#include "core/hardware/till_printer.h"
#include "core/till/till_identity.h"
#include "features/auth/data/staff_repository.h"
#include "features/auth/domain/staff_member.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/session/session_values.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/receipt_line.h"
#include "keelson/receipt/sale_receipt.h"
#include "keelson/receipt/void_sale_record.h"
#include "keelson/widgets/toasts.h"

// The stores every print reads: the sales (the receipt design, print records
// and the receipt setting), the staff list (names on receipts), the
// receipt-printing switch a printer key flips, and the shop's rows (the
// details a receipt is headed with).
struct ReceiptStores {
  std::shared_ptr<SaleRepository> sales;
  std::shared_ptr<StaffRepository> staff;
  std::shared_ptr<PrinterSwitch> printerSwitch;
  std::shared_ptr<ShopRepository> shops;
};

// What the prints read from the session as they run, and the two steps they
// ask of it. The session implements it once; a print never finds it missing.
class ReceiptPrintingSession {
 public:
  virtual ~ReceiptPrintingSession() = default;
  // The session's receipt printer (the training printer in training mode);
  // none while no printer is set up.
  [[nodiscard]] virtual std::shared_ptr<TillPrinter> printer() const = 0;
  [[nodiscard]] virtual std::optional<TillIdentity> identity() const = 0;
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  [[nodiscard]] virtual std::optional<QString> openShiftId() const = 0;
  // The receipt link of a sale's token (none without a base or a token).
  [[nodiscard]] virtual std::optional<QString> receiptUrl(const std::optional<QString>& token) const = 0;
  // The switch plays a part only while the till layout has its key.
  [[nodiscard]] virtual bool printerSwitchShown() const = 0;
  // The shop's name for its voucher tender.
  [[nodiscard]] virtual QString voucherName() const = 0;
  // Whether the signed-in person may reprint, or someone allowed approved it.
  virtual QCoro::Task<bool> allowReprint() = 0;
  // Opens the receipt list over the screen.
  virtual void showReceiptList(QQuickItem* over) = 0;
};

// An X or Z report as it was printed and kept, for a copy.
struct ShiftReportCopy {
  QString shiftId{};
  bool z = false;
  QString reportNumber{};
  QString printedBy{};  // staff id
  ReceiptLines lines{};
  int width = 42;
};

// The kept report fitted to the paper, with the copy mark after its title
// line (or an older report's heading, "MID-DAY CHECK" or "END OF DAY
// REPORT"), or first when it has none.
[[nodiscard]] ReceiptLines shiftReportCopyLines(const ReceiptLines& lines, int width);

// The screen a print was started from and the window its toasts go to, taken
// when it started: a print whose screen has gone stops quietly, and a toast
// still shows after the dialog that asked for it has closed.
class PrintScreen {
 public:
  explicit PrintScreen(QQuickItem* context);
  // True once a screen that was given has gone; a print started without a
  // screen never loses it.
  [[nodiscard]] bool gone() const { return _given && !_item; }
  [[nodiscard]] QQuickItem* item() const { return _item; }
  void toast(const QString& message, ToastKind kind) const;
  // The failure's sentence (the printer's own when it has one) as an error
  // toast, reported under `where` unless it is meant for staff.
  void failed(const std::exception_ptr& failure, const QString& where) const;

 private:
  QPointer<QQuickItem> _item;
  QPointer<QQuickWindow> _overlay;
  bool _given = false;
};

class ReceiptPrinting {
 public:
  // Every store is given, and the session outlives the prints.
  ReceiptPrinting(ReceiptStores stores, std::shared_ptr<ReceiptPrintingSession> session);

  // Hands the lines to the printer under the job's title; true when it took
  // them. With the printer switch on the layout and off, an automatic print
  // is skipped, and a print asked for by hand turns it on for its time. A
  // failure shows its toast and turns the switch off.
  QCoro::Task<bool> printReceipt(QQuickItem* context, ReceiptLines lines, QString title, bool automatic = false);

  // The sale's receipt, as a copy when forced or printed before; journalled
  // and counted when it printed.
  QCoro::Task<bool> printSaleReceipt(QQuickItem* context, SaleRecord sale, bool automatic = false,
                                     bool forceCopy = false);
  // An entry of the receipt history again. `lines`, when given, print as they
  // are (slips shown before printing); a sale's receipt is always built anew.
  QCoro::Task<bool> printHistoryReceipt(QQuickItem* context, HistoryReceipt entry, bool forceCopy = true,
                                        std::optional<ReceiptLines> lines = std::nullopt);

  // Whether the signed-in person may reprint, or someone allowed approved it.
  QCoro::Task<bool> allowReprint() { return _session->allowReprint(); }

  // "Reprint receipt": the latest receipt or slip of this till, a copy after
  // the reprint approval when it was printed before; the receipt list instead
  // when the shop prints receipts from a list.
  QCoro::Task<> reprintLast(QQuickItem* context);

  // How slips are offered under the shop's receipt printing setting; nothing
  // when the setting cannot be read.
  QCoro::Task<SlipWhen> slipWhen();
  // Counts the print of a slip's original; nothing for no key.
  QCoro::Task<> keepOriginalPrinted(std::optional<QString> printKey);

  QCoro::Task<ReceiptLines> saleReceiptLines(SaleRecord sale, bool copy);
  QCoro::Task<ReceiptLines> refundReceiptLines(ReturnRecord refund, std::optional<QString> originalReceipt,
                                               bool copy = false);

  // How receipts and slips name a member of staff, and their staff number:
  // none for someone no longer in the shop's staff list.
  QCoro::Task<std::optional<QString>> cashierName(QString staffId);
  QCoro::Task<std::optional<int>> staffNumber(QString staffId);
  // An approver other than the person who did it, named; else none.
  QCoro::Task<std::optional<QString>> approverName(std::optional<QString> approverId, QString staffId);

  // The design and the shop's details every receipt and slip is made with.
  QCoro::Task<ReceiptDesign> design();
  QCoro::Task<ReceiptShop> shop();
  // This till's number; 1 without an identity.
  [[nodiscard]] int tillNumber() const;

  // Appends the receipt-printed journal entry with its print record; a
  // failure is reported and changes nothing for the caller.
  QCoro::Task<> journalPrint(TillJournalEntry entry, std::optional<QString> printKey);
  // The entry of a print: the open shift and the signed-in person first.
  [[nodiscard]] TillJournalEntry printEntry(const QString& fallbackShift, const QString& fallbackStaff,
                                            std::optional<QString> saleId, std::optional<QString> name,
                                            std::int64_t amountPence, bool copy) const;
  // True when something printed under the key before.
  QCoro::Task<bool> printedBefore(QString printKey);

  // --- Slips and their copies ---

  // A slip's lines, given whether they carry the copy mark.
  using SlipLines = std::function<QCoro::Task<ReceiptLines>(bool copy)>;

  // The slip of a cash movement; `label` is the movement's ("Safe drop").
  QCoro::Task<ReceiptLines> cashSlipLines(qint64 amountPence, std::optional<QString> approverId, Instant at,
                                          std::optional<QString> slipNumber, std::optional<QString> note,
                                          QString staffId, QString label, bool copy = false);
  QCoro::Task<ReceiptLines> wastageSlipLines(WastageSlipRecord record, bool showCost, bool copy = false);
  QCoro::Task<ReceiptLines> cashSlipCopyLines(CashSlipRecord record, bool copy = true);
  QCoro::Task<ReceiptLines> wastageSlipCopyLines(WastageSlipRecord record, bool copy = true);
  QCoro::Task<ReceiptLines> voidSaleCopyLines(VoidSaleRecord record);

  // A copy of a slip or report: a copy unless it is not forced and its key
  // never printed; journalled (and counted under its key) when it printed.
  QCoro::Task<bool> printSlipCopy(QQuickItem* context, std::variant<ReceiptLines, SlipLines> lines,
                                  std::int64_t journalAmount, QString journalName, QString fallbackShift,
                                  QString fallbackStaff, QString title, bool forceCopy = true,
                                  std::optional<QString> printKey = std::nullopt);
  QCoro::Task<bool> printCashSlipCopy(QQuickItem* context, CashSlipRecord record, bool forceCopy = true,
                                      std::optional<ReceiptLines> lines = std::nullopt);
  QCoro::Task<bool> printWastageSlipCopy(QQuickItem* context, WastageSlipRecord record, bool forceCopy = true,
                                         std::optional<ReceiptLines> lines = std::nullopt);
  // Always a copy; journalled, never counted.
  QCoro::Task<bool> printShiftReportCopy(QQuickItem* context, ShiftReportCopy report);

 private:
  QCoro::Task<bool> printRefund(QQuickItem* context, HistoryReceipt entry, bool forceCopy,
                                std::optional<ReceiptLines> lines);
  QCoro::Task<std::optional<StaffMember>> staffMember(QString staffId);

  ReceiptStores _stores;
  std::shared_ptr<ReceiptPrintingSession> _session;
};
