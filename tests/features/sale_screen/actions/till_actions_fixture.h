// The till actions over the demo store: the open sale, the demo shop's shift
// records with a shift open, and every dialog and device answered by the
// test. What the actions said (toasts), asked (approvals, reasons) and ran
// elsewhere is kept for the test to check.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "../../sale/session/open_sale_fixture.h"
#include "features/sale_screen/domain/actions/till_actions.h"
#include "features/shift/data/mock_shift_repository.h"

// Wires a TillActions object to one plain struct, so a test plays staff, drawer and dialogs by
// setting fields. The constructor opens a shift, then passes in three bundles: places for stores
// and notifiers, session for state to read, and asks for questions that need an answer. Their
// lambdas look at the fields when called, so a field changed between two steps counts from the
// next call on. Calls and toasts are noted in lists and counters, which a test compares once run()
// has waited for the action.
struct Said {
  QString text;
  ToastKind kind;
  bool operator==(const Said&) const = default;
};

// The lambdas given to actions hold this pointer, and sale is built on world, so a world must stay
// where it was made while actions is in use. Members are built in the order written: world comes
// before sale and shifts, which both need it.
struct TillActionsWorld {
  OpenSaleWorld world;
  OpenSale sale{world};
  std::shared_ptr<ShiftRepository> shifts;
  ValueNotifierOf<std::optional<int>> cashLineSelected{std::nullopt};
  WastageModeHolder wastage{std::nullopt};
  // A copy taken when the shift was opened. The session answers from this field, not from the
  // store, so a later change in the store does not show here by itself.
  std::optional<Shift> shift;

  // Answers the test sets.
  std::optional<StaffMember> approver = person(QStringLiteral("mgr"), QStringLiteral("Mo Grant"), 2);
  std::optional<ActionReason> reason = ActionReason{std::nullopt, QStringLiteral("Changed mind")};
  // Empty until a test sets it, so a cash movement that asks for its reason gets no answer by
  // default.
  std::optional<CashReasonAnswer> cashReason;
  bool drawerOpens = true;
  bool drawerThrows = false;
  // Says tenders are taken without any payment state having to be built; see tendersTaken in
  // session().
  bool tendered = false;
  bool stopWastage = false;
  QString productBox;
  std::function<QCoro::Task<bool>(OtherStep)> other;
  std::optional<QString> menuChoice;
  // Steps mayDo says yes to. A step left out is refused there; approve does not look at this set.
  QSet<QString> allowed{QStringLiteral("voidTransaction"), QStringLiteral("closeTill")};
  std::optional<PaymentState> payment;
  bool paysOnScreen = false;
  QList<AbandonedCard> cardNews;
  std::optional<ClosedByStoreZ> closedElsewhere;
  bool cashbackOffered = true;
  bool cashbackTaken = true;
  std::optional<std::int64_t> cashbackAnswer;
  bool resumeFinds = true;
  ZRules zRules;
  SafeDropLevel safeDrop = SafeDropLevel::none;
  bool safeDropChosen = true;
  std::optional<QString> remoteRequest;
  bool onTop = true;
  // When set, it takes over the Z rules read and may wait or throw. cachedZRules still answers
  // from zRules, so a test can make the cached and the read rules differ.
  std::function<QCoro::Task<ZRules>()> readZRules;

  // What happened.
  QList<Said> said;
  QList<QPair<QString, std::optional<std::int64_t>>> approvals;
  // One counter for the hold, void sale, no sale and cash reasons together.
  int reasonsAsked = 0;
  int drawerOpened = 0;
  int refocused = 0;
  QList<std::optional<bool>> paymentWindows;  // keep, for each window opened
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
  // Times the safe-drop level was asked to be worked out again after cash moved.
  int cashMoved = 0;
  QList<QPair<bool, QString>> backOffices;  // master till, approved by whom

  // Held by pointer because it can be made only in the constructor body, after the shift is open.
  std::unique_ptr<TillActions> actions;

  // The asks below hand back copies: GCC 12 moves from a member named in co_return.

  // The demo store's records, or the given stores (a till database's).
  explicit TillActionsWorld(std::shared_ptr<SaleRepository> sales = nullptr,
                            std::shared_ptr<ShiftRepository> shiftStore = nullptr)
      : world(std::move(sales)),
        shifts(shiftStore ? std::move(shiftStore) : std::make_shared<MockShiftRepository>(world.shop)) {
    shift = awaitTask(shifts->openShift(QStringLiteral("ann"), 10000));
    // The sale's context needs the shift's id as well, and gets it before any action can run.
    sale.context.shiftId = shift->id;
    actions = std::make_unique<TillActions>(places(), session(), asks());
    QObject::connect(actions.get(), &TillActions::toast, [this](const QString& text, ToastKind kind, bool) {
      said << Said{text, kind};
    });
    QObject::connect(actions.get(), &TillActions::refocus, [this] { ++refocused; });
    // Overlay toasts go to a list of their own, so texts() does not include them.
    QObject::connect(actions.get(), &TillActions::overlayToast, [this](const QString& text, ToastKind kind) {
      overlay << Said{text, kind};
    });
  }

  TillActionPlaces places() {
    return TillActionPlaces{sale.notifier, sale.cashLines, cashLineSelected, wastage, shifts, world.sales};
  }

  // Training and payment saving are fixed at no and mounted at yes; the other answers follow the
  // world's state at the time of the call.
  TillActionSession session() {
    TillActionSession s;
    s.signedIn = [this] { return sale.context.staff; };
    s.openShift = [this] { return shift; };
    s.tillSettings = [this] { return sale.context.settings; };
    s.training = [] { return false; };
    s.paymentSaving = [] { return false; };
    s.mounted = [] { return true; };
    s.changeQueued = [this] { sale.context.changeQueued(); };
    s.productBox = [this] { return productBox; };
    s.clearProductBox = [this] { productBox.clear(); };
    s.paymentState = [this] { return payment; };
    s.safeDropLevel = [this] { return safeDrop; };
    s.remoteSupportRequest = [this] { return remoteRequest; };
    s.onTop = [this] { return onTop; };
    s.xFinishing = [this](bool on) { xFinishing << on; };
    s.paysOnScreen = [this] { return paysOnScreen; };
    s.cardNews = [this] { return cardNews; };
    s.closedByStoreZ = [this] { return closedElsewhere; };
    s.cashbackKeyOffered = [this] { return cashbackOffered; };
    // Either source is enough. A payment counts while it has a tender and is not done: one tender
    // with done false gives true, the same tender with done true gives false unless tendered is
    // set.
    s.tendersTaken = [this] { return tendered || (payment && !payment->tenders.isEmpty() && !payment->done); };
    return s;
  }

  TillActionAsks asks() {
    TillActionAsks a;
    a.mayDo = [this](QString step) { return allowed.contains(step); };
    // The request is noted before the answer, so a refused approval (approver empty) is in the
    // list too.
    a.approve = [this](QString step, std::optional<std::int64_t> amount) -> QCoro::Task<std::optional<StaffMember>> {
      approvals << qMakePair(step, amount);
      const std::optional<StaffMember> answer = approver;
      co_return answer;
    };
    a.cashMoved = [this] { ++cashMoved; };
    a.openDrawer = [this]() -> QCoro::Task<bool> {
      ++drawerOpened;
      // Thrown after the count, so a drawer that fails still shows as one attempt. The exception
      // reaches the caller when it awaits the task.
      if (drawerThrows) throw std::runtime_error("drawer port gone");
      co_return drawerOpens;
    };
    // A lambda coroutine reaches its captures through the lambda object, not through its own
    // frame. The wrappers below therefore carry a copy of giveReason, as this local is gone once
    // asks() returns.
    auto giveReason = [this]() -> QCoro::Task<std::optional<ActionReason>> {
      ++reasonsAsked;
      const std::optional<ActionReason> answer = reason;
      co_return answer;
    };
    a.holdReason = [giveReason](BasketPtr) { return giveReason(); };
    a.voidSaleReason = [giveReason](BasketPtr) { return giveReason(); };
    a.noSaleReason = giveReason;
    // Stands in for the recall dialog by picking the first parked sale. With nothing parked it
    // ends without touching the sale.
    a.recall = [this](QString approverId) -> QCoro::Task<void> {
      const QList<HeldSale> held = parked();
      if (!held.isEmpty()) co_await sale.notifier.recall(held.first(), approverId);
    };
    a.cashReason = [this](std::int64_t, CashMovementType) -> QCoro::Task<std::optional<CashReasonAnswer>> {
      ++reasonsAsked;
      const std::optional<CashReasonAnswer> answer = cashReason;
      co_return answer;
    };
    a.confirmStopWastage = [this]() -> QCoro::Task<bool> { co_return stopWastage; };
    // Keeps the lines alone and answers with a fixed id; who approved and who recorded are
    // dropped.
    a.recordWastage = [this](std::optional<QString> approvedBy, QList<WastageLine> lines,
                             QString staffId) -> QCoro::Task<QString> {
      Q_UNUSED(approvedBy);
      Q_UNUSED(staffId);
      wastageRecorded << lines;
      co_return QStringLiteral("waste-1");
    };
    a.menu = [this](QList<MenuAction> tiles, QSet<QString>) -> QCoro::Task<std::optional<QString>> {
      menus << tiles;
      const std::optional<QString> answer = menuChoice;
      co_return answer;
    };
    // Answers with no completed sale, as if the window had been closed unpaid.
    a.paymentWindow = [this](bool keep) -> QCoro::Task<std::optional<CompletedSale>> {
      paymentWindows << keep;
      co_return std::nullopt;
    };
    // The parameter hides the world's own sale member inside this lambda.
    a.finishSale = [this](CompletedSale sale) -> QCoro::Task<void> {
      finished << sale.record.receiptNumber;
      co_return;
    };
    // Emptying payment also turns tendersTaken to false, unless tendered is set.
    a.resetPayment = [this] {
      ++resets;
      payment.reset();
    };
    a.resumeCardPayment = [this]() -> QCoro::Task<bool> { co_return resumeFinds; };
    a.showCardNews = [this](AbandonedCard card) -> QCoro::Task<void> {
      newsShown << card.reference;
      co_return;
    };
    // Showing a card's news leaves it in cardNews; this call is what takes it out, along with any
    // other entry of the same reference.
    a.toldCardNews = [this](QString reference) -> QCoro::Task<void> {
      cardNews.removeIf([&reference](const AbandonedCard& card) { return card.reference == reference; });
      co_return;
    };
    a.holdOpenByHand = [this] { heldOpenByHand = true; };
    a.clearShift = [this] { shiftCleared = true; };
    a.cashbackDialog = [this](std::int64_t, std::int64_t) -> QCoro::Task<std::optional<std::int64_t>> {
      const std::optional<std::int64_t> answer = cashbackAnswer;
      co_return answer;
    };
    // The pence are noted even when cashbackTaken is false, so the list holds what was tried, not
    // what was accepted.
    a.applyCashback = [this](std::int64_t pence) -> QCoro::Task<bool> {
      cashbackApplied << pence;
      co_return cashbackTaken;
    };
    a.productCheck = [this](OtherStep which, StaffMember approver) -> QCoro::Task<void> {
      productChecks << qMakePair(which, approver.id);
      co_return;
    };
    // Counted on opening, before the wait. With the default of zero there is no sleep and the
    // answer comes at once.
    a.safeDropWarning = [this]() -> QCoro::Task<bool> {
      ++safeDropWarnings;
      if (safeDropWarningOpenFor.count() > 0) co_await sleepFor(safeDropWarningOpenFor);
      co_return safeDropChosen;
    };
    a.backOffice = [this](bool master, StaffMember approver) -> QCoro::Task<bool> {
      backOffices << qMakePair(master, approver.id);
      co_return false;
    };
    a.cachedZRules = [this] { return zRules; };
    a.readZRules = [this]() -> QCoro::Task<ZRules> {
      if (readZRules) co_return co_await readZRules();
      const ZRules rules = zRules;
      co_return rules;
    };
    // Without a handler in other, the step is noted and answered false.
    a.other = [this](OtherStep step) -> QCoro::Task<bool> {
      others << step;
      if (other) co_return co_await other(step);
      co_return false;
    };
    return a;
  }

  QList<QList<WastageLine>> wastageRecorded;

  // Turns the watched list into a plain value by running the event loop until the first list
  // arrives. watch is declared after list and answered, which its callback writes to, so it is
  // destroyed before them.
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
    const Product product = world.stock(item(id, pence));
    // On failure QCOMPARE leaves this helper only: the test is marked failed but its body goes on
    // after sell().
    QCOMPARE(sale.notifier.add(product), AddOutcome::added);
  }
  void run(QCoro::Task<void> task) { awaitTask(task); }
  [[nodiscard]] QStringList texts() const {
    QStringList list;
    for (const Said& s : said) list << s.text;
    return list;
  }
  // Read from the demo shop, which the default shift repository is built over.
  [[nodiscard]] QList<DemoCashMovement> movements() const { return world.shop->cashMovements; }
  [[nodiscard]] QList<TillJournalEntry> journalOf(TillJournalEvent event) const {
    QList<TillJournalEntry> found;
    for (const TillJournalEntry& entry : world.shop->journal) {
      if (entry.event == event) found << entry;
    }
    return found;
  }
};
