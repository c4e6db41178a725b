// The session's payment: one controller per container over the open sale,
// winnings paid out with the sale counting against it, and a card payment
// left in flight by a restart picked up again at the sale screen's start.
#include <QTest>

#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "core/demo/mock_store.h"
#include "features/sale/data/catalogue_repository.h"
#include "keelson/format/shop_time.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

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
    QVERIFY(basket->add(demoProduct(*container)));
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
    QVERIFY(basket->add(demoProduct(*container)));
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
    QVERIFY(basket->add(demoProduct(*container)));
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
};

QTEST_MAIN(TestPaymentSession)
#include "tst_payment_session.moc"
