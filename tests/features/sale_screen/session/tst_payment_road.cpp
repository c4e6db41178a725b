// The payment road's own steps over a real payment controller: the
// short-change note's cash from the safe is the till's float top-up (its
// approval, the cash movement, the drawer and the slip, then the cash tried
// again), going ahead asks whether cash may be taken short, a line waiting
// for its price is asked before payment, and cashback goes onto the payment
// only once the sale has taken its charge.
#include <QSignalSpy>
#include <QTest>

#include "core/data/mock_shop_repository.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/payment/card_till_fixture.h"
#include "features/payment/presentation/fake_payment_window.h"
#include "features/payment/presentation/payment_dialog.h"
#include "features/receipt/printing/fake_receipt_session.h"
#include "features/sale/session/sale_ended.h"
#include "features/sale_screen/session/payment_road.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

namespace {

// What the road asks of the screen and the till's steps, answered from
// fields the test sets and noting what was asked. The answers are copies:
// GCC 12 moves from a member named in co_return.
struct RoadFakes final : PaymentRoadPlace, LinePriceQuestion, Approvals, Drawer, CashMovementSteps {
  QQuickItem* screen = nullptr;
  std::optional<StaffMember> approver;
  QStringList approvals;
  QStringList pricesAsked;
  QList<CashMovementType> movements;
  // The movement dialog records this, and the money then is in the drawer.
  std::optional<RecordedMovement> recorded;
  std::function<void()> onRecorded = [] {};
  int drawerOpened = 0;
  QList<CashMovementType> slips;
  int cashMoves = 0;

  [[nodiscard]] QQuickItem* over() const override { return screen; }
  QCoro::Task<> askLinePrice(QString lineId) override {
    pricesAsked << lineId;
    co_return;
  }
  [[nodiscard]] bool mayDo(const QString&) const override { return false; }
  QCoro::Task<std::optional<StaffMember>> approve(QString step, std::optional<std::int64_t>) override {
    approvals << step;
    const std::optional<StaffMember> answer = approver;
    co_return answer;
  }
  QCoro::Task<bool> openDrawer() override {
    ++drawerOpened;
    co_return true;
  }
  QCoro::Task<std::optional<RecordedMovement>> movementDialog(StaffMember, CashMovementType type,
                                                              std::optional<std::int64_t>, bool) override {
    movements << type;
    if (recorded) onRecorded();
    const std::optional<RecordedMovement> answer = recorded;
    co_return answer;
  }
  QCoro::Task<std::optional<CashReasonAnswer>> cashReason(std::int64_t, CashMovementType) override {
    co_return std::nullopt;
  }
  void cashSlip(CashMovementType type, RecordedMovement, bool) override { slips << type; }
  void cashMoved() override { ++cashMoves; }
};

StaffMember manager() {
  StaffMember member;
  member.id = QStringLiteral("mgr-1");
  member.name = QStringLiteral("Mo Grant");
  return member;
}

}  // namespace

// The road over an open sale on the fake card payments service, its screen
// and its fakes, made afresh for each case and gone in the reverse order.
struct RoadOnSale {
  FakeClock clock;
  QmlHarness ui;
  CardTill till{clock};
  RoadFakes fakes;
  FakePaymentWindow window;
  FakeCardByHand byHand;
  SaleEndedNotifier ended{till.sale.notifier, std::nullopt, std::nullopt, true};
  ReceiptPrinting printing{ReceiptStores{till.world.sales, std::make_shared<MockStaffRepository>(),
                                         std::make_shared<PrinterSwitch>(std::nullopt, std::nullopt),
                                         std::make_shared<MockShopRepository>()},
                           std::make_shared<FakeReceiptSession>()};
  PaymentRoad road{PaymentRoadParts{.place = fakes,
                                    .payment = till.payment,
                                    .basket = till.sale.notifier,
                                    .cardWindows = {.payment = till.payment, .machines = till.seams, .byHand = byHand},
                                    .card = window,
                                    .voucher = window,
                                    .abandoned = *till.abandoned,
                                    .saleEnded = ended,
                                    .sales = *till.world.sales,
                                    .receipts = printing,
                                    .linePrice = fakes,
                                    .approvals = fakes,
                                    .drawer = fakes,
                                    .cash = fakes}};

  QQuickItem* screen() const { return qobject_cast<QQuickItem*>(ui.root()); }
};

class TestPaymentRoad : public QObject {
  Q_OBJECT

  std::unique_ptr<RoadOnSale> on;

  // A cash tender of £20 for £7.50 held back: the drawer has only £5.
  void holdBackCash() {
    on->till.shortWarning = true;
    on->till.drawer = 500;
    on->till.sell(750);
    awaitTask(on->till.payment.cash(2000));
    QVERIFY(on->till.payment.state().shortfall);
  }

 private slots:
  void init() {
    on = std::make_unique<RoadOnSale>();
    QVERIFY2(on->ui.load("import QtQuick\nItem { width: 1440; height: 900 }\n"), qPrintable(on->ui.errors()));
    on->fakes.screen = on->screen();
  }
  void cleanup() { on.reset(); }

  void cashFromTheSafeIsTheFloatTopUp_data() {
    QTest::addColumn<bool>("approved");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("topped up") << true << true;
    QTest::newRow("no movement recorded") << true << false;
    QTest::newRow("not approved") << false << false;
  }
  void cashFromTheSafeIsTheFloatTopUp() {
    QFETCH(bool, approved);
    QFETCH(bool, recorded);
    holdBackCash();
    if (approved) on->fakes.approver = manager();
    if (recorded) on->fakes.recorded = RecordedMovement{.amountPence = 5000, .staffId = QStringLiteral("mgr-1")};
    on->fakes.onRecorded = [this] { on->till.drawer = 5500; };
    PaymentDialogController dialog(on->road.windowServices());
    awaitTask(dialog.runTopUp());
    QCOMPARE(on->fakes.approvals, QStringList{QStringLiteral("floatTopUp")});
    QCOMPARE(on->fakes.movements.size(), approved ? 1 : 0);
    if (approved) QCOMPARE(on->fakes.movements.first(), CashMovementType::floatTopUp);
    // Only money put in the drawer opens it, offers its slip and tries the cash again.
    QCOMPARE(on->fakes.drawerOpened, recorded ? 1 : 0);
    QCOMPARE(on->fakes.slips.size(), recorded ? 1 : 0);
    QCOMPARE(on->fakes.cashMoves, recorded ? 1 : 0);
    QCOMPARE(on->till.payment.state().done.has_value(), recorded);
    QCOMPARE(on->till.payment.state().shortfall.has_value(), !recorded);
  }

  void goingAheadAsksWhetherCashMayBeTakenShort_data() {
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("not allowed") << false;
  }
  void goingAheadAsksWhetherCashMayBeTakenShort() {
    QFETCH(bool, allowed);
    holdBackCash();
    if (allowed) on->fakes.approver = manager();
    PaymentDialogController dialog(on->road.windowServices());
    awaitTask(dialog.runGoAhead());
    QCOMPARE(on->fakes.approvals, QStringList{QStringLiteral("shortChange")});
    QCOMPARE(on->till.payment.state().done.has_value(), allowed);
    if (allowed) QCOMPARE(on->till.payment.state().done->changePence(), 1250);
  }

  void aLineWaitingForItsPriceIsAskedFirst() {
    on->till.sell(300, QStringLiteral("milk"));
    QVERIFY(!awaitTask(on->road.askMissingPrice()));
    on->till.sell(0, QStringLiteral("open-1"));
    const QString waiting = on->till.sale.basket()->firstPriceNeeded()->id;
    // With the screen gone there is nothing to ask over.
    on->fakes.screen = nullptr;
    QVERIFY(!awaitTask(on->road.askMissingPrice()));
    QVERIFY(on->fakes.pricesAsked.isEmpty());
    on->fakes.screen = on->screen();
    QVERIFY(awaitTask(on->road.askMissingPrice()));
    QCOMPARE(on->fakes.pricesAsked, QStringList{waiting});
    QCOMPARE(on->till.sale.basket()->selectedLineId, std::optional<QString>(waiting));
  }

  void cashbackGoesOnThePaymentOnceTheSaleCarriesIt_data() {
    QTest::addColumn<qint64>("chargePence");
    QTest::addColumn<bool>("chargeDepartment");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("pending");
    QTest::addColumn<int>("chargeLines");
    QTest::newRow("no charge") << qint64(0) << false << true << qint64(2000) << 0;
    QTest::newRow("a charge booked to its department") << qint64(50) << true << true << qint64(2000) << 1;
    QTest::newRow("a charge with nowhere to book it") << qint64(50) << false << false << qint64(0) << 0;
  }
  void cashbackGoesOnThePaymentOnceTheSaleCarriesIt() {
    QFETCH(qint64, chargePence);
    QFETCH(bool, chargeDepartment);
    QFETCH(bool, taken);
    QFETCH(qint64, pending);
    QFETCH(int, chargeLines);
    TillSettings settings;
    settings.cashbackEnabled = true;
    settings.cashbackChargePence = chargePence;
    if (chargeDepartment) settings.cashbackChargeDepartmentId = QStringLiteral("services");
    on->till.sale.context.settings = settings;
    on->till.sell(750);

    QCOMPARE(awaitTask(on->road.applyCashback(2000)), taken);
    QCOMPARE(on->till.payment.state().cashbackPence, pending);
    QCOMPARE(on->till.sale.basket()->cashbackChargeLineId.has_value(), chargeLines == 1);
    if (!taken) return;

    // Nothing keyed takes the cashback off again, and its charge with it.
    QVERIFY(awaitTask(on->road.applyCashback(0)));
    QCOMPARE(on->till.payment.state().cashbackPence, qint64(0));
    QVERIFY(!on->till.sale.basket()->cashbackChargeLineId);
  }
};

QTEST_MAIN(TestPaymentRoad)
#include "tst_payment_road.moc"
