// The till actions over the demo store: the open sale, the demo shop's shift
// records with a shift open, and every collaborator answered by one fake,
// the world itself. What the actions said (toasts), asked (approvals,
// reasons) and ran elsewhere is kept for the test to check.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "../../sale/session/open_sale_fixture.h"
#include "features/sale_screen/session/planned_steps.h"
#include "features/sale_screen/session/till_actions.h"
#include "features/sale_screen/session/z_reminder_watch.h"
#include "features/shift/data/mock_shift_repository.h"

// The steps the actions ran elsewhere, in the order they asked for them.
enum class OtherStep {
  lockTill,
  exitTill,
  profile,
  receiptHistory,
  reprintLast,
  hardwareCheck,
  contactSupport,
  remoteSupport,
  gettingStarted,
  startTraining,
  exitTraining,
  // The two product checks never reach `others`: productCheck() pairs the step with the approver's
  // id and keeps it in `productChecks`, so a test has to look there.
  productCheck,
  productCheckByScan,
  xCount,
  xCountResumed,
  endShiftSignOut,
  xCountShiftOpen,
  closeTill,
  closeTillResumed,
  changeCashierCount,
  moveLineUp,
  moveLineDown,
  discountLine,
};

// One toast as staff would see it. The defaulted equality compares text and kind together, so a
// test can compare a whole list of toasts in one go.
struct Said {
  QString text;
  ToastKind kind;
  bool operator==(const Said&) const = default;
};

// Only declared here, because the fake's inline bodies need the complete world. That is why the
// world's constructor, destructor and collaborators() are defined below the fake.
struct TillFake;

// A test sets the answer fields, runs an action and then reads what was noted. Members are built
// from top to bottom: `sale` and the default shift store need `world`, and `actions` is declared
// after `fake` so that it is destroyed before the collaborators it was given.
struct TillActionsWorld {
  OpenSaleWorld world;
  OpenSale sale{world};
  std::shared_ptr<ShiftRepository> shifts;
  ValueNotifierOf<std::optional<int>> cashLineSelected{std::nullopt};
  WastageModeHolder wastage{std::nullopt};
  // The session's answer for the open shift, filled by the constructor. The fake reads this field
  // and not the shift store, so a test that closes or swaps a shift in the store must change this
  // as well.
  std::optional<Shift> shift;
  PrinterSwitch printer{std::nullopt, std::nullopt};
  PlannedSteps planned;

  // Answers the test sets.
  std::optional<StaffMember> approver = person(QStringLiteral("mgr"), QStringLiteral("Mo Grant"), 2);
  // One answer shared by the hold, void and no-sale questions. Set it to nullopt to act out staff
  // giving no reason; `cashReason` is separate.
  std::optional<ActionReason> reason = ActionReason{std::nullopt, QStringLiteral("Changed mind")};
  std::optional<CashReasonAnswer> cashReason;
  bool drawerOpens = true;
  bool drawerThrows = false;
  // Runs in place of the drawer when set.
  std::function<QCoro::Task<bool>()> onDrawer;
  bool tendered = false;
  bool stopWastage = false;
  QString productBox;
  // Answers the steps run elsewhere that answer (counts, profile); none: no.
  std::function<QCoro::Task<bool>(OtherStep)> other;
  std::optional<QString> menuChoice;
  // The step names mayDo() says yes to. Every other name gets a no, so adding a name here is how a
  // test gives the signed-in person that right.
  QSet<QString> allowed{QStringLiteral("voidTransaction"), QStringLiteral("closeTill")};
  // Also decides tendersTaken(): a payment with a tender in it that is not done counts as money
  // taken.
  std::optional<PaymentState> payment;
  bool paysOnScreen = false;
  QList<AbandonedCard> cardNews;
  std::optional<ClosedByStoreZ> closedElsewhere;
  bool cashbackOffered = true;
  bool cashbackTaken = true;
  std::optional<std::int64_t> cashbackAnswer;
  bool resumeFinds = true;
  ZRules zRules;
  // False: the Menu's cache has not read the rules yet, as just after a restart.
  bool zRulesRead = true;
  SafeDropLevel safeDrop = SafeDropLevel::none;
  bool safeDropChosen = true;
  std::optional<QString> remoteRequest;
  bool onTop = true;
  std::function<QCoro::Task<ZRules>()> readZRules;

  // What happened.
  QList<Said> said;
  // The toasts that insisted on showing where routine ones are quiet.
  QStringList insisted;
  // The receipt number of the sale each refund window opened for; none without one.
  QList<std::optional<QString>> refundsOpenedFor;
  QList<QPair<QString, std::optional<std::int64_t>>> approvals;
  // Counts the sale's reasons and the cash reason together, as giveReason() and cashReason() both
  // raise it.
  int reasonsAsked = 0;
  int drawerOpened = 0;
  // Raised once for each refocus signal from `actions`.
  int refocused = 0;
  QList<std::optional<bool>> paymentWindows;  // keep, for each window opened
  bool windowTakesCash = false;               // the payment window is paid in cash and the sale saved
  QList<QList<MenuAction>> menus;
  QList<OtherStep> others;
  QList<QString> finished;  // receipt numbers of sales finished
  QList<QString> newsShown;
  QList<std::int64_t> cashbackApplied;
  int resets = 0;
  bool heldOpenByHand = false;
  bool shiftCleared = false;
  QList<Said> overlay;
  QList<QPair<OtherStep, QString>> productChecks;  // which check, approved by whom
  QList<bool> xFinishing;
  int safeDropWarnings = 0;
  // How long staff leave the safe-drop warning open (on the clock seam).
  Millis safeDropWarningOpenFor{0};
  // Calls to take the warning on show away.
  int safeDropWithdrawals = 0;
  // Times the safe-drop level was asked to be worked out again after cash moved.
  int cashMoved = 0;
  QList<QPair<bool, QString>> backOffices;  // master till, approved by whom

  std::unique_ptr<TillFake> fake;
  std::unique_ptr<TillActions> actions;

  // The demo store's records, or the given stores (a till database's).
  explicit TillActionsWorld(std::shared_ptr<SaleRepository> sales = nullptr,
                            std::shared_ptr<ShiftRepository> shiftStore = nullptr);
  ~TillActionsWorld();
  // The fake and the signal handlers hold this object's address, so a copy would go on answering
  // from, and writing to, the first world.
  TillActionsWorld(const TillActionsWorld&) = delete;
  TillActionsWorld& operator=(const TillActionsWorld&) = delete;

  TillActionPlaces places() { return places(printer); }
  // Lets a test build actions over another printer switch while the sale, the wastage mode and the
  // stores stay this world's own.
  TillActionPlaces places(PrinterSwitch& printerSwitch) {
    return TillActionPlaces{sale.notifier, sale.cashLines, cashLineSelected, wastage,
                            printerSwitch, shifts,         world.sales};
  }
  // Every collaborator is the one fake, but for the steps still planned.
  TillCollaborators collaborators();

  // One entry for each call to record(), holding all the lines of that recording, so the outer
  // size is the number of recordings and not of lines.
  QList<QList<WastageLine>> wastageRecorded;

  // Gives the held sales as a plain list by watching the store and turning the event loop until
  // the first answer arrives, whether that comes at once or later. The flag is needed because an
  // empty list is a proper answer too, so the list itself cannot show that the store has spoken.
  [[nodiscard]] QList<HeldSale> parked() {
    QList<HeldSale> list;
    bool answered = false;
    auto watch = world.sales->watchParked([&](const QList<HeldSale>& held) {
      list = held;
      answered = true;
    });
    while (!answered) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return list;
  }

  // Puts a product of the shop on the sale and selects its line.
  void sell(const QString& id, std::int64_t pence) {
    // The product goes into the shop's stock first, so that the sale is given a product the shop
    // holds.
    const Product product = world.stock(item(id, pence));
    // A failed QCOMPARE returns from this helper only: the test is marked as failed, but the
    // caller carries on with its next line.
    QCOMPARE(sale.notifier.add(product), AddOutcome::added);
  }
  // Blocks until the action has finished. To look at the world halfway through an action, hold its
  // task in the test instead of passing it here.
  void run(QCoro::Task<void> task) { awaitTask(task); }
  [[nodiscard]] QStringList texts() const {
    QStringList list;
    for (const Said& s : said) list << s.text;
    return list;
  }
  // Reads the demo shop's own list and does not ask `shifts`, so it speaks for the default shift
  // store, which is built over that same shop.
  [[nodiscard]] QList<DemoCashMovement> movements() const { return world.shop->cashMovements; }
  // Keeps the journal's order, so the first entry found is the earliest one written for that
  // event.
  [[nodiscard]] QList<TillJournalEntry> journalOf(TillJournalEvent event) const {
    QList<TillJournalEntry> found;
    for (const TillJournalEntry& entry : world.shop->journal) {
      if (entry.event == event) found << entry;
    }
    return found;
  }
};

// Every collaborator of the actions in one: it answers as the world says and
// writes down what it was asked. The answers are copies: GCC 12 moves from a
// member named in co_return.
struct TillFake : TillSessionView,
                  Approvals,
                  Drawer,
                  SaleQuestions,
                  RefundSteps,
                  CashMovementSteps,
                  WastageSteps,
                  ZRuleSource,
                  PaymentSteps,
                  ShiftCounts,
                  ShiftSteps,
                  TillDoorSteps,
                  ProductCheck,
                  BackOffice,
                  TrainingSteps,
                  ContactSupport,
                  LineMoves,
                  ProductBox,
                  ActionSurroundings {
  // Answers are read through this reference at the moment of each call, so a test may change a
  // field between two steps, or while an action is waiting, and the next question sees the new
  // value.
  TillActionsWorld& t;
  // Runs while the world is still being built, with `actions` and the members after it not yet
  // there, so it may only keep the reference and must not read through it.
  explicit TillFake(TillActionsWorld& world) : t(world) {}

  // --- The session ---
  std::optional<StaffMember> signedIn() const override { return t.sale.context.staff; }
  std::optional<Shift> openShift() const override { return t.shift; }
  std::optional<TillSettings> tillSettings() const override { return t.sale.context.settings; }
  bool training() const override { return false; }
  bool tendersTaken() const override {
    // With `tendered` false, a payment holding one tender and no `done` gives true. Once `done` is
    // set, or resetPayment() has cleared the payment, the answer is false again.
    return t.tendered || (t.payment && !t.payment->tenders.isEmpty() && !t.payment->done);
  }
  bool paymentSaving() const override { return false; }
  bool mounted() const override { return true; }
  bool zOverdue() const override { return false; }
  std::optional<PosTemplate> layout() const override { return std::nullopt; }
  QList<TillAction> quickKeyActions() const override { return {}; }
  QString voucherName() const override { return QStringLiteral("Voucher"); }
  bool voucherOpensDrawer() const override { return true; }
  std::optional<PaymentState> paymentState() const override { return t.payment; }
  bool paysOnScreen() const override { return t.paysOnScreen; }
  bool cardWindowOpen() const override { return false; }
  bool onTop() const override { return t.onTop; }
  QList<AbandonedCard> cardNews() const override { return t.cardNews; }
  std::optional<ClosedByStoreZ> closedByStoreZ() const override { return t.closedElsewhere; }
  bool zLocked() const override { return false; }
  bool leftOpen() const override { return false; }
  SafeDropLevel safeDropLevel() const override { return t.safeDrop; }
  std::optional<QString> remoteSupportRequest() const override { return t.remoteRequest; }
  bool cashbackKeyOffered() const override { return t.cashbackOffered; }

  // --- Approvals and the drawer ---
  bool mayDo(const QString& step) const override { return t.allowed.contains(step); }
  QCoro::Task<std::optional<StaffMember>> approve(QString step, std::optional<std::int64_t> amount) override {
    // Noted before the answer is given, so a refused approval is in the list as well. A refusal is
    // `approver` set to nullopt.
    t.approvals << qMakePair(step, amount);
    const std::optional<StaffMember> answer = t.approver;
    co_return answer;
  }
  QCoro::Task<bool> openDrawer() override {
    // A test's own drawer takes over completely: the opening is not counted, and `drawerOpens` and
    // `drawerThrows` are not looked at.
    if (t.onDrawer) co_return co_await t.onDrawer();
    ++t.drawerOpened;
    // Thrown after the count, so a drawer that fails still shows one attempt. The exception is
    // kept in the task and reaches the action where it awaits the drawer.
    if (t.drawerThrows) throw std::runtime_error("drawer port gone");
    co_return t.drawerOpens;
  }

  // --- The open sale's questions and the Menu ---
  QCoro::Task<std::optional<ActionReason>> giveReason() {
    ++t.reasonsAsked;
    const std::optional<ActionReason> answer = t.reason;
    co_return answer;
  }
  QCoro::Task<std::optional<ActionReason>> holdReason(BasketPtr) override { return giveReason(); }
  QCoro::Task<bool> holdLimitReached(int) override { co_return false; }
  QCoro::Task<void> recall() override {
    // Stands in for staff picking from the list: the first held sale is recalled, and with none
    // held nothing happens.
    const QList<HeldSale> held = t.parked();
    if (!held.isEmpty()) co_await t.sale.notifier.recall(held.first(), std::nullopt);
  }
  QCoro::Task<std::optional<ActionReason>> voidSaleReason(BasketPtr) override { return giveReason(); }
  QCoro::Task<std::optional<ActionReason>> noSaleReason() override { return giveReason(); }
  QCoro::Task<std::optional<QString>> menu(QList<MenuAction> tiles, QSet<QString>) override {
    // Keeps the tiles the Menu was opened with, in order. The set passed beside them is not kept.
    t.menus << tiles;
    const std::optional<QString> answer = t.menuChoice;
    co_return answer;
  }

  // --- Refunds ---
  QCoro::Task<std::optional<ReturnRecord>> refundWindow(StaffMember, std::optional<SaleRecord> sale) override {
    t.refundsOpenedFor << (sale ? std::optional<QString>(sale->receiptNumber) : std::nullopt);
    // The window always closes without a refund, so what can be tested here is which sale it
    // opened for.
    co_return std::nullopt;
  }
  void refundSlip(ReturnRecord, std::optional<QString>) override {}
  QCoro::Task<std::optional<SaleRecord>> findReceipt() override { co_return std::nullopt; }

  // --- Cash ---
  QCoro::Task<std::optional<RecordedMovement>> movementDialog(StaffMember, CashMovementType,
                                                              std::optional<std::int64_t>, bool) override {
    co_return std::nullopt;
  }
  QCoro::Task<std::optional<CashReasonAnswer>> cashReason(std::int64_t, CashMovementType) override {
    // Shares its counter with giveReason(), so a test that expects both kinds of question must add
    // them up.
    ++t.reasonsAsked;
    const std::optional<CashReasonAnswer> answer = t.cashReason;
    co_return answer;
  }
  void cashSlip(CashMovementType, RecordedMovement, bool) override {}
  void cashMoved() override { ++t.cashMoved; }

  // --- Wastage ---
  QCoro::Task<bool> confirmStop() override { co_return t.stopWastage; }
  QCoro::Task<QString> record(std::optional<QString>, QList<WastageLine> lines, QString) override {
    t.wastageRecorded << lines;
    // The same id for every recording, so it cannot tell two recordings apart; `wastageRecorded`
    // can.
    co_return QStringLiteral("waste-1");
  }
  void slip(QString, QList<WastageLine>, QString) override {}

  // --- The Z rules ---
  std::optional<ZRules> cached() const override {
    // An empty cache is different from rules that ask for nothing: the caller gets no rules here,
    // while read() still answers.
    if (!t.zRulesRead) return std::nullopt;
    return t.zRules;
  }
  // Does nothing, so an unread cache stays empty until the test itself sets `zRulesRead`.
  void refresh() override {}
  QCoro::Task<ZRules> read() override {
    // Lets a test delay the reading, make it fail or answer with other rules than the cached ones.
    if (t.readZRules) co_return co_await t.readZRules();
    const ZRules rules = t.zRules;
    co_return rules;
  }

  // --- Payment ---
  QCoro::Task<std::optional<CompletedSale>> paymentWindow(bool keep) override {
    t.paymentWindows << keep;
    // By default the window is closed unpaid, though the opening has already been noted.
    if (!t.windowTakesCash) co_return std::nullopt;
    // Exact cash: both amounts of the tender are the basket's total, so a 750 pence sale is paid
    // with 750. It is completed through the real sale, so the record handed back comes from there
    // and is not made up here.
    const std::int64_t due = t.sale.basket()->totalPence();
    QList<Tender> tenders{Tender::cash(due, due)};
    co_return co_await t.sale.notifier.complete(std::move(tenders), {});
  }
  QCoro::Task<bool> askMissingPrice() override { co_return false; }
  QCoro::Task<void> finishSale(CompletedSale sale) override {
    t.finished << sale.record.receiptNumber;
    co_return;
  }
  void resetPayment() override {
    ++t.resets;
    // Clearing the payment matters as much as the count: tendersTaken() reads it, and would
    // otherwise go on reporting money taken.
    t.payment.reset();
  }
  QCoro::Task<bool> resumeCardPayment() override { co_return t.resumeFinds; }
  QCoro::Task<void> showCardNews(AbandonedCard card) override {
    t.newsShown << card.reference;
    co_return;
  }
  QCoro::Task<void> toldCardNews(QString reference) override {
    // Once told, the news is gone from the next cardNews(). Showing it is not enough:
    // showCardNews() only notes the reference and leaves the list as it was.
    t.cardNews.removeIf([&reference](const AbandonedCard& card) { return card.reference == reference; });
    co_return;
  }
  QCoro::Task<std::optional<std::int64_t>> cashbackDialog(std::int64_t, std::int64_t) override {
    const std::optional<std::int64_t> answer = t.cashbackAnswer;
    co_return answer;
  }
  QCoro::Task<bool> applyCashback(std::int64_t pence) override {
    // Noted even when the answer is no, so `cashbackApplied` lists amounts tried, not amounts
    // accepted.
    t.cashbackApplied << pence;
    co_return t.cashbackTaken;
  }

  // --- Steps run elsewhere: written down, answered by `other` ---
  QCoro::Task<bool> ran(OtherStep step) {
    // Written down before `other` is awaited, so a test that holds a step open can already see it
    // in `others`. Without `other` the step answers no.
    t.others << step;
    if (t.other) co_return co_await t.other(step);
    co_return false;
  }
  QCoro::Task<bool> xCount(bool resumed) override {
    return ran(resumed ? OtherStep::xCountResumed : OtherStep::xCount);
  }
  // The step's answer is awaited but dropped, as it is for the other steps here that return no
  // value.
  QCoro::Task<void> xCountShiftOpen() override { co_await ran(OtherStep::xCountShiftOpen); }
  QCoro::Task<bool> zCount(bool resumed) override {
    return ran(resumed ? OtherStep::closeTillResumed : OtherStep::closeTill);
  }
  QCoro::Task<bool> changeCashierCount() override { return ran(OtherStep::changeCashierCount); }
  // Steps that return no task are only written down; `other` is not called for them.
  void endShiftSignOut() override { t.others << OtherStep::endShiftSignOut; }
  void holdOpenByHand() override { t.heldOpenByHand = true; }
  // Sets the flag only. `shift` keeps its value, so openShift() still answers with the shift
  // afterwards.
  void clearShift() override { t.shiftCleared = true; }
  // Keeps each change in order, so a finish that was begun and ended reads as true, then false.
  void xFinishing(bool on) override { t.xFinishing << on; }
  QCoro::Task<bool> safeDropWarning() override {
    ++t.safeDropWarnings;
    // With the default of zero the warning answers at once. Otherwise it waits on the clock seam,
    // so a test on a fake clock must move the time on before the answer comes.
    if (t.safeDropWarningOpenFor.count() > 0) co_await sleepFor(t.safeDropWarningOpenFor);
    co_return t.safeDropChosen;
  }
  // Only counted: a warning that is still waiting is not cut short by this and answers when its
  // time is up.
  void withdrawSafeDropWarning() override { ++t.safeDropWithdrawals; }
  void lockTill() override { t.others << OtherStep::lockTill; }
  QCoro::Task<void> exitTill() override { co_await ran(OtherStep::exitTill); }
  QCoro::Task<bool> profile() override { return ran(OtherStep::profile); }
  QCoro::Task<void> receiptHistory() override { co_await ran(OtherStep::receiptHistory); }
  QCoro::Task<void> reprintLast() override { co_await ran(OtherStep::reprintLast); }
  QCoro::Task<void> hardwareCheck() override { co_await ran(OtherStep::hardwareCheck); }
  QCoro::Task<void> remoteSupport() override { co_await ran(OtherStep::remoteSupport); }
  QCoro::Task<void> gettingStarted() override { co_await ran(OtherStep::gettingStarted); }
  QCoro::Task<void> startTraining() override { co_await ran(OtherStep::startTraining); }
  QCoro::Task<void> exitTraining() override { co_await ran(OtherStep::exitTraining); }
  QCoro::Task<void> contactSupport() override { co_await ran(OtherStep::contactSupport); }
  // Only the sign counts: -1 is noted as moveLineUp, 1 as moveLineDown, and 0 would be noted as
  // down too.
  void moveLine(int step) override { t.others << (step < 0 ? OtherStep::moveLineUp : OtherStep::moveLineDown); }
  void discountLine() override { t.others << OtherStep::discountLine; }
  QCoro::Task<void> productCheck(ProductCheckWay way, StaffMember approver) override {
    t.productChecks << qMakePair(
        way == ProductCheckWay::byScan ? OtherStep::productCheckByScan : OtherStep::productCheck, approver.id);
    co_return;
  }
  QCoro::Task<bool> backOffice(bool master, StaffMember approver) override {
    t.backOffices << qMakePair(master, approver.id);
    co_return false;
  }

  // --- The product box and the frame ---
  QString productBoxText() const override { return t.productBox; }
  void clearProductBox() override { t.productBox.clear(); }
  // Finishes at once, so actions that wait for a frame run without a window.
  QCoro::Task<void> nextFrame() override { co_return; }
  // Passed on to the open sale's context instead of being noted here.
  void changeQueued() override { t.sale.context.changeQueued(); }
};

// The initialisers rely on the member order: `world` takes the sale store first, and the default
// shift store is then built over the shop that `world` holds.
inline TillActionsWorld::TillActionsWorld(std::shared_ptr<SaleRepository> sales,
                                          std::shared_ptr<ShiftRepository> shiftStore)
    : world(std::move(sales)),
      shifts(shiftStore ? std::move(shiftStore) : std::make_shared<MockShiftRepository>(world.shop)),
      fake(std::make_unique<TillFake>(*this)) {
  shift = awaitTask(shifts->openShift(QStringLiteral("ann"), 10000));
  // The sale must carry the id of the shift just opened, or the session and the sale would
  // disagree about which shift is running.
  sale.context.shiftId = shift->id;
  // Words from steps still planned land in the same list as the actions' own toasts, so a test
  // need not know which of the two spoke.
  QObject::connect(&planned, &PlannedSteps::said, [this](const QString& text, ToastKind kind) {
    said << Said{text, kind};
  });
  actions = std::make_unique<TillActions>(places(), collaborators());
  QObject::connect(actions.get(), &TillActions::toast, [this](const QString& text, ToastKind kind, bool always) {
    said << Said{text, kind};
    // An insisting toast is kept twice, in `said` like any other and here by its text, so `said`
    // stays the full list.
    if (always) insisted << text;
  });
  QObject::connect(actions.get(), &TillActions::refocus, [this] { ++refocused; });
  // Kept apart from `said`, so a test can tell which of the two places a message was sent to.
  QObject::connect(actions.get(), &TillActions::overlayToast, [this](const QString& text, ToastKind kind) {
    overlay << Said{text, kind};
  });
}

// Defaulted here, where TillFake is complete, because the unique_ptr has to be able to delete it.
inline TillActionsWorld::~TillActionsWorld() = default;

inline TillCollaborators TillActionsWorld::collaborators() {
  TillFake& f = *fake;
  // The slots are filled by position, and each `f` becomes the base class its slot asks for. A new
  // collaborator needs a base on TillFake as well as a slot here, with `planned` kept in its own
  // place.
  return TillCollaborators{f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, planned};
}

// The world's open shift under a closing minute and Z rule the test chooses,
// as the day's reminders read them.
class WorldZReminders final : public ZReminderFacts {
 public:
  WorldZReminders(const TillActionsWorld& t, std::optional<int> closeMinute, bool everyDay)
      : _t(t), _closeMinute(closeMinute), _everyDay(everyDay) {}

  [[nodiscard]] std::optional<Shift> openShift() const override { return _t.shift; }
  [[nodiscard]] std::optional<int> closeMinute() const override { return _closeMinute; }
  [[nodiscard]] bool zEveryDay() const override { return _everyDay; }

 private:
  // The shift is read live through this reference, so the world must outlive the reminders. The
  // closing minute and the rule are fixed when the object is made.
  const TillActionsWorld& _t;
  std::optional<int> _closeMinute;
  bool _everyDay;
};
