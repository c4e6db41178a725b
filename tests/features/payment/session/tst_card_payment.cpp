// Card payments on a scripted card machine: what each answer of the machine
// or of staff does to the sale, the amount sent, cancelling, the sound before
// it, an unlinked machine, and the card payment in flight when the till
// stops: found again, never lost, never taken twice.
#include <QtTest>

#include <algorithm>
#include <memory>

#include "features/payment/session/payment_till.h"
#include "support/fake_clock.h"

// Puts single payments through the controller and checks everything they leave behind: tenders,
// the error shown, saved sales, the device log and the records on the PC. A test builds a world
// and a Pc first and then a Till over them, since the Till keeps references to both. Holding the
// scripted machine stops a payment halfway so its state can be read; release() lets it go on, and
// the payment's task is awaited last. The restart tests drop one Till and build another over the
// same world and Pc, so whatever the second one knows came through those two.
class TestCardPayment : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;

 private slots:
  // A new clock for every row. Only the test of the card's sound moves it.
  void init() { clock = std::make_unique<FakeClock>(); }
  void cleanup() { clock.reset(); }

  void machineAnswers_data() {
    QTest::addColumn<CardResult>("result");
    // Left empty where the machine's answer settles the matter and staff are not asked.
    QTest::addColumn<std::optional<bool>>("staffSay");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("abandoned");
    QTest::addColumn<bool>("paymentsave");
    const std::optional<bool> none;
    QTest::newRow("approved") << ScriptedTerminal::approved() << none << true << QString() << QString() << false
                              << false;
    QTest::newRow("declined") << ScriptedTerminal::outcome(CardOutcome::declined) << none << false
                              << "The card was declined. Ask for another way to pay." << QString() << false << false;
    QTest::newRow("cancelled") << ScriptedTerminal::outcome(CardOutcome::cancelled) << none << false
                               << "No money was taken. You can take payment again."
                               << "Payment cancelled" << false << false;
    // The sale stays unpaid, yet the payment is kept among the abandoned ones, because the card
    // may have been charged.
    QTest::newRow("unconfirmed") << ScriptedTerminal::outcome(CardOutcome::unconfirmed) << none << false
                                 << "It isn’t on this sale. If the card was charged, we’ll send the money back to it. "
                                    "Check the card machine before you take card payment again."
                                 << "Payment not confirmed" << true << false;
    // Differs from the row before only in the words shown: staff are sent to their manager because
    // the money cannot be returned from here.
    QTest::newRow("unconfirmed on a machine that cannot send money back")
        << ScriptedTerminal::outcome(CardOutcome::unconfirmed) << none << false
        << "It isn’t on this sale. Check the card machine. If it shows approved, tell your manager before you take "
           "payment again."
        << "Payment not confirmed" << true << true;
    // Staff settle an unknown outcome. A yes completes the sale just as an approval does; a no
    // leaves it unpaid and keeps the payment among the abandoned ones.
    QTest::newRow("unknown, staff saw approved")
        << ScriptedTerminal::outcome(CardOutcome::unknown) << std::optional<bool>(true) << true << QString()
        << QString() << false << false;
    QTest::newRow("unknown, staff saw no approval")
        << ScriptedTerminal::outcome(CardOutcome::unknown) << std::optional<bool>(false) << false
        << "It isn’t on this sale. To try again, press Card." << QString() << true << false;
  }
  void machineAnswers() {
    QFETCH(CardResult, result);
    QFETCH(std::optional<bool>, staffSay);
    QFETCH(bool, taken);
    QFETCH(QString, error);
    QFETCH(QString, title);
    QFETCH(bool, abandoned);
    QFETCH(bool, paymentsave);
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.paymentsaveMachine = paymentsave;
    till.sell(1200);
    till.terminal->results = {result};
    // Without the hold the machine would answer inside card(), and the record on the PC would be
    // gone before it could be looked at.
    till.terminal->holding = true;
    auto paying = till.payment->card();
    // The payment is on the PC before the machine is asked.
    QVERIFY(till.terminal->waiting());
    QCOMPARE(pc.pending()->amountPence, 1200);
    // The shift is stored with the payment so that a later till can tell whether the card belongs
    // to its own shift.
    QCOMPARE(pc.pending()->shiftId, std::optional<QString>(QStringLiteral("shift-1")));
    QVERIFY(till.state().cardInProgress);
    till.terminal->release();
    if (staffSay) {
      // The release above ran the charge on at once, so an unknown outcome has already put its
      // question to staff.
      QCOMPARE(till.state().cardFlow->stage, CardFlowStage::askApproved);
      till.payment->answerCard(*staffSay);
      QVERIFY(till.logOps().contains(QStringLiteral("card sale 1200 answered at the till:") +
                                     (*staffSay ? "approved" : "not_approved")));
    }
    awaitTask(paying);
    QVERIFY(!till.state().cardInProgress);
    QVERIFY(!till.state().cardFlow);
    // The in-flight record goes whatever the answer was; an outcome still in doubt lives on in the
    // abandoned list instead.
    QVERIFY(!pc.pending());
    QCOMPARE(till.state().error.value_or(QString()), error);
    QCOMPARE(till.state().errorTitle.value_or(QString()), title);
    QCOMPARE(till.state().done.has_value(), taken);
    // The card is asked for the whole 1200, so one approval is enough to complete and save the
    // sale.
    QCOMPARE(world.shop->sales.size(), taken ? 1 : 0);
    QCOMPARE(till.payment->lastApproved().has_value(), taken);
    QCOMPARE(pc.abandoned().size(), abandoned ? 1 : 0);
    // Here the till saw the payment end and knows it is not on the sale. A record left by another
    // shift is marked the other way.
    if (abandoned) QVERIFY(!pc.abandoned().first().maybeOnSale);
  }

  // The money was taken, so a card approved without the provider's reference
  // stays on the sale; the device log says at once that it cannot go back.
  void anApprovalWithoutItsReferenceIsKeptAndLogged() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    CardResult result = ScriptedTerminal::approved();
    // The scripted approval carries P1 unless it is taken off like this.
    result.providerRef.reset();
    till.terminal->results = {result};
    awaitTask(till.payment->card());
    QVERIFY(till.state().done.has_value());
    QCOMPARE(world.shop->sales.size(), 1);
    QCOMPARE(world.shop->sales.first().payments.first().card->providerRef, std::nullopt);
    QVERIFY2(till.logOps().contains(QStringLiteral("card sale 1200 approved without reference:no_reference")),
             qPrintable(till.logOps().join(u'\n')));
    const auto& entries = till.log->entries();
    const auto logged = std::find_if(entries.begin(), entries.end(), [](const DeviceLogEntry& entry) {
      return entry.code == QStringLiteral("no_reference");
    });
    QVERIFY(logged != entries.end());
    // The entry counts as a failure although the payment itself went through.
    QVERIFY(!logged->ok);
  }

  void amountCharged_data() {
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<qint64>("cashback");
    QTest::addColumn<qint64>("charged");
    // Says whether the basket's lines go with the charge. They do when the card pays exactly the
    // sale's 1200, and not for a part payment or when cashback is added.
    QTest::addColumn<bool>("lines");
    QTest::newRow("what is left") << "" << qint64(0) << qint64(1200) << true;
    QTest::newRow("less keyed") << "500" << qint64(0) << qint64(500) << false;
    // Keying 1500 with 1200 left charges 1200: a card is never asked for more than is owed, as it
    // gives no change.
    QTest::newRow("more keyed than left") << "1500" << qint64(0) << qint64(1200) << true;
    QTest::newRow("with cashback") << "" << qint64(2000) << qint64(3200) << false;
  }
  void amountCharged() {
    QFETCH(QString, keyed);
    QFETCH(qint64, cashback);
    QFETCH(qint64, charged);
    QFETCH(bool, lines);
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    if (!keyed.isEmpty()) till.payment->key(keyed);
    till.payment->setCashback(cashback);
    till.card();
    QCOMPARE(till.terminal->charges.size(), 1);
    const auto& charge = till.terminal->charges.first();
    QCOMPARE(charge.amountPence, charged);
    QCOMPARE(charge.options.cashbackPence, cashback);
    QCOMPARE(charge.options.lines.has_value(), lines);
    // Cashback is not payment for the goods: of 3200 charged with 2000 cashback, 1200 counts
    // towards the sale.
    QCOMPARE(till.state().tenders.first().amountPence, charged - cashback);
    QCOMPARE(till.state().tenders.first().cashbackPence, cashback);
    // Cleared once a card has paid it, so it cannot be added to a later charge.
    QCOMPARE(till.state().cashbackPence, 0);
  }

  // A charge names the one before it as its retry only while the basket is the same. The second
  // charge points at the first; selling another item for 300 breaks the link, so the third points
  // at nothing. Two results are queued, and the third charge falls back on an approval.
  void retryOfFollowsAnUnchangedBasket() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    till.terminal->results = {ScriptedTerminal::outcome(CardOutcome::declined),
                              ScriptedTerminal::outcome(CardOutcome::declined)};
    till.card();
    till.card();
    QCOMPARE(till.terminal->charges[1].options.retryOf, std::optional<QString>(till.terminal->charges[0].reference));
    till.sell(300, QStringLiteral("b"));
    till.card();
    QVERIFY(!till.terminal->charges[2].options.retryOf);
  }

  void machineThatNeverStarted() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    // The machine throws before any money can move, so the controller drops the PC record, keeps
    // 1200 as the unsent amount and is free for another try.
    till.terminal->startFails = true;
    till.card();
    QCOMPARE(till.state().unsentCardPence, std::optional<qint64>(1200));
    QVERIFY(till.state().error);
    QVERIFY(!pc.pending());
    QVERIFY(!till.state().busy());
  }

  void signatureAnsweredByStaff() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    till.terminal->asksSignature = true;
    auto paying = till.payment->card();
    // Nothing is held here, so card() runs as far as the signature question before it returns and
    // the stage can be read at once.
    QCOMPARE(till.state().cardFlow->stage, CardFlowStage::signature);
    till.payment->answerCard(false);
    awaitTask(paying);
    QVERIFY(till.state().tenders.isEmpty());
    QCOMPARE(till.state().error,
             std::optional<QString>(QStringLiteral("The card was declined. Ask for another way to pay.")));
  }

  // A refused cancel must leave the payment running and the cancel usable again: the flow is
  // marked too late but no longer cancelling.
  void cancelOnceAndTooLate() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    till.terminal->holding = true;
    till.terminal->cancelTooLate = true;
    auto paying = till.payment->card();
    awaitTask(till.payment->cancelCard(false));
    QVERIFY(till.state().cardFlow->tooLate);
    QVERIFY(!till.state().cardFlow->cancelling);
    till.terminal->cancelTooLate = false;
    // This can be set with the charge already waiting, because the machine picks its result only
    // after the hold.
    till.terminal->results = {ScriptedTerminal::outcome(CardOutcome::cancelled)};
    // The second call comes while the first cancel still stands and must not reach the machine
    // again.
    auto first = till.payment->cancelCard(true);
    auto second = till.payment->cancelCard(true);
    awaitTask(first);
    awaitTask(second);
    // One from the attempt that came too late and one from the pair.
    QCOMPARE(till.terminal->cancels.size(), 2);
    // A cancel only asks; the payment ends when the machine gives its own answer.
    till.terminal->release();
    awaitTask(paying);
    QCOMPARE(till.state().errorTitle, std::optional<QString>(QStringLiteral("Payment cancelled")));
  }

  void restartFinishesTheCardInFlight_data() {
    QTest::addColumn<std::optional<CardResult>>("recovered");
    QTest::addColumn<bool>("alreadySaved");
    QTest::addColumn<int>("tenders");
    QTest::addColumn<int>("sales");
    QTest::newRow("approved while the till was down")
        << std::optional<CardResult>(ScriptedTerminal::approved(QStringLiteral("P7"))) << false << 1 << 1;
    // The machine reports P7 approved, but a saved sale already carries P7, so it adds no tender
    // and the count of sales stays at one.
    QTest::newRow("approved and saved before the stop")
        << std::optional<CardResult>(ScriptedTerminal::approved(QStringLiteral("P7"))) << true << 0 << 1;
    QTest::newRow("the service never got it") << std::optional<CardResult>() << false << 0 << 0;
  }
  void restartFinishesTheCardInFlight() {
    QFETCH(std::optional<CardResult>, recovered);
    QFETCH(bool, alreadySaved);
    QFETCH(int, tenders);
    QFETCH(int, sales);
    OpenSaleWorld world;
    Pc pc;
    QString reference;
    {
      Till first(world, pc);
      first.sell(1200);
      // The charge never gets its answer while this till is alive, which is how a till that stops
      // in mid-payment leaves things.
      first.terminal->holding = true;
      auto paying = first.payment->card();
      reference = first.terminal->charges.first().reference;
      QVERIFY(pc.pending());
      if (alreadySaved) {
        Tender card =
            Tender::byCard(1200, CardDetails{.provider = QStringLiteral("dojo"), .providerRef = QStringLiteral("P7")});
        // Completed through the sale and not through the controller, so the in-flight record stays
        // on the PC, as after a stop between saving the sale and clearing the record.
        awaitTask(first.sale.notifier.complete({card}, {}));
      }
      // The process ends here: nothing of the first till runs again.
      first.payment.reset();
      first.terminal->release();
    }
    QVERIFY(pc.pending());
    QCOMPARE(pc.pending()->reference, reference);

    Till second(world, pc);
    // If the sale was saved before the stop there is no open basket to rebuild, so the second till
    // starts empty.
    if (!alreadySaved) second.sell(1200);
    second.followUp->recovered = recovered;
    // True means a card in flight was found and dealt with, even when the machine turns out never
    // to have had it.
    QVERIFY(awaitTask(second.payment->resumeCard()));
    // Recovery asks the follow-up terminal, once, with the reference the first till used. The
    // ordinary terminal must see no charge.
    QCOMPARE(second.followUp->recovers, QStringList{reference});
    QVERIFY(second.terminal->charges.isEmpty());
    QCOMPARE(second.state().tenders.size(), tenders);
    QCOMPARE(world.shop->sales.size(), sales);
    QVERIFY(!pc.pending());
    if (!recovered) {
      QCOMPARE(
          second.state().error,
          std::optional<QString>(QStringLiteral("The card machine never got the last card payment. Take it again.")));
    }
  }

  // A card approved for part of the sale is money taken: a till that stops
  // before the rest is paid brings it back as a tender of the same open sale,
  // or, when that sale is gone, keeps it among the abandoned card payments.
  void restartKeepsACardTakenForPartOfTheSale_data() {
    // A declined second card must not take the first card's record away with its own.
    QTest::addColumn<bool>("secondDeclined");
    QTest::addColumn<bool>("sameShift");
    QTest::newRow("the sale comes back") << false << true;
    QTest::newRow("a second card declined, the sale comes back") << true << true;
    QTest::newRow("another shift: the sale is gone") << false << false;
  }
  // Of 1000, 600 goes on a card before the stop and 400 is still owed afterwards.
  void restartKeepsACardTakenForPartOfTheSale() {
    QFETCH(bool, secondDeclined);
    QFETCH(bool, sameShift);
    OpenSaleWorld world;
    Pc pc;
    QString reference;
    {
      Till first(world, pc);
      first.sell(1000);
      first.payment->key(QStringLiteral("600"));
      first.card();
      QCOMPARE(first.state().tenders.size(), 1);
      if (secondDeclined) {
        first.terminal->results = {ScriptedTerminal::outcome(CardOutcome::declined)};
        first.card();
        QCOMPARE(first.state().tenders.size(), 1);
      }
      reference = first.terminal->charges.first().reference;
      // The card is no longer in flight once it is taken, so the next till cannot find it through
      // the pending record. It has to come back with the open sale or from the list of taken
      // cards.
      QVERIFY(!pc.pending());
      QVERIFY(world.saved());
    }

    Till second(world, pc);
    // Set before restore(), so the saved sale is met by a till already on another shift.
    if (!sameShift) second.sale.context.shiftId = QStringLiteral("shift-2");
    awaitTask(second.sale.notifier.restore());
    // False because nothing was in flight, although the card taken earlier is brought back or set
    // aside by now.
    QVERIFY(!awaitTask(second.payment->resumeCard()));
    QVERIFY(second.terminal->charges.isEmpty());
    if (!sameShift) {
      QVERIFY(second.state().tenders.isEmpty());
      QCOMPARE(pc.abandoned().size(), 1);
      QCOMPARE(pc.abandoned().first().reference, reference);
      // The card has moved from the taken list to the abandoned one and must not stand in both.
      QVERIFY(awaitTask(pc.cards->readTaken()).isEmpty());
      return;
    }
    QCOMPARE(second.state().tenders.size(), 1);
    QCOMPARE(second.state().tenders.first().amountPence, 600);
    QCOMPARE(second.state().tenders.first().card->providerRef, std::optional<QString>(QStringLiteral("P1")));
    QCOMPARE(second.payment->left(), 400);
    // The rest on another card: the sale is saved with both, nothing stays on the PC.
    second.terminal->results = {ScriptedTerminal::approved(QStringLiteral("P2"))};
    second.card();
    QVERIFY(second.state().done);
    QCOMPARE(second.terminal->charges.first().amountPence, 400);
    // The saved sale now accounts for the first card, which is why its record on the PC may go.
    QVERIFY(awaitTask(world.sales->hasCardPayment(QStringLiteral("P1"))));
    QVERIFY(awaitTask(pc.cards->readTaken()).isEmpty());
    QVERIFY(!pc.pending());
    QVERIFY(pc.abandoned().isEmpty());
  }

  void restartWithAnotherShiftsCardAbandonsIt() {
    OpenSaleWorld world;
    Pc pc;
    // Written straight to the store, as a till on shift-0 would have left it. The till built next
    // is on shift-1.
    awaitTask(pc.cards->save(
        PendingCard{.reference = QStringLiteral("R9"), .amountPence = 900, .shiftId = QStringLiteral("shift-0")}));
    Till till(world, pc);
    QVERIFY(!awaitTask(till.payment->resumeCard()));
    QVERIFY(!pc.pending());
    QCOMPARE(pc.abandoned().size(), 1);
    // This till did not see how the payment ended, so the record says it may be on a sale. The
    // machine is not asked about it either.
    QVERIFY(pc.abandoned().first().maybeOnSale);
    QVERIFY(till.followUp->recovers.isEmpty());
  }

  void cardWaitsForItsSoundAtMostALittle() {
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    // A sound that never ends on its own.
    till.sound = []() -> QCoro::Task<> { co_await sleepFor(Millis(60000)); };
    auto paying = till.payment->card();
    // The till is already busy, so a second press cannot start another card, but nothing has been
    // stored or sent. A stop at this point leaves no payment to recover.
    QVERIFY(till.state().cardInProgress);
    QVERIFY(!till.state().cardFlow);
    QVERIFY(!pc.pending());
    QVERIFY(till.terminal->charges.isEmpty());
    // Moves the clock by exactly the limit, after which the payment must go on without the sound.
    clock->advance(std::chrono::milliseconds(PaymentController::kCardSoundLimit));
    awaitTask(paying);
    QCOMPARE(till.terminal->charges.size(), 1);
    QVERIFY(till.state().done);
  }

  void unlinkedMachine_data() {
    QTest::addColumn<bool>("byHand");
    QTest::addColumn<qint64>("cashback");
    QTest::addColumn<std::optional<qint64>>("offer");
    QTest::addColumn<QString>("op");
    // By hand, the controller offers the 1200 and waits for staff to confirm it. Cashback still to
    // be paid turns the same setting into a refusal, as does a till that takes no cards.
    QTest::newRow("by hand") << true << qint64(0) << std::optional<qint64>(1200) << "card by hand";
    QTest::newRow("by hand, cashback pending") << true << qint64(500) << std::optional<qint64>() << "card refused";
    QTest::newRow("no card payments") << false << qint64(0) << std::optional<qint64>() << "card refused";
  }
  void unlinkedMachine() {
    QFETCH(bool, byHand);
    QFETCH(qint64, cashback);
    QFETCH(std::optional<qint64>, offer);
    QFETCH(QString, op);
    OpenSaleWorld world;
    Pc pc;
    Till till(world, pc);
    till.sell(1200);
    till.terminal->isLinked = false;
    till.byHand = byHand;
    till.payment->setCashback(cashback);
    till.card();
    QCOMPARE(till.state().cardByHandPence, offer);
    // Each log line is the operation, a colon and its code; the bare colon here means that no code
    // was logged.
    QCOMPARE(till.logOps().last(), op + QLatin1Char(':'));
    QVERIFY(till.terminal->charges.isEmpty());
    if (offer) {
      QVERIFY(awaitTask(till.payment->cardByHand()));
      QVERIFY(till.state().done);
      // A card taken by hand is on the sale as a payment without card details, since no linked
      // machine supplied them.
      QVERIFY(!till.state().done->record.payments.first().card);
    }
  }
};

QTEST_GUILESS_MAIN(TestCardPayment)
#include "tst_card_payment.moc"
