// The session's payment: one controller per container over the open sale,
// winnings paid out with the sale counting against it, a card payment left
// in flight by a restart picked up again at the sale screen's start, the
// drawer's expected cash behind the short-change check, the till's card sound
// before the machine is asked (for a payment and for a card leg given back on
// it), and the linked machine's maker in what staff are told of a card
// payment that could not be confirmed.
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include "app/permissions/guard_providers.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "core/demo/mock_store.h"
#include "features/payment/data/card_payments_api.h"
#include "features/sale/data/catalogue_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "support/fake_card_service.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

using Json = nlohmann::ordered_json;

namespace {

Shift openShift(const QString& id) {
  Shift shift;
  shift.id = id;
  shift.openedBy = QStringLiteral("ann");
  shift.openedAt = tillNow();
  return shift;
}

void atWork(ProviderContainer& container) {
  container.read(currentShiftProvider)->set(openShift(QStringLiteral("shift-1")));
  StaffMember ann;
  ann.id = QStringLiteral("ann");
  ann.name = QStringLiteral("Ann Smith");
  container.read(currentStaffProvider)->set(ann);
}

Product demoProduct(ProviderContainer& container) {
  for (const Product& product : container.read(mockStoreProvider)->products) {
    if (product.forSale() && product.pricePence && *product.pricePence > 0 && product.saleUnit == SaleUnit::each &&
        !product.ageRestricted && !product.isKit && !product.departmentItem && !product.maxPerSale)
      return product;
  }
  throw std::logic_error("the demo shop sells nothing at a fixed price");
}

QCoro::Task<std::optional<QString>> tillAuthorization() { co_return QStringLiteral("Till t1:secret"); }

// Lets a sound that never ends go at the end of a test.
class SoundGate : public QObject {
  Q_OBJECT
 signals:
  void open();
};

// The till's sounds as a test hears them: how many card sounds were played,
// how many card payments the service had been asked for by then, and, when
// told to, a card sound that does not end by itself.
class HeardSound final : public TillSound {
 public:
  explicit HeardSound(FakeBackend& backend) : _backend(backend) {}
  int cardPlays = 0;
  qsizetype startsBeforeSound = -1;
  bool endless = false;
  SoundGate gate;

  QCoro::Task<> memberChime() override { co_return; }
  QCoro::Task<> unknownBarcode() override { co_return; }
  QCoro::Task<> zReminder() override { co_return; }
  QCoro::Task<> prepareCard() override { co_return; }
  QCoro::Task<> cardProcessing() override {
    ++cardPlays;
    startsBeforeSound = _backend.requestsTo(QStringLiteral("/card-payments")).size();
    if (endless) co_await qCoro(&gate, &SoundGate::open);
    co_return;
  }

 private:
  FakeBackend& _backend;
};

// Answers every approval with the person it is given, counting the asks.
class CardByHandApprover final : public ApprovalAsker {
 public:
  QCoro::Task<ApprovalAnswer> askApprover(PosAction, std::optional<QString>) override {
    ++asked;
    co_return answer;
  }
  ApprovalAnswer answer;
  int asked = 0;
};

// The demo session with its card machine linked through the fake card
// payments service, on the PC's fake clock.
struct CardSession {
  StartPc pc;
  FakeCardService service{pc.backend};
  ApiClient client{pc.backend.baseUrl()};
  std::shared_ptr<HeardSound> sound = std::make_shared<HeardSound>(pc.backend);
  std::unique_ptr<ProviderContainer> container;

  explicit CardSession(const QString& machineId, std::vector<ProviderOverride> more = {}) {
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto api = std::make_shared<RestCardPaymentsApi>(client, tillAuthorization);
    demo.overrides.push_back([this, api, machineId](ProviderContainer& c) {
      c.overrideWithValue<CardPaymentsApi>(cardPaymentsApiProvider, api);
      c.overrideWithValue<TillSound>(tillSoundProvider, sound);
      c.overrideWith(linkedCardMachineProvider, [machineId](ProviderContainer&) {
        return std::make_shared<LinkedCardMachineNotifier>(
            LinkedCardMachine{.loaded = true, .failed = false, .id = machineId});
      });
    });
    for (auto& override : more) demo.overrides.push_back(std::move(override));
    container = demo.makeContainer();
    atWork(*container);
  }
  ~CardSession() {
    emit sound->gate.open();
    container.reset();
  }

  // Lets the sockets settle, then moves the clock on to the next timer (a
  // second at most), until `done` holds.
  template <typename Done>
  bool pumpUntil(Done done, bool moveClock = true, int rounds = 60) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      bool quiet = false;
      QTimer probe;
      probe.setSingleShot(true);
      QObject::connect(&probe, &QTimer::timeout, [&quiet] { quiet = true; });
      probe.start(60);
      while (!quiet && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (done() || !moveClock) return done();
      const Micros next = pc.clock.nextDueIn();
      if (next >= Micros(0)) pc.clock.advance(std::min<Micros>(next, Millis(1000)));
    }
    return done();
  }
  [[nodiscard]] qsizetype starts() const { return pc.backend.requestsTo(QStringLiteral("/card-payments")).size(); }
};

}  // namespace

class TestPaymentSession : public QObject {
  Q_OBJECT
 private slots:
  void oneControllerTakesCashForTheOpenSale() {
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    atWork(*container);
    auto payment = container->read(paymentProvider);
    QCOMPARE(container->read(paymentProvider), payment);
    auto basket = container->read(basketProvider);
    QCOMPARE(basket->add(demoProduct(*container)), AddOutcome::added);
    const qint64 due = basket->basket()->totalPence();
    QCOMPARE(payment->left(), due);
    awaitTask(payment->cash(due + 500));
    QVERIFY(payment->state().done);
    QCOMPARE(payment->state().done->changePence(), 500);
  }

  void theOpenSaleAsksThePaymentAboutCashbackAndTenders() {
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    atWork(*container);
    auto context = container->read(openSaleContextProvider);
    auto basket = container->read(basketProvider);
    QCOMPARE(basket->add(demoProduct(*container)), AddOutcome::added);
    // Held by the open sale before the payment is made, then handed over.
    context->setPaymentCashback(500);
    auto payment = container->read(paymentProvider);
    QCOMPARE(payment->state().cashbackPence, 500);
    payment->setCashback(1000);
    QCOMPARE(context->paymentCashbackPence(), 1000);
    context->setPaymentCashback(0);
    QCOMPARE(payment->state().cashbackPence, 0);
    QVERIFY(!context->tendersTaken());
    awaitTask(payment->cash(1));
    QVERIFY(context->tendersTaken());
    // A sale's card payment waiting for this shift carries its cashback to a restart.
    awaitTask(container->read(pendingCardStoreProvider)
                  ->save(PendingCard{.reference = QStringLiteral("card-1"),
                                     .amountPence = 3200,
                                     .cashbackPence = 2000,
                                     .kind = CardKind::sale,
                                     .shiftId = QStringLiteral("shift-1")}));
    QCOMPARE(awaitTask(context->cashbackOnTheMachine(QStringLiteral("shift-1"))), 2000);
    QCOMPARE(awaitTask(context->cashbackOnTheMachine(QStringLiteral("shift-2"))), 0);
  }

  void winningsPaidOutCountAgainstTheSale() {
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    atWork(*container);
    auto payment = container->read(paymentProvider);
    auto basket = container->read(basketProvider);
    auto lines = container->read(cashLinesProvider);
    QCOMPARE(basket->add(demoProduct(*container)), AddOutcome::added);
    const qint64 due = basket->basket()->totalPence();
    lines->add(CashLine{.type = CashMovementType::paidOut,
                        .amountPence = due + 100,
                        .reasonId = std::nullopt,
                        .categoryId = std::nullopt,
                        .reason = QStringLiteral("Lottery win"),
                        .approvedById = std::nullopt});
    QCOMPARE(payment->left(), 0);
    awaitTask(payment->finishWithWinnings());
    QVERIFY(payment->state().done);
    QCOMPARE(payment->state().done->record.paidOuts.size(), 1);
    QVERIFY(lines->lines().isEmpty());
  }

  // Cash whose change the drawer may not hold is held back only with the
  // shop's switch on, against the cash the open shift's drawer should hold.
  void shortChangeFollowsTheDrawersExpectedCash_data() {
    QTest::addColumn<bool>("warn");
    QTest::addColumn<qint64>("floatPence");
    QTest::addColumn<bool>("heldBack");
    QTest::newRow("the float gives the change") << true << qint64(1000) << false;
    QTest::newRow("the float is short of the change") << true << qint64(100) << true;
    QTest::newRow("no check with the switch off") << false << qint64(100) << false;
  }
  void shortChangeFollowsTheDrawersExpectedCash() {
    QFETCH(bool, warn);
    QFETCH(qint64, floatPence);
    QFETCH(bool, heldBack);
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    demo.overrides.push_back([warn](ProviderContainer& c) {
      c.overrideWithValue(shortChangeWarningProvider, std::make_shared<bool>(warn));
    });
    auto container = demo.makeContainer();
    atWork(*container);
    Shift shift = *container->read(currentShiftProvider)->value();
    shift.floatPence = floatPence;
    container->read(currentShiftProvider)->set(shift);
    auto payment = container->read(paymentProvider);
    QCOMPARE(container->read(basketProvider)->add(demoProduct(*container)), AddOutcome::added);
    const qint64 due = payment->left();
    awaitTask(payment->cash(due + 500));
    QCOMPARE(payment->state().shortfall.has_value(), heldBack);
    QCOMPARE(payment->state().done.has_value(), !heldBack);
    if (heldBack) QCOMPARE(payment->state().shortfall->drawerPence, floatPence);
  }

  // The card sound plays before the machine is asked; one that does not end
  // holds the card back no longer than the limit.
  void theCardSoundPlaysBeforeTheMachineIsAsked_data() {
    QTest::addColumn<bool>("endless");
    QTest::newRow("a short sound") << false;
    QTest::newRow("a sound that does not end") << true;
  }
  void theCardSoundPlaysBeforeTheMachineIsAsked() {
    QFETCH(bool, endless);
    CardSession session(QStringLiteral("teya:m1"));
    session.sound->endless = endless;
    auto payment = session.container->read(paymentProvider);
    QCOMPARE(session.container->read(basketProvider)->add(demoProduct(*session.container)), AddOutcome::added);
    auto paying = payment->card();
    QVERIFY(session.pumpUntil([&] { return session.sound->cardPlays == 1; }, false));
    QCOMPARE(session.sound->startsBeforeSound, 0);
    if (endless) {
      QVERIFY(!session.pumpUntil([&] { return session.starts() > 0; }, false));
      session.pc.clock.advance(PaymentController::kCardSoundLimit - Millis(1));
      QVERIFY(!session.pumpUntil([&] { return session.starts() > 0; }, false));
      session.pc.clock.advance(Millis(1));
    }
    QVERIFY(session.pumpUntil([&] { return session.starts() == 1; }, false));
    session.service.checks = {jsonReply(200, envelopeOk(Json{{"status", "declined"}}))};
    QVERIFY(session.pumpUntil([&] { return paying.isReady(); }));
    QCOMPARE(session.sound->cardPlays, 1);
  }

  // A card leg given back on the card machine runs on the session's linked
  // machine, in the refund window, after the till's card sound.
  void aCardLegOnTheMachinePlaysTheCardSoundFirst() {
    CardSession session(QStringLiteral("teya:m1"));
    QmlHarness ui;
    QVERIFY2(ui.load("import QtQuick\nItem { width: 1440; height: 900 }\n"), qPrintable(ui.errors()));
    auto* screen = qobject_cast<QQuickItem*>(ui.root());
    CardDetails paidBy;
    paidBy.providerRef = QStringLiteral("P1");
    CardLeg leg;
    leg.pence = 1500;
    leg.payment.card = paidBy;
    leg.way = CardWay::machine;
    const std::unique_ptr<CardLegRefunder> legs = cardLegRefunderOf(*session.container, screen);
    session.service.checks = {jsonReply(200, envelopeOk(Json{{"status", "approved"},
                                                             {"provider", "teya"},
                                                             {"providerRef", "R1"},
                                                             {"cardType", "Visa"},
                                                             {"cardLast4", "4242"},
                                                             {"authCode", "A1"}}))};
    auto refunding = legs->refundLeg(leg, QStringLiteral("Faulty"));
    QVERIFY(ui.find(QStringLiteral("card-refund-dialog")));
    QVERIFY(session.pumpUntil([&] { return refunding.isReady(); }));
    QCOMPARE(session.sound->cardPlays, 1);
    QCOMPARE(session.sound->startsBeforeSound, 0);
    QCOMPARE(session.starts(), 1);
    const std::optional<CardLegDone> done = awaitTask(std::move(refunding));
    QVERIFY(done);
    QCOMPARE(done->last4, std::optional<QString>(QStringLiteral("4242")));
  }

  // A card payment the service cannot confirm is left off the sale; what
  // staff are told depends on whether the linked machine can send money back.
  void anUnconfirmedCardIsToldByTheMachinesMaker_data() {
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("message");
    const QString sendsBack = QStringLiteral(
        "It isn’t on this sale. If the card was charged, we’ll send the money back to it. Check the card machine "
        "before you take card payment again.");
    QTest::newRow("Teya") << QStringLiteral("teya:m1") << sendsBack;
    QTest::newRow("Dojo") << QStringLiteral("tm_123") << sendsBack;
    QTest::newRow("Paymentsave") << QStringLiteral("till@paymentsave")
                                 << QStringLiteral(
                                        "It isn’t on this sale. Check the card machine. If it shows approved, tell "
                                        "your manager before you take payment again.");
  }
  void anUnconfirmedCardIsToldByTheMachinesMaker() {
    QFETCH(QString, machine);
    QFETCH(QString, message);
    CardSession session(machine);
    session.service.checks = {jsonReply(200, envelopeOk(Json{{"status", "unknown"}}))};
    auto payment = session.container->read(paymentProvider);
    QCOMPARE(session.container->read(basketProvider)->add(demoProduct(*session.container)), AddOutcome::added);
    auto paying = payment->card();
    QVERIFY(session.pumpUntil([&] { return paying.isReady(); }));
    QVERIFY(payment->state().tenders.isEmpty());
    QCOMPARE(payment->state().errorTitle, std::optional<QString>(QStringLiteral("Payment not confirmed")));
    QCOMPARE(payment->state().error, std::optional<QString>(message));
  }

  void aCardOfAnotherShiftIsHandedToTheAbandonedList() {
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    atWork(*container);
    auto store = container->read(pendingCardStoreProvider);
    awaitTask(store->save(PendingCard{.reference = QStringLiteral("card-1"),
                                      .amountPence = 1200,
                                      .cashbackPence = 0,
                                      .kind = CardKind::sale,
                                      .shiftId = QStringLiteral("shift-0")}));
    QmlHarness ui;
    QVERIFY2(ui.load("import QtQuick\nItem { width: 1440; height: 900 }\n"), qPrintable(ui.errors()));
    auto* screen = qobject_cast<QQuickItem*>(ui.root());
    QVERIFY(awaitTask(resumeWaitingCard(*container, screen)));
    QVERIFY(!awaitTask(store->read()));
    const QList<AbandonedCard> abandoned = awaitTask(store->readAbandoned());
    QCOMPARE(abandoned.size(), 1);
    QVERIFY(abandoned.first().maybeOnSale);
    QVERIFY(!container->read(paymentProvider)->cardWindowOpen());
    // Nothing waits now: the next start shows nothing.
    QVERIFY(!awaitTask(resumeWaitingCard(*container, screen)));
  }

  // Goods written off are not sold, so a per-sale limit does not hold them
  // back while the screen is in wastage mode.
  void aSaleLimitHoldsBackSalesButNotWastage_data() {
    QTest::addColumn<bool>("wasting");
    QTest::addColumn<int>("units");
    QTest::newRow("selling") << false << 1;
    QTest::newRow("writing off") << true << 2;
  }
  void aSaleLimitHoldsBackSalesButNotWastage() {
    QFETCH(bool, wasting);
    QFETCH(int, units);
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    atWork(*container);
    if (wasting) container->read(wastageProvider)->set(WastageMode{.approvedBy = QStringLiteral("ann")});
    Product limited = demoProduct(*container);
    limited.maxPerSale = 1;
    auto basket = container->read(basketProvider);
    QCOMPARE(basket->add(limited), AddOutcome::added);
    QCOMPARE(basket->add(limited), wasting ? AddOutcome::added : AddOutcome::overLimit);
    int counted = 0;
    for (const BasketLinePtr& line : basket->basket()->lines) counted += line->quantity;
    QCOMPARE(counted, units);
  }

  // Card by hand goes through the session's gate: its own permission, or an
  // approver who has it, and a journal row naming who allowed it.
  void cardByHandNeedsItsPermissionOrAnApprover_data() {
    QTest::addColumn<bool>("ownerSignedIn");
    QTest::addColumn<QString>("approverId");  // empty: nobody approves
    QTest::addColumn<QString>("allowedBy");   // empty: no card by hand
    QTest::addColumn<int>("asked");
    QTest::newRow("a cashier with a manager's approval") << false << "m1"
                                                         << "m1" << 1;
    QTest::newRow("a cashier nobody approves") << false << ""
                                               << "" << 1;
    QTest::newRow("an owner needs nobody") << true << ""
                                           << "ann" << 0;
  }
  void cardByHandNeedsItsPermissionOrAnApprover() {
    QFETCH(bool, ownerSignedIn);
    QFETCH(QString, approverId);
    QFETCH(QString, allowedBy);
    QFETCH(int, asked);
    StartPc pc(false);
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto approvals = std::make_shared<CardByHandApprover>();
    if (!approverId.isEmpty()) {
      StaffMember manager;
      manager.id = approverId;
      manager.role = StaffRole::cashier;
      RolePermissions granted;
      granted.map["cardByHand"] = true;
      manager.permissions = granted;
      approvals->answer.approver = manager;
    }
    demo.overrides.push_back(
        [approvals](ProviderContainer& c) { c.overrideWithValue<ApprovalAsker>(approvalAskerProvider, approvals); });
    auto container = demo.makeContainer();
    atWork(*container);
    if (ownerSignedIn) {
      StaffMember ann = *container->read(currentStaffProvider)->value();
      ann.role = StaffRole::owner;
      container->read(currentStaffProvider)->set(ann);
    }
    SessionCardByHand byHand(*container);
    const std::optional<QString> allowed = awaitTask(byHand.approveCardByHand());
    QCOMPARE(allowed.value_or(QString()), allowedBy);
    QCOMPARE(approvals->asked, asked);
    if (!allowed) return;
    auto store = container->read(mockStoreProvider);
    const qsizetype before = store->journal.size();
    awaitTask(byHand.journalCardByHand(*allowed, 1250));
    QCOMPARE(store->journal.size(), before + 1);
    const TillJournalEntry& row = store->journal.last();
    QCOMPARE(row.approvedBy, std::optional<QString>(allowedBy));
    QCOMPARE(row.amountPence, std::optional<std::int64_t>(1250));
    QCOMPARE(row.name, std::optional<QString>(labelOf(PosAction::cardByHand)));
  }
};

QTEST_MAIN(TestPaymentSession)
#include "tst_payment_session.moc"
