// Taking payment for the open sale: cash, cashback, the cash the drawer
// cannot give change for, winnings paid out, and saving the paid sale, with
// the cards it holds kept until it saves or staff give it up.
#include <QtTest>

#include <memory>

#include "features/payment/session/payment_till.h"
#include "support/fake_clock.h"

namespace {

// Each test rings up a sale on a Till built over a fresh OpenSaleWorld and Pc, pays through
// till.payment, then checks till.state() and what the shop or the Pc holds. A payment that covers
// what is left saves the sale at once, unless the drawer is short of change, so save failures and
// drawer levels are set before that payment. A card whose sale has not saved stays in
// pc.pending(), and one that staff give up moves to pc.abandoned(). Amounts are in pence.
const QString kChargedNotSaved =
    QStringLiteral("The card was charged, but the sale didn’t save. Don’t take payment again.");

}  // namespace

class TestPaymentController : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;

 private slots:
  // A new clock is in place before the test body builds its till, and cleanup drops it after the
  // body's locals are gone, so no time carries over between data rows.
  void init() { clock = std::make_unique<FakeClock>(); }
  void cleanup() { clock.reset(); }

  // While cashback is set, cash is refused and leaves no tender. A part payment by card carries
  // the whole cashback, after which cash is accepted for the rest.
  void splitCashAndCardWithCashback() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    till.payment->setCashback(2000);
    awaitTask(till.payment->cash());
    QCOMPARE(till.state().error, std::optional<QString>(QStringLiteral(
                                     "Cashback is paid with the card. Take the cashback off to pay another way.")));
    QVERIFY(till.state().tenders.isEmpty());
    till.payment->key(QStringLiteral("500"));
    till.card();
    // The keyed 500 goes towards the sale and the 2000 cashback is added on top, giving 2500.
    // Cashback then returns to 0, so a later payment can't hand it out again.
    QCOMPARE(till.terminal->charges.first().amountPence, 2500);
    QCOMPARE(till.state().cashbackPence, 0);
    // The card left 1200 - 500 = 700 to pay, so 1000 in cash gives 300 change. The cashback is
    // reported apart from that change.
    awaitTask(till.payment->cash(1000));
    QVERIFY(till.state().done);
    const SaleRecord& record = till.state().done->record;
    QCOMPARE(record.payments.size(), 2);
    QCOMPARE(till.state().done->cashbackPence(), 2000);
    QCOMPARE(till.state().done->changePence(), 300);
    QVERIFY(!pc.pending());
  }

  // A failed save keeps both tenders and the pending card, so saving can be tried again without
  // charging the customer twice.
  void saleNotSavedKeepsTheCard() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(3000);
    awaitTask(till.payment->cash(1000));
    // The failure must be set before the card is taken, because the card pays the last 2000 and
    // starts the save itself.
    world.sales->failing << QStringLiteral("recordSale");
    till.card();
    QCOMPARE(till.state().error, std::optional<QString>(kChargedNotSaved));
    QCOMPARE(till.state().saveFailures, 1);
    QCOMPARE(till.state().tenders.size(), 2);
    // The till stays busy although nothing is running: the unsaved money blocks new payments until
    // it is saved or given up.
    QVERIFY(till.state().busy());
    QVERIFY(pc.pending());
    QVERIFY(till.logOps().contains(QStringLiteral("sale not saved:")));
    QVERIFY(till.payment->canSendUnsavedBack());
    // Neither a new card nor a reset drops the card taken.
    till.card();
    till.payment->reset();
    QCOMPARE(till.terminal->charges.size(), 1);
    QCOMPARE(till.state().tenders.size(), 2);

    world.sales->failing.clear();
    // Saving again reuses the tenders already held. One sale in the shop shows that the failed
    // attempt left nothing behind.
    awaitTask(till.payment->saveAgain());
    QVERIFY(till.state().done);
    QVERIFY(!pc.pending());
    QCOMPARE(world.shop->sales.size(), 1);
  }

  // Giving up clears the payment state for the next sale, but the charge still has to be settled,
  // so its reference moves from pending to abandoned.
  void givingUpAnUnsavedSaleAbandonsItsCard() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    world.sales->failing << QStringLiteral("recordSale");
    till.card();
    const QString reference = till.terminal->charges.first().reference;
    awaitTask(till.payment->giveUpUnsaved());
    QCOMPARE(till.state(), PaymentState{});
    QVERIFY(!pc.pending());
    QCOMPARE(pc.abandoned().size(), 1);
    QCOMPARE(pc.abandoned().first().reference, reference);
    // The save is known to have failed, so there is no doubt about whether the card sits on a
    // saved sale.
    QVERIFY(!pc.abandoned().first().maybeOnSale);
  }

  // The till stops while the card is on the machine. The next till finds the
  // payment on the PC and finishes it: the approval becomes a tender once.
  void shortChange_data() {
    // The change due in these rows is 2000 - 100 = 1900. An empty held means no question is
    // expected. Otherwise it is the drawer figure the question should show, which includes the 300
    // already taken for this sale: 1000 + 300 = 1300.
    QTest::addColumn<bool>("warning");
    QTest::addColumn<std::optional<qint64>>("drawer");
    QTest::addColumn<std::optional<qint64>>("held");
    // £4 sale, £3 taken in exact cash, then £20 handed over for the last £1.
    QTest::newRow("drawer short") << true << std::optional<qint64>(1000) << std::optional<qint64>(1300);
    // The boundary case: 1600 + 300 = 1900 matches the change exactly, which is enough.
    QTest::newRow("drawer holds the change") << true << std::optional<qint64>(1600) << std::optional<qint64>();
    // With no drawer figure there is nothing to compare, so the sale goes through without a
    // question.
    QTest::newRow("drawer not known") << true << std::optional<qint64>() << std::optional<qint64>();
    QTest::newRow("check switched off") << false << std::optional<qint64>(0) << std::optional<qint64>();
  }
  void shortChange() {
    QFETCH(bool, warning);
    QFETCH(std::optional<qint64>, drawer);
    QFETCH(std::optional<qint64>, held);
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.shortWarning = warning;
    till.drawer = drawer;
    till.sell(400);
    awaitTask(till.payment->cash(300));
    awaitTask(till.payment->cash(2000));
    if (!held) {
      QVERIFY(!till.state().shortfall);
      QVERIFY(till.state().done);
      return;
    }
    // The £20 being offered is not counted as drawer money; with it, 3300 would have covered the
    // change.
    QCOMPARE(till.state().shortfall->drawerPence, *held);
    QCOMPARE(till.state().shortfall->tender.amountPence, 100);
    QCOMPARE(till.state().shortfall->tender.tenderedPence, std::optional<qint64>(2000));
    // The offered cash waits inside the shortfall and is not yet a tender, so just the first 300
    // is listed.
    QCOMPARE(till.state().tenders.size(), 1);
    // Nothing else is taken while the question stands.
    till.payment->addNote(500);
    awaitTask(till.payment->cash(100));
    till.card();
    QCOMPARE(till.state().tenders.size(), 1);
    QVERIFY(till.terminal->charges.isEmpty());
  }

  void shortChangeDecisions_data() {
    QTest::addColumn<QString>("decision");
    QTest::addColumn<bool>("done");
    QTest::newRow("take it short") << "takeShort" << true;
    QTest::newRow("take less cash") << "clearShortfall" << false;
    QTest::newRow("topped up from the safe") << "retryAfterTopUp" << true;
  }
  // The change due is 2000 - 750 = 1250 against 500 in the drawer, so the cash is held back until
  // one of three answers ends the question.
  void shortChangeDecisions() {
    QFETCH(QString, decision);
    QFETCH(bool, done);
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.shortWarning = true;
    till.drawer = 500;
    till.sell(750);
    till.payment->key(QStringLiteral("2000"));
    awaitTask(till.payment->cash());
    QVERIFY(till.state().shortfall);
    if (decision == QLatin1String("takeShort")) {
      awaitTask(till.payment->takeShort());
    } else if (decision == QLatin1String("clearShortfall")) {
      till.payment->clearShortfall();
    } else {
      // The new drawer level is set first because the retry refreshes the figure once and then
      // compares again; at 5000 it covers the 1250.
      till.drawer = 5000;
      awaitTask(till.payment->retryAfterTopUp());
      QCOMPARE(till.drawerRefreshes, 1);
    }
    QVERIFY(!till.state().shortfall);
    QCOMPARE(till.state().done.has_value(), done);
    // Taking it short still records the full 1250 as change. Taking less cash drops the offer,
    // leaving no tender and the sale open.
    if (done)
      QCOMPARE(till.state().done->changePence(), 1250);
    else
      QVERIFY(till.state().tenders.isEmpty());
  }

  // Winnings of 500 cover a sale of 300, so nothing is left to pay. The record holds a 300 cash
  // payment beside the full 500 paid out, which together make the 200 the customer is owed.
  void winningsPayForTheSale() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(300);
    till.paidOuts = {CashLine{.type = CashMovementType::paidOut,
                              .amountPence = 500,
                              .reasonId = QStringLiteral("r-lotto"),
                              .categoryId = std::nullopt,
                              .reason = QStringLiteral("Lottery win"),
                              .approvedById = QStringLiteral("staff-2")}};
    QCOMPARE(till.payment->left(), 0);
    awaitTask(till.payment->finishWithWinnings());
    QVERIFY(till.state().done);
    const SaleRecord& record = till.state().done->record;
    QCOMPARE(record.payments.size(), 1);
    QCOMPARE(record.payments.first().method, PaymentMethod::cash);
    QCOMPARE(record.payments.first().amountPence, 300);
    QCOMPARE(record.paidOuts.size(), 1);
    QCOMPARE(record.paidOuts.first().amountPence, 500);
    // The cash lines are cleared once they are on the saved sale, so the next sale can't pay them
    // out again.
    QVERIFY(till.cashLinesCleared);
  }

  // Without winnings the full 300 is still owed, so the call neither finishes the sale nor leaves
  // the till in its saving state.
  void noWinningsNoFinish() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(300);
    awaitTask(till.payment->finishWithWinnings());
    QVERIFY(!till.state().done);
    QVERIFY(!till.state().saving);
  }

  // Voiding the last product drops the cashback too; otherwise the 2000 would carry over to the
  // next sale's card.
  void cashbackGoesWhenTheBasketEmpties() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    till.payment->setCashback(2000);
    awaitTask(till.sale.notifier.voidProduct(QStringLiteral("a"), std::nullopt));
    QVERIFY(till.sale.notifier.empty());
    QCOMPARE(till.state().cashbackPence, 0);
  }
};

QTEST_GUILESS_MAIN(TestPaymentController)
#include "tst_payment_controller.moc"
