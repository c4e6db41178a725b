// The sale screen's till actions: everything staff do on the sale screen that
// is not a scan, a product key or a pay key, whether it comes from the action
// bar, an action key or the Menu. Each operation decides whether it may run,
// asks for approval and reasons, changes the open sale or the shift records,
// opens the drawer where money moves, and tells staff the outcome. Dialogs
// that other parts of the till own are reached through the callbacks of
// `TillActionAsks`; the screen shows what `toast` says and gives the focus
// back to the product box on `refocus`.
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/auth/domain/staff_member.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/domain/payment_controller.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/domain/completed_sale.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/session_values.h"
#include "features/sale_screen/domain/actions/menu_tiles.h"
#include "features/sale_screen/session/prk_scanner.h"
#include "features/sale_screen/domain/actions/till_action_answers.h"
#include "features/sale_screen/domain/actions/till_action_rules.h"
#include "features/sale_screen/domain/actions/wastage_mode.h"
#include "features/shift/data/shift_repository.h"
#include "features/shift/data/z_due_store.h"
#include "features/shift/domain/safe_drop_level.h"
#include "features/shift/domain/shift.h"
#include "keelson/cash/store_z_close.h"
#include "keelson/pos_template/pos_template.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/widgets/toasts.h"

// Steps that other parts of the till run for the actions.
enum class OtherStep {
  lockTill,
  exitTill,  // asks first, then signs out and quits
  profile,   // the profile dialog; true: lock the till
  receiptHistory,
  reprintLast,  // asks its own approval
  hardwareCheck,
  contactSupport,
  remoteSupport,
  gettingStarted,
  startTraining,
  exitTraining,        // asks first
  productCheck,        // the product check on the selected line
  productCheckByScan,  // the product check opened empty, scanning meanwhile
  xCount,              // the X count that ends the shift; true when finished
  xCountResumed,       // the same, picking up a count a restart interrupted
  endShiftSignOut,     // remembers who ended the shift and locks the till
  xCountShiftOpen,     // the X report while the shift stays open
  closeTill,           // the Z count and close; true when the till closed
  closeTillResumed,    // the same, picking up a count a restart interrupted
  changeCashierCount,  // count the till and hand over; true when handed over
  moveLineUp,
  moveLineDown,
  discountLine,
  printerToggle,
};
QString toText(OtherStep step);

// The guarded steps are named by their stored names ("noSale", "refund",
// "voidTransaction", "paidIn", …), the names of the till's permissions table.
struct TillActionAsks {
  // Whether the signed-in person may take the step themselves.
  std::function<bool(QString step)> mayDo;
  // The person the step goes ahead for (the signed-in person, or another
  // who approves), or none. `amountPence` goes to the approval when given.
  std::function<QCoro::Task<std::optional<StaffMember>>(QString step, std::optional<std::int64_t> amountPence)> approve;
  // Opens the till's drawer; true when it opened.
  std::function<QCoro::Task<bool>()> openDrawer;

  std::function<QCoro::Task<std::optional<ActionReason>>(BasketPtr basket)> holdReason;
  // The hold limit is reached; true: recall instead.
  std::function<QCoro::Task<bool>(int heldCount)> holdLimitReached;
  // The recall list, approved by the person given; it recalls by itself.
  std::function<QCoro::Task<void>(QString approverId)> recall;
  std::function<QCoro::Task<std::optional<ActionReason>>(BasketPtr basket)> voidSaleReason;
  std::function<QCoro::Task<std::optional<ActionReason>>()> noSaleReason;
  // The refund window for the approver (from the given sale's receipt, or
  // found there); the recorded refund, or none.
  std::function<QCoro::Task<std::optional<ReturnRecord>>(StaffMember approver, std::optional<SaleRecord> sale)> refund;
  // Offers the refund slip (with the refunded sale's receipt number).
  std::function<void(ReturnRecord refund, std::optional<QString> receiptNumber)> refundSlip;
  // Finds a receipt to refund from; none when closed.
  std::function<QCoro::Task<std::optional<SaleRecord>>()> findReceipt;

  // The cash movement dialog: records the movement and answers it, or none.
  std::function<QCoro::Task<std::optional<RecordedMovement>>(StaffMember approver, CashMovementType type,
                                                             std::optional<std::int64_t> startPence, bool supplier)>
      cashMovement;
  std::function<QCoro::Task<std::optional<CashReasonAnswer>>(std::int64_t amountPence, CashMovementType type)>
      cashReason;
  // Prints the slip of a movement to a supplier at once, or offers it for others.
  std::function<void(CashMovementType type, RecordedMovement movement, bool printNow)> cashSlip;
  // The safe-drop limit should be checked again.
  std::function<void()> cashMoved;

  // "Stop without recording?"; true: stop.
  std::function<QCoro::Task<bool>()> confirmStopWastage;
  // The wastage slip after wastage was recorded.
  std::function<void(QString approvedBy, QList<WastageLine> lines, QString recordId)> wastageSlip;
  // Records the wastage lines; answers the record's id.
  std::function<QCoro::Task<QString>(std::optional<QString> approvedBy, QList<WastageLine> lines, QString staffId)>
      recordWastage;

  // The Menu with its tiles; the chosen tile's id, or none.
  std::function<QCoro::Task<std::optional<QString>>(QList<MenuAction> tiles, QSet<QString> ownPermissionOff)> menu;
  // The Z rules as cached, a reload of the cache (not waited for), and a fresh read.
  std::function<ZRules()> cachedZRules;
  std::function<void()> refreshZRules;
  std::function<QCoro::Task<ZRules>()> readZRules;

  // The payment window (keeping the tenders taken when asked); the completed sale, or none.
  std::function<QCoro::Task<std::optional<CompletedSale>>(bool keep)> paymentWindow;
  // A basket line waits for its price: asks for it and answers true.
  std::function<QCoro::Task<bool>()> askMissingPrice;
  // Marks the sale ended, opens the drawer and prints or offers the receipt.
  std::function<QCoro::Task<void>(CompletedSale sale)> finishSale;
  std::function<void()> resetPayment;
  // Finishes a card payment that was in flight when the till stopped; false when none was stored.
  std::function<QCoro::Task<bool>()> resumeCardPayment;
  // Waits for the end of the current frame.
  std::function<QCoro::Task<void>()> nextFrame;
  // Tells staff about a cancelled card payment whose money moved anyway, then marks it told.
  std::function<QCoro::Task<void>(AbandonedCard card)> showCardNews;
  std::function<QCoro::Task<void>(QString reference)> toldCardNews;
  // Holds the till on the open-till screen and leaves the shift closed elsewhere.
  std::function<void()> holdOpenByHand;
  std::function<void()> clearShift;
  // The cashback dialog (pending amount, most allowed); the amount, or none.
  std::function<QCoro::Task<std::optional<std::int64_t>>(std::int64_t pendingPence, std::int64_t mostPence)>
      cashbackDialog;
  // False when the basket did not take the cashback charge line.
  std::function<QCoro::Task<bool>(std::int64_t pence)> applyCashback;

  std::function<QCoro::Task<bool>(OtherStep step)> other;
  // The product check for the person who approved it: on the selected line
  // (productCheck) or opened empty, scanning meanwhile (productCheckByScan).
  std::function<QCoro::Task<void>(OtherStep which, StaffMember approver)> productCheck;
  // The back office for its approver, as on the master till or not; true: open the Menu again.
  std::function<QCoro::Task<bool>(bool masterTill, StaffMember approver)> backOffice;
  // The safe-drop warning; true: Safe drop was chosen.
  std::function<QCoro::Task<bool>()> safeDropWarning;
};

// What the actions read of the session at the moment they run.
struct TillActionSession {
  std::function<std::optional<StaffMember>()> signedIn;
  std::function<std::optional<Shift>()> openShift;
  // None while the shop's settings have not arrived.
  std::function<std::optional<TillSettings>()> tillSettings;
  std::function<bool()> training;
  // Any tender on the open sale, or a card payment running.
  std::function<bool()> tendersTaken;
  // The paid sale is being saved.
  std::function<bool()> paymentSaving;
  // The screen is still shown.
  std::function<bool()> mounted;
  // A change waits to be sent up.
  std::function<void()> changeQueued;
  // A Z is overdue for the open shift.
  std::function<bool()> zOverdue;
  // The layout in force and the action keys of its first quick-key page.
  std::function<std::optional<PosTemplate>()> layout;
  std::function<QList<TillAction>()> quickKeyActions;
  // The shop's name for vouchers, and whether its voucher tender opens the drawer.
  std::function<QString()> voucherName;
  std::function<bool()> voucherOpensDrawer;
  // The payment in progress; none where there is no payment yet.
  std::function<std::optional<PaymentState>()> paymentState;
  // The layout has pay keys of its own, so payment is taken without the payment window.
  std::function<bool()> paysOnScreen;
  // The card window is open (it shows payment errors itself).
  std::function<bool()> cardWindowOpen;
  // No dialog is over the sale screen.
  std::function<bool()> onTop;
  // Cancelled card payments staff still have to be told about.
  std::function<QList<AbandonedCard>()> cardNews;
  // Present when this till's open shift was closed elsewhere.
  std::function<std::optional<ClosedByStoreZ>()> closedByStoreZ;
  // On while an X or Z count is being finished, so the router leaves the till be.
  std::function<void(bool)> xFinishing;
  // The Z is overdue and the screen is locked until it runs.
  std::function<bool()> zLocked;
  // A sale left open by someone else is on show.
  std::function<bool()> leftOpen;
  // The drawer's cash against the safe-drop limit, worked out again on each call.
  std::function<SafeDropLevel()> safeDropLevel;
  // The id of a remote-support request waiting for the cashier's answer, or none.
  std::function<std::optional<QString>()> remoteSupportRequest;
  // The cashback key is offered (settings loaded, cashback on, charge department set).
  std::function<bool()> cashbackKeyOffered;
  // The text in the product box, and emptying it.
  std::function<QString()> productBox;
  std::function<void()> clearProductBox;
};

struct TillActionPlaces {
  BasketNotifier& basket;
  CashLines& cashLines;
  ValueNotifierOf<std::optional<int>>& cashLineSelected;
  WastageModeHolder& wastage;
  std::shared_ptr<ShiftRepository> shifts;
  std::shared_ptr<SaleRepository> sales;
  // None where reminders are not remembered on this PC.
  std::shared_ptr<ZDueStore> zDue{};
  // The receipt-printing switch a printer key flips; none leaves it to OtherStep::printerToggle.
  PrinterSwitch* printer = nullptr;
  // None where the shop has no loyalty scheme on this till.
  std::shared_ptr<PrkScanner> prk{};
};

class TillActions : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool paying READ paying NOTIFY payingChanged)
  Q_PROPERTY(bool paymentWindowOpen READ paymentWindowOpen NOTIFY payingChanged)

 public:
  TillActions(TillActionPlaces places, TillActionSession session, TillActionAsks asks, QObject* parent = nullptr);

  // A payment window is open or a paid sale is being finished.
  [[nodiscard]] bool paying() const { return _paying; }
  [[nodiscard]] bool paymentWindowOpen() const { return _inPaymentDialog; }
  // Lines, a cash line, tenders, a save or a payment window: a sale is under way.
  [[nodiscard]] bool saleOpen() const;
  // Says "Finish this sale first" and answers true while a sale is open.
  bool refuseWhileSelling();

  // --- The doors: bar, keys and Menu ---

  [[nodiscard]] QList<BarEntry> barEntries(bool anyOnHold) const;
  // Runs the operation of a bar entry by its id; a disabled entry does nothing.
  QCoro::Task<void> runBarEntry(QString id);
  QCoro::Task<void> runAction(TillAction action, std::optional<QString> keyLabel = std::nullopt,
                              std::optional<QString> reasonKey = std::nullopt);
  // The tiles the Menu shows now, and those the signed-in person may not use themselves.
  [[nodiscard]] QList<MenuAction> menuContents() const;
  [[nodiscard]] QSet<QString> ownPermissionOff(const QList<MenuAction>& tiles) const;
  QCoro::Task<void> menu();
  QCoro::Task<void> runMenuAction(QString id);

  // --- The open sale ---

  QCoro::Task<void> park();
  QCoro::Task<void> recall();
  QCoro::Task<void> voidLine();
  QCoro::Task<void> voidTransaction();
  QCoro::Task<void> noSale();
  QCoro::Task<void> refund(std::optional<SaleRecord> sale = std::nullopt);
  // Opens the payment window and finishes the sale it gives. Tenders already
  // taken are always kept.
  QCoro::Task<void> charge(bool keep = false);
  // Follows the payment state where the layout's pay keys take payment
  // without the window: a completed sale is finished once, after the frame.
  void onPayment(const std::optional<PaymentState>& previous, const PaymentState& next);
  // Once after the first frame: finishes a card payment left in flight.
  QCoro::Task<void> resumeCard();
  // Shows cancelled card payments with news one after another, when the till is free.
  QCoro::Task<void> tellCardNews();
  // Hands the till over when another till's shop-wide Z, or the back office, closed its shift.
  QCoro::Task<void> closedByStoreZ();
  // The cashback key: a keyed amount, or the cashback dialog.
  QCoro::Task<void> quickCashback();
  // A loyalty member code from the scanner or a customer box.
  QCoro::Task<void> memberScan(QString code);

  // --- Cash ---

  QCoro::Task<void> cash(CashMovementType type);
  QCoro::Task<void> afterCash(CashMovementType type, RecordedMovement movement);
  QCoro::Task<void> cashLineKey(CashMovementType type, std::optional<QString> keyLabel,
                                std::optional<QString> reasonKey);
  QCoro::Task<void> completeCashLine();
  // A paid out may be keyed beside the open sale.
  [[nodiscard]] bool paidOutBeside() const;

  // --- Wastage ---

  QCoro::Task<void> startWastage();
  QCoro::Task<void> stopWastage();
  QCoro::Task<void> recordWastage();

  // --- Shift ---

  QCoro::Task<void> xReport(bool resumed = false);
  QCoro::Task<void> closeTill();
  // The Z count: true when the till closed.
  QCoro::Task<bool> closeTillDialog(bool resumed = false);
  QCoro::Task<void> changeCashier();
  QCoro::Task<bool> handOverUncounted();
  // A Z reminder slot fell due: reminds once per shift (and shop day).
  QCoro::Task<void> remindZ(int slot);
  // The Z became overdue: journals it once per shift.
  QCoro::Task<void> logZMissed();
  // The safe-drop state changed to near or over: journals it once per shift.
  QCoro::Task<void> recordSafeDropLimit(TillJournalEvent event);
  // The safe-drop state moved: says when the limit is near, journals each
  // limit once, and arms the warning when the drawer is over it.
  void safeDropChanged(SafeDropLevel previous, SafeDropLevel next);
  // The safe-drop warning is due as soon as the till is free.
  void armSafeDrop() { _safeDropDue = true; }
  [[nodiscard]] bool safeDropArmed() const { return _safeDropDue; }
  // Shows an armed warning when the till is free; called again on each tick and refocus.
  QCoro::Task<void> warnSafeDrop();
  [[nodiscard]] bool freeForSafeDrop() const;
  // Once after the first frame: picks up an X or Z count a restart interrupted.
  QCoro::Task<void> resumeCount();
  // A remote-support request is waiting: prompts once per request, when the basket is empty.
  QCoro::Task<void> askRemoteSupport();

 signals:
  void toast(const QString& message, ToastKind kind, bool always = false);
  // The keyboard focus goes back to the product box.
  void refocus();
  // The Z reminder sound should play (not while paying).
  void zReminderSound();
  void payingChanged();
  // A message for the window's overlay, shown even when the sale screen has gone.
  void overlayToast(const QString& message, ToastKind kind);

 private:
  [[nodiscard]] TillSettings _settings() const;
  [[nodiscard]] bool _mounted() const { return !_session.mounted || _session.mounted(); }
  [[nodiscard]] bool _tendersTaken() const { return _session.tendersTaken && _session.tendersTaken(); }
  // Says why a sale with a tender may not be held or voided, and answers true.
  bool _refuseWhileTendered();
  // The id of whoever is signed in, none when nobody is.
  [[nodiscard]] std::optional<QString> _signedInId() const;
  void _queued() {
    if (_session.changeQueued) _session.changeQueued();
  }
  void _failed(const QString& phrase, const std::optional<QString>& fallback = std::nullopt);
  QCoro::Task<std::optional<StaffMember>> _approve(const QString& step,
                                                   std::optional<std::int64_t> amountPence = std::nullopt);
  QCoro::Task<bool> _other(OtherStep step);
  QCoro::Task<void> _productCheck(OtherStep which);
  QCoro::Task<void> _backOffice();
  QCoro::Task<std::optional<CashReasonAnswer>> _keyReason(CashMovementType type, QString reasonKey,
                                                          std::optional<QString> keyLabel);
  void _setPaying(bool paying, bool inDialog);
  void _xFinishing(bool on) {
    if (_session.xFinishing) _session.xFinishing(on);
  }

  TillActionPlaces _places;
  TillActionSession _session;
  TillActionAsks _asks;
  bool _paying = false;
  bool _inPaymentDialog = false;
  QSet<QString> _safeDropLogged;
  bool _cardNewsShowing = false;
  bool _safeDropDue = false;
  bool _safeDropShowing = false;
  std::optional<QString> _remoteAsked;
  bool _storeZShowing = false;
};
