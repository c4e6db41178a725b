// What the till actions reach outside themselves, one small interface per
// concern: the approvals, the drawer, the dialogs over the sale screen, the
// steps other parts of the till run, and what they read of the session. Each
// is implemented once and handed over by reference in `TillCollaborators`,
// so a step nobody implemented fails to build instead of doing nothing.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/domain/completed_sale.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/domain/actions/menu_tiles.h"
#include "features/sale_screen/domain/actions/till_action_answers.h"
#include "features/shift/domain/safe_drop_level.h"
#include "features/shift/domain/shift.h"
#include "features/shift/domain/z_rules.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"

// The guarded steps are named by their stored names ("noSale", "refund",
// "voidTransaction", "paidIn", …), the names of the till's permissions table.
class Approvals {
 public:
  virtual ~Approvals() = default;
  // Whether the signed-in person may take the step themselves.
  [[nodiscard]] virtual bool mayDo(const QString& step) const = 0;
  // The person the step goes ahead for (the signed-in person, or another
  // who approves), or none. `amountPence` goes to the approval when given.
  virtual QCoro::Task<std::optional<StaffMember>> approve(QString step, std::optional<std::int64_t> amountPence) = 0;
};

class Drawer {
 public:
  virtual ~Drawer() = default;
  // Opens the till's drawer; true when it opened.
  virtual QCoro::Task<bool> openDrawer() = 0;
};

// The questions the open sale's steps ask, and the Menu.
class SaleQuestions {
 public:
  virtual ~SaleQuestions() = default;
  virtual QCoro::Task<std::optional<ActionReason>> holdReason(BasketPtr basket) = 0;
  // The hold limit is reached; true: recall instead.
  virtual QCoro::Task<bool> holdLimitReached(int heldCount) = 0;
  // The recall list; it recalls by itself. Taking a sale back off hold needs
  // nobody's approval, so none is recorded.
  virtual QCoro::Task<void> recall() = 0;
  virtual QCoro::Task<std::optional<ActionReason>> voidSaleReason(BasketPtr basket) = 0;
  virtual QCoro::Task<std::optional<ActionReason>> noSaleReason() = 0;
  // The Menu with its tiles; the chosen tile's id, or none.
  virtual QCoro::Task<std::optional<QString>> menu(QList<MenuAction> tiles, QSet<QString> ownPermissionOff) = 0;
};

class RefundSteps {
 public:
  virtual ~RefundSteps() = default;
  // The refund window for the approver (from the given sale's receipt, or
  // found there); the recorded refund, or none.
  virtual QCoro::Task<std::optional<ReturnRecord>> refundWindow(StaffMember approver,
                                                                std::optional<SaleRecord> sale) = 0;
  // Offers the refund slip (with the refunded sale's receipt number).
  virtual void refundSlip(ReturnRecord refund, std::optional<QString> receiptNumber) = 0;
  // Finds a receipt to refund from; none when closed.
  virtual QCoro::Task<std::optional<SaleRecord>> findReceipt() = 0;
};

class CashMovementSteps {
 public:
  virtual ~CashMovementSteps() = default;
  // The cash movement dialog: records the movement and answers it, or none.
  virtual QCoro::Task<std::optional<RecordedMovement>> movementDialog(StaffMember approver, CashMovementType type,
                                                                      std::optional<std::int64_t> startPence,
                                                                      bool supplier) = 0;
  virtual QCoro::Task<std::optional<CashReasonAnswer>> cashReason(std::int64_t amountPence, CashMovementType type) = 0;
  // Prints the slip of a movement to a supplier at once, or offers it for others.
  virtual void cashSlip(CashMovementType type, RecordedMovement movement, bool printNow) = 0;
  // The safe-drop limit should be checked again.
  virtual void cashMoved() = 0;
};

class WastageSteps {
 public:
  virtual ~WastageSteps() = default;
  // "Stop without recording?"; true: stop.
  virtual QCoro::Task<bool> confirmStop() = 0;
  // Records the wastage lines; answers the record's id.
  virtual QCoro::Task<QString> record(std::optional<QString> approvedBy, QList<WastageLine> lines, QString staffId) = 0;
  // The wastage slip after wastage was recorded.
  virtual void slip(QString approvedBy, QList<WastageLine> lines, QString recordId) = 0;
};

// Who may run the Z here.
class ZRuleSource {
 public:
  virtual ~ZRuleSource() = default;
  // The rules as cached, or none until the cache's first read has ended.
  [[nodiscard]] virtual std::optional<ZRules> cached() const = 0;
  // A reload of the cache, not waited for.
  virtual void refresh() = 0;
  // A fresh read. Never fails: a read that fails or hangs lets the Z run, and
  // that fallback is journalled.
  virtual QCoro::Task<ZRules> read() = 0;
};

class PaymentSteps {
 public:
  virtual ~PaymentSteps() = default;
  // The payment window (keeping the tenders taken when asked); the completed sale, or none.
  virtual QCoro::Task<std::optional<CompletedSale>> paymentWindow(bool keep) = 0;
  // A basket line waits for its price: asks for it and answers true.
  virtual QCoro::Task<bool> askMissingPrice() = 0;
  // Marks the sale ended, opens the drawer and prints or offers the receipt.
  virtual QCoro::Task<void> finishSale(CompletedSale sale) = 0;
  virtual void resetPayment() = 0;
  // Finishes a card payment that was in flight when the till stopped; false when none was stored.
  virtual QCoro::Task<bool> resumeCardPayment() = 0;
  // Tells staff about a cancelled card payment whose money moved anyway, then marks it told.
  virtual QCoro::Task<void> showCardNews(AbandonedCard card) = 0;
  virtual QCoro::Task<void> toldCardNews(QString reference) = 0;
  // The cashback dialog (pending amount, most allowed); the amount, or none.
  virtual QCoro::Task<std::optional<std::int64_t>> cashbackDialog(std::int64_t pendingPence,
                                                                  std::int64_t mostPence) = 0;
  // False when the basket did not take the cashback charge line.
  virtual QCoro::Task<bool> applyCashback(std::int64_t pence) = 0;
};

// The counts that end a shift or the day.
class ShiftCounts {
 public:
  virtual ~ShiftCounts() = default;
  // The X count that ends the shift (or picks up one a restart interrupted); true when finished.
  virtual QCoro::Task<bool> xCount(bool resumed) = 0;
  // The X report while the shift stays open.
  virtual QCoro::Task<void> xCountShiftOpen() = 0;
  // The Z count and close (or picks up one a restart interrupted); true when the till closed.
  virtual QCoro::Task<bool> zCount(bool resumed) = 0;
};

class ShiftSteps {
 public:
  virtual ~ShiftSteps() = default;
  // Count the till and hand over; true when handed over.
  virtual QCoro::Task<bool> changeCashierCount() = 0;
  // Remembers who ended the shift and locks the till.
  virtual void endShiftSignOut() = 0;
  // Holds the till on the open-till screen, and leaves the shift closed elsewhere.
  virtual void holdOpenByHand() = 0;
  virtual void clearShift() = 0;
  // On while an X or Z count is being finished, so the router leaves the till be.
  virtual void xFinishing(bool on) = 0;
  // The safe-drop warning; true: Safe drop was chosen.
  virtual QCoro::Task<bool> safeDropWarning() = 0;
  // Takes the safe-drop warning on show away unanswered (its wait then ends with false).
  virtual void withdrawSafeDropWarning() = 0;
};

// The till's other doors: screens and steps that are not the sale's own.
class TillDoorSteps {
 public:
  virtual ~TillDoorSteps() = default;
  virtual void lockTill() = 0;
  // Asks first, then signs out and quits.
  virtual QCoro::Task<void> exitTill() = 0;
  // The profile dialog; true: lock the till.
  virtual QCoro::Task<bool> profile() = 0;
  virtual QCoro::Task<void> receiptHistory() = 0;
  // Asks its own approval.
  virtual QCoro::Task<void> reprintLast() = 0;
  virtual QCoro::Task<void> hardwareCheck() = 0;
  virtual QCoro::Task<void> remoteSupport() = 0;
  virtual QCoro::Task<void> gettingStarted() = 0;
};

enum class ProductCheckWay {
  selectedLine,  // on the selected line
  byScan,        // opened empty, scanning meanwhile
};

class ProductCheck {
 public:
  virtual ~ProductCheck() = default;
  // The product check for the person who approved it.
  virtual QCoro::Task<void> productCheck(ProductCheckWay way, StaffMember approver) = 0;
};

class BackOffice {
 public:
  virtual ~BackOffice() = default;
  // The back office for its approver, as on the master till or not; true: open the Menu again.
  virtual QCoro::Task<bool> backOffice(bool masterTill, StaffMember approver) = 0;
};

class TrainingSteps {
 public:
  virtual ~TrainingSteps() = default;
  virtual QCoro::Task<void> startTraining() = 0;
  // Asks first.
  virtual QCoro::Task<void> exitTraining() = 0;
};

class ContactSupport {
 public:
  virtual ~ContactSupport() = default;
  virtual QCoro::Task<void> contactSupport() = 0;
};

// The action keys that move through the sale's lines.
class LineMoves {
 public:
  virtual ~LineMoves() = default;
  // One line up (-1) or down (+1).
  virtual void moveLine(int step) = 0;
  virtual void discountLine() = 0;
};

// The screen's product box, where amounts are keyed before a key.
class ProductBox {
 public:
  virtual ~ProductBox() = default;
  [[nodiscard]] virtual QString productBoxText() const = 0;
  virtual void clearProductBox() = 0;
};

// What happens around the actions as they run: waiting out a frame, and
// telling the sync that a change waits to be sent up.
class ActionSurroundings {
 public:
  virtual ~ActionSurroundings() = default;
  // Waits for the end of the current frame.
  virtual QCoro::Task<void> nextFrame() = 0;
  virtual void changeQueued() = 0;
};

// Steps whose screens are not in this build yet say so, in words staff can read.
class UnbuiltSteps {
 public:
  virtual ~UnbuiltSteps() = default;
  virtual void sayPlanned(const QString& title) = 0;
};

// What the actions read of the session at the moment they run.
class TillSessionView {
 public:
  virtual ~TillSessionView() = default;
  [[nodiscard]] virtual std::optional<StaffMember> signedIn() const = 0;
  [[nodiscard]] virtual std::optional<Shift> openShift() const = 0;
  // None while the shop's settings have not arrived.
  [[nodiscard]] virtual std::optional<TillSettings> tillSettings() const = 0;
  [[nodiscard]] virtual bool training() const = 0;
  // Any tender on the open sale, or a card payment running.
  [[nodiscard]] virtual bool tendersTaken() const = 0;
  // The paid sale is being saved.
  [[nodiscard]] virtual bool paymentSaving() const = 0;
  // The screen is still shown.
  [[nodiscard]] virtual bool mounted() const = 0;
  // A Z is overdue for the open shift.
  [[nodiscard]] virtual bool zOverdue() const = 0;
  // The layout in force and the action keys of its first quick-key page.
  [[nodiscard]] virtual std::optional<PosTemplate> layout() const = 0;
  [[nodiscard]] virtual QList<TillAction> quickKeyActions() const = 0;
  // The shop's name for vouchers, and whether its voucher tender opens the drawer.
  [[nodiscard]] virtual QString voucherName() const = 0;
  [[nodiscard]] virtual bool voucherOpensDrawer() const = 0;
  // The payment in progress; none where there is no payment yet.
  [[nodiscard]] virtual std::optional<PaymentState> paymentState() const = 0;
  // The layout has pay keys of its own, so payment is taken without the payment window.
  [[nodiscard]] virtual bool paysOnScreen() const = 0;
  // The card window is open (it shows payment errors itself).
  [[nodiscard]] virtual bool cardWindowOpen() const = 0;
  // No dialog is over the sale screen.
  [[nodiscard]] virtual bool onTop() const = 0;
  // Cancelled card payments staff still have to be told about.
  [[nodiscard]] virtual QList<AbandonedCard> cardNews() const = 0;
  // Present when this till's open shift was closed elsewhere.
  [[nodiscard]] virtual std::optional<ClosedByStoreZ> closedByStoreZ() const = 0;
  // The Z is overdue and the screen is locked until it runs.
  [[nodiscard]] virtual bool zLocked() const = 0;
  // A sale left open by someone else is on show.
  [[nodiscard]] virtual bool leftOpen() const = 0;
  // The drawer's cash against the safe-drop limit, worked out again on each call.
  [[nodiscard]] virtual SafeDropLevel safeDropLevel() const = 0;
  // The id of a remote-support request waiting for the cashier's answer, or none.
  [[nodiscard]] virtual std::optional<QString> remoteSupportRequest() const = 0;
  // The cashback key is offered (settings loaded, cashback on, charge department set).
  [[nodiscard]] virtual bool cashbackKeyOffered() const = 0;
};

// Everything the actions reach, each implemented once.
struct TillCollaborators {
  TillSessionView& session;
  Approvals& approvals;
  Drawer& drawer;
  SaleQuestions& questions;
  RefundSteps& refunds;
  CashMovementSteps& cash;
  WastageSteps& wastage;
  ZRuleSource& zRules;
  PaymentSteps& payment;
  ShiftCounts& counts;
  ShiftSteps& shift;
  TillDoorSteps& doors;
  ProductCheck& productCheck;
  BackOffice& backOffice;
  TrainingSteps& training;
  ContactSupport& support;
  LineMoves& lines;
  ProductBox& productBox;
  ActionSurroundings& surroundings;
  UnbuiltSteps& planned;
};
