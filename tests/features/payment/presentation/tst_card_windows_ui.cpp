// The card windows drawn offscreen over a payment run against the fake card
// payments service: the card window following the machine's prompts, its
// signature and approval questions, cancelling (in time and too late), the
// approved window, card by hand with its permission and journal row, and
// the cashback dialog. Each case saves a picture for review.
#include <QTest>

#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/card_news.h"
#include "features/payment/presentation/card_refund.h"
#include "features/payment/presentation/card_window.h"
#include "features/payment/presentation/card_window_desk.h"
#include "features/payment/presentation/card_words.h"
#include "features/payment/presentation/cashback_question.h"
#include "features/payment/presentation/fake_payment_window.h"
#include "keelson/widgets/toasts.h"
#include "support/task_wait.h"

using Json = nlohmann::ordered_json;

// Runs the card windows over a fake machine whose answers are scripted beforehand, then checks
// both what the screen shows and what the payment, the stored card and the fake service hold. A
// test puts a sale on the till, scripts the answers with machineSays, starts a window as a
// coroutine and keeps its task. From there pumpUntil lets the sockets and the screen settle and
// steps the fake clock until the expected thing shows; keys are pressed by name, and the task
// becomes ready once the window has its outcome. The clock, screen, till and permission are
// rebuilt before each data row, so no row sees another's state.
class TestCardWindowsUi : public QObject, CardWindowDesk {
  Q_OBJECT

  CardRefundServices refundServices() {
    // Built anew for each call because the till is replaced for every row. The same seams object
    // stands in for both the machines and the sound.
    return CardRefundServices{.machines = till->seams,
                              .sound = till->seams,
                              .pending = till->cards,
                              .abandoned = till->abandoned,
                              .log = till->log};
  }
  // Sits outside the till, so rebuilding the till does not reset it; init has to.
  FakeCardByHand byHand;
  CardWindowServices services() {
    // Reads through till, so it may be called only between init and cleanup.
    return CardWindowServices{.payment = till->payment, .machines = till->seams, .byHand = byHand};
  }

 private slots:
  void init() {
    setUp();
    // Clears the approver, the count of requests and the journal. The by-hand test compares exact
    // counts and would fail on leftovers from an earlier row.
    byHand = FakeCardByHand();
  }
  void cleanup() { tearDown(); }

  void cardWords_data() {
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<std::optional<QString>>("last4");
    QTest::addColumn<std::optional<QString>>("paid");
    QTest::addColumn<QString>("sentBack");
    // The data table checks that a streamed value has exactly its column's type, so plain text has
    // to be wrapped as an optional string first.
    const auto text = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
    QTest::newRow("type and digits") << text("Visa") << text("4242") << text("Visa ending 4242")
                                     << "Sent back to Visa ending 4242.";
    QTest::newRow("no type") << std::optional<QString>() << text("4242") << text("Card ending 4242")
                             << "Sent back to the card ending 4242.";
    // Both values are trimmed before use: a type of one space counts as no type, and " 4242 "
    // prints as 4242.
    QTest::newRow("blank type and padded digits")
        << text(" ") << text(" 4242 ") << text("Card ending 4242") << "Sent back to the card ending 4242.";
    // The digits decide whether there is anything to say. A known type without them gives no paid
    // words at all, and the sent back sentence drops the type too.
    QTest::newRow("no digits") << text("Visa") << std::optional<QString>() << std::optional<QString>()
                               << "Sent back to the card.";
    QTest::newRow("blank digits") << text("Visa") << text("  ") << std::optional<QString>() << "Sent back to the card.";
  }
  void cardWords() {
    QFETCH(std::optional<QString>, type);
    QFETCH(std::optional<QString>, last4);
    QFETCH(std::optional<QString>, paid);
    QFETCH(QString, sentBack);
    QCOMPARE(paidCardWords(type, last4), paid);
    QCOMPARE(sentBackWords(type, last4), sentBack);
  }

  // The window follows the machine's prompts, then the approved window shows
  // for two seconds and the sale is saved.
  void cardWindowFollowsTheMachine() {
    till->sell(1200);
    // One answer is used per check and the last repeats, so the window passes through both prompts
    // before the approval, and any further check would still say approved.
    till->machineSays({{{"status", "pending"}, {"notice", "PresentCard"}},
                       {{"status", "pending"}, {"notice", "EnterPin"}},
                       approvedVisa()});
    // The coroutine runs at once up to its first wait. The task is kept so that isReady can tell
    // when the whole payment has ended.
    auto paying = payByCard(screen(), services());
    QVERIFY(till->pumpUntil([&] { return shown(find("card-machine-dialog")); }));
    QCOMPARE(title(), QStringLiteral("Follow the card machine"));
    QCOMPARE(textOf(find("card-amount")), QStringLiteral("£12.00"));
    QVERIFY(till->payment.cardWindowOpen());
    // The pending card is in the till's store while the machine has the payment, and must be gone
    // once the sale is done, as checked further down.
    QVERIFY(till->pending());
    // Waits for the wording and not for a set time, because each round of the pump moves the clock
    // by one second at most and the prompt changes only when a check brings it.
    QVERIFY(till->pumpUntil([&] { return textOf(find("card-window-text")).contains(QStringLiteral("PIN")); }));
    QCOMPARE(textOf(find("card-window-text")), QStringLiteral("The customer is typing their PIN."));
    QVERIFY(shown(find("card-cancel")));
    ui->saveScreen(QStringLiteral("card-window-pin"));
    QVERIFY(till->pumpUntil([&] { return paying.isReady(); }));
    QVERIFY(till->payment.state().done);
    QVERIFY(!till->pending());
    QVERIFY(!till->payment.cardWindowOpen());
    // The payment's task has already ended here while the approved window is still up: that window
    // lives on the clock, not on the task. The pump stops as soon as the task is ready, without
    // moving the clock again.
    QVERIFY(cardApprovedShowing());
    QCOMPARE(textOf(find("card-approved-words")), QStringLiteral("Visa ending 4242"));
    ui->saveScreen(QStringLiteral("card-approved"));
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    QVERIFY(!cardApprovedShowing());
  }

  // The column yes picks the key to press and taken says whether the sale ends up paid. Each kind
  // of question appears twice with the same machine answer, so the staff's key alone makes the
  // difference.
  void staffAnswerTheMachine_data() {
    QTest::addColumn<Json>("asks");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("yesLabel");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("taken");
    QTest::newRow("signature matches") << Json{{"status", "signature"}} << "Check the signature"
                                       << "Yes, it matches" << true << true;
    QTest::newRow("signature refused") << Json{{"status", "signature"}} << "Check the signature"
                                       << "Yes, it matches" << false << false;
    QTest::newRow("machine cannot say, staff saw approved")
        << Json{{"status", "unknown"}, {"canTryAgain", true}} << "Was it approved?"
        << "Yes, approved" << true << true;
    QTest::newRow("machine cannot say, staff saw no approval")
        << Json{{"status", "unknown"}, {"canTryAgain", true}} << "Was it approved?"
        << "Yes, approved" << false << false;
  }
  void staffAnswerTheMachine() {
    QFETCH(Json, asks);
    QFETCH(QString, title);
    QFETCH(QString, yesLabel);
    QFETCH(bool, yes);
    QFETCH(bool, taken);
    till->sell(800);
    // A single answer repeats for every check, so the machine goes on asking until staff press a
    // key.
    till->machineSays({asks});
    // The service's reply to a signature answer has to agree with the key pressed later, approved
    // for yes and declined for no, and is in place before the window opens.
    till->service.signatureReply = jsonReply(200, envelopeOk(yes ? approvedVisa() : Json{{"status", "declined"}}));
    auto paying = payByCard(screen(), services());
    // The row's title hides the desk's title() inside this method, which is why the look-up goes
    // through this.
    QVERIFY(till->pumpUntil([&] { return this->title() == title; }));
    QCOMPARE(find("card-answer-yes")->property("label").toString(), yesLabel);
    // The row's name goes into the picture's name with dashes for spaces, as in
    // card-window-signature-matches, so the rows do not overwrite each other's pictures.
    ui->saveScreen(QStringLiteral("card-window-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    ui->click(yes ? QStringLiteral("card-answer-yes") : QStringLiteral("card-answer-no"));
    // Waits for either ending, since a yes finishes the task by itself while a no leaves the
    // window open with an error and the task still running.
    QVERIFY(till->pumpUntil([&] { return paying.isReady() || shown(find("card-window-error")); }));
    QCOMPARE(till->payment.state().done.has_value(), taken);
    if (!taken) {
      // The window stays with the reason until staff close it.
      QVERIFY(shown(find("card-window-error")));
      ui->click(QStringLiteral("dialog-close"));
      QVERIFY(till->pumpUntil([&] { return paying.isReady(); }));
      QVERIFY(till->payment.state().tenders.isEmpty());
    }
  }

  void cancelling_data() {
    QTest::addColumn<bool>("tooLate");
    QTest::newRow("in time") << false;
    QTest::newRow("too late, approved after all") << true;
  }
  void cancelling() {
    QFETCH(bool, tooLate);
    till->sell(1500);
    // With only this answer to repeat, the payment would stay on the machine for good; what ends
    // it is the cancel or a new script.
    till->machineSays({{{"status", "pending"}, {"notice", "PresentCard"}}});
    if (tooLate) {
      // The service refuses the cancel with a conflict, so the payment stays alive and the window
      // has to go on waiting for the machine.
      till->service.cancelReply = jsonReply(409, envelopeError("conflict", "Card already approved"));
    } else {
      // Checks made before the cancel still answer pending; those after it answer cancelled.
      till->service.checksAfterCancel = QList<FakeReply>{jsonReply(200, envelopeOk({{"status", "cancelled"}}))};
    }
    auto paying = payByCard(screen(), services());
    // The machine has the payment before staff cancel it.
    QVERIFY(till->pumpUntil([&] { return shown(find("card-cancel")) && till->service.checked > 0; }));
    ui->click(QStringLiteral("card-cancel"));
    ui->settle();
    if (!tooLate) {
      QVERIFY(till->pumpUntil([&] { return shown(find("card-window-error")); }));
      QCOMPARE(title(), QStringLiteral("Payment cancelled"));
      QCOMPARE(textOf(find("card-window-error")), QStringLiteral("No money was taken. You can take payment again."));
      ui->saveScreen(QStringLiteral("card-window-cancelled"));
      // A second press while the first runs or after it ended does nothing more.
      QCOMPARE(till->backend.requestsTo(till->service.path("/cancel")).size(), 1);
      // The cancelled payment's task ends only when staff close the window. After that neither a
      // tender nor a pending card may remain, so the sale can be paid again.
      ui->click(QStringLiteral("dialog-close"));
      QVERIFY(till->pumpUntil([&] { return paying.isReady(); }));
      QVERIFY(till->payment.state().tenders.isEmpty());
      QVERIFY(!till->pending());
      return;
    }
    QVERIFY(till->pumpUntil([&] { return textOf(find("card-window-text")).contains(QStringLiteral("too late")); }));
    // The cancel key goes away once a cancel has been refused, which lets the next wait use its
    // return as the sign that the forced cancel is on offer.
    QVERIFY(!shown(find("card-cancel")));
    ui->saveScreen(QStringLiteral("card-window-too-late"));
    // After two minutes a forced cancel is offered again; the machine approves meanwhile.
    QVERIFY(till->pumpUntil([&] { return shown(find("card-cancel")); }, 200));
    // The wait above asks for 200 rounds because a round moves the clock by at most one second:
    // the usual 60 rounds would cover one minute at best, short of the two needed.
    QVERIFY(shown(find("card-still-waiting")));
    // The approval is scripted only now. Given earlier, the payment would have finished before the
    // forced cancel could be seen.
    till->machineSays({approvedVisa()});
    QVERIFY(till->pumpUntil([&] { return paying.isReady(); }));
    QVERIFY(till->payment.state().done);
    QVERIFY(cardApprovedShowing());
    // The toast is looked for only after the approved window has had its full time on screen.
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    // Leaves the test here if there is no toast, before the next line reads a property through the
    // pointer.
    QVERIFY(currentToast());
    QCOMPARE(currentToast()->property("message").toString(),
             QStringLiteral("The payment went through before it could be cancelled. It’s on the sale."));
  }

  void cardByHand_data() {
    QTest::addColumn<std::optional<QString>>("approver");
    QTest::addColumn<bool>("approvedOnMachine");
    QTest::addColumn<bool>("taken");
    QTest::newRow("approved by a manager") << std::optional<QString>(QStringLiteral("mgr-1")) << true << true;
    QTest::newRow("declined on the machine") << std::optional<QString>(QStringLiteral("mgr-1")) << false << false;
    // The machine's approval plays no part in this row: without an approver the question never
    // opens, so neither of its keys is pressed.
    QTest::newRow("nobody allowed it") << std::optional<QString>() << true << false;
  }
  void cardByHand() {
    QFETCH(std::optional<QString>, approver);
    QFETCH(bool, approvedOnMachine);
    QFETCH(bool, taken);
    // Has to be set before paying, because the till picks its terminal when asked for one. The
    // unlinked terminal declines every charge, so a sale paid in this test can only come from the
    // staff's answer.
    till->isLinked = false;
    till->sell(1200);
    byHand.approver = approver;
    // References, not copies: both are read again after the payment has changed them.
    const int& asked = byHand.asked;
    const QList<std::pair<QString, qint64>>& journal = byHand.journal;
    auto paying = payByCard(screen(), services());
    ui->settle();
    // Permission is asked for exactly once, and settling the screen is enough to get there; the
    // clock does not have to move.
    QCOMPARE(asked, 1);
    if (approver) {
      QVERIFY(shown(find("card-by-hand-dialog")));
      QCOMPARE(title(), QStringLiteral("Was the card approved?"));
      QCOMPARE(textOf(find("card-amount")), QStringLiteral("£12.00"));
      if (approvedOnMachine) ui->saveScreen(QStringLiteral("card-by-hand"));
      ui->click(approvedOnMachine ? QStringLiteral("card-by-hand-approved") : QStringLiteral("card-by-hand-declined"));
    } else {
      QVERIFY(!find("card-by-hand-dialog"));
    }
    awaitTask(paying);
    QCOMPARE(till->payment.state().done.has_value(), taken);
    // The amount waiting to be confirmed by hand is cleared whatever the outcome, so it cannot
    // carry over to the next payment.
    QVERIFY(!till->payment.state().cardByHandPence);
    // The journal gets a row only for money taken. A manager's permission followed by a decline
    // leaves none.
    QCOMPARE(journal.size(), taken ? 1 : 0);
    if (taken) {
      QCOMPARE(journal.first(), std::make_pair(QStringLiteral("mgr-1"), qint64(1200)));
      // The payment is saved without card details, since no linked machine reported any.
      QVERIFY(!till->payment.state().done->record.payments.first().card);
    }
  }

  void cashbackQuickAmounts_data() {
    QTest::addColumn<qint64>("max");
    QTest::addColumn<QStringList>("labels");
    // Amounts are in pence. The most allowed is itself offered, so 5000 ends at £50 and 2500 ends
    // at £25, while 300 lies below the smallest step and offers nothing.
    QTest::newRow("£50 most") << qint64(5000) << QStringList{"£5", "£10", "£15", "£20", "£25", "£30", "£40", "£50"};
    QTest::newRow("£25 most") << qint64(2500) << QStringList{"£5", "£10", "£15", "£20", "£25"};
    QTest::newRow("£3 most") << qint64(300) << QStringList{};
  }
  void cashbackQuickAmounts() {
    QFETCH(qint64, max);
    QFETCH(QStringList, labels);
    // The question is tested by itself, with no window drawn.
    CashbackQuestion question(0, max);
    QStringList shown;
    for (const QVariant& amount : question.quickAmounts()) shown << amount.toMap().value("label").toString();
    QCOMPARE(shown, labels);
  }

  void cashbackDialog() {
    auto asking = showCashbackDialog(screen(), 0, 5000);
    ui->settle();
    QVERIFY(!shown(find("cashback-remove")));
    // Keys 6000 against a most of 5000, so the window must explain the limit and turn its add key
    // off.
    for (const char* digit : {"6", "0", "0", "0"}) ui->type(QString::fromLatin1(digit));
    ui->settle();
    QCOMPARE(textOf(find("cashback-over")), QStringLiteral("The most cashback is £50.00."));
    QVERIFY(!find("cashback-add")->property("acts").toBool());
    // Return must not get round the key that is off: the question stays unanswered.
    ui->key(Qt::Key_Return);
    QVERIFY(!asking.isReady());
    ui->saveScreen(QStringLiteral("cashback-over"));
    // The quick key replaces what was typed instead of adding to it: the amount falls from 6000 to
    // 2000, the warning goes, and 2000 is the answer.
    ui->click(QStringLiteral("cashback-quick-2000"));
    ui->settle();
    QVERIFY(!shown(find("cashback-over")));
    ui->saveScreen(QStringLiteral("cashback"));
    ui->click(QStringLiteral("cashback-add"));
    QCOMPARE(awaitTask(asking), std::optional<qint64>(2000));
  }

  void cashbackDialogWithCashbackPending_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<std::optional<qint64>>("answer");
    // Zero and no answer are different results: zero takes the pending cashback off, while closing
    // gives no amount at all.
    QTest::newRow("remove") << "cashback-remove" << std::optional<qint64>(0);
    QTest::newRow("close keeps nothing keyed") << "dialog-close" << std::optional<qint64>();
  }
  void cashbackDialogWithCashbackPending() {
    QFETCH(QString, press);
    QFETCH(std::optional<qint64>, answer);
    auto asking = showCashbackDialog(screen(), 1000, 5000);
    ui->settle();
    QVERIFY(shown(find("cashback-remove")));
    QVERIFY(find("cashback-amount"));
    // Keyed before either press to prove that a half-typed amount never reaches the answer.
    ui->type(QStringLiteral("5"));
    ui->click(press);
    QCOMPARE(awaitTask(asking), answer);
  }

  void refundOnTheCardMachine_data() {
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QList<Json>>("machine");
    QTest::addColumn<std::optional<bool>>("staffSay");
    QTest::addColumn<bool>("approved");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("abandoned");
    const std::optional<bool> none;
    // The prompt comes before the approval so that the window can be caught while the refund is
    // still on the machine.
    const QList<Json> prompting{{{"status", "pending"}, {"notice", "EnterPin"}}, approvedVisa()};
    QTest::newRow("approved") << true << prompting << none << true << QString() << QString() << 0;
    QTest::newRow("no linked machine")
        << false << QList<Json>{} << none << false << "Money not given back"
        << "No card machine is linked to this till. Nothing was given back. Ask a manager." << 0;
    QTest::newRow("declined") << true << QList<Json>{{{"status", "declined"}}} << none << false
                              << "Money not given back"
                              << "Declined. Nothing was given back." << 0;
    QTest::newRow("unclear, staff saw it go through")
        << true << QList<Json>{{{"status", "unknown"}, {"canTryAgain", true}}} << std::optional<bool>(true) << true
        << QString() << QString() << 0;
    // Same machine answer as the row above, but staff say no. The machine never gave a final
    // answer, so the refund is kept as one abandoned card instead of being forgotten.
    QTest::newRow("unclear, staff saw nothing")
        << true << QList<Json>{{{"status", "unknown"}, {"canTryAgain", true}}} << std::optional<bool>(false) << false
        << "Money not given back"
        << "The refund isn’t on the till. To try again, start the refund again. Don’t give cash." << 1;
  }
  void refundOnTheCardMachine() {
    QFETCH(bool, linked);
    QFETCH(QList<Json>, machine);
    QFETCH(std::optional<bool>, staffSay);
    QFETCH(bool, approved);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, abandoned);
    till->isLinked = linked;
    // An empty list is not scripted, as that would wipe the service's own answers and leave none
    // in their place.
    if (!machine.isEmpty()) till->machineSays(machine);
    auto refunding = refundOnCardMachine(screen(), 1500, QStringLiteral("P1"), refundServices());
    QVERIFY(till->pumpUntil([&] { return shown(find("card-refund-dialog")) || refunding.isReady(); }));
    if (linked) {
      // At least one check has to be answered first; otherwise the wording below would be compared
      // before any prompt could have changed it.
      QVERIFY(till->pumpUntil([&] { return till->service.checked > 0 || refunding.isReady(); }));
      // The machine's prompts never change what the window says.
      if (!refunding.isReady() && this->title() == QStringLiteral("Follow the card machine")) {
        QCOMPARE(textOf(find("card-window-text")),
                 QStringLiteral("Ask the customer to tap, insert or swipe the card the money goes back to."));
        // A refund is stored as pending just as a payment is, and only its kind tells the two
        // apart.
        QVERIFY(till->pending());
        QCOMPARE(till->pending()->kind, CardKind::refund);
      }
    }
    if (staffSay) {
      QVERIFY(till->pumpUntil([&] { return this->title() == QStringLiteral("Was it approved?"); }));
      ui->saveScreen(QStringLiteral("card-refund-asks"));
      ui->click(*staffSay ? QStringLiteral("card-answer-yes") : QStringLiteral("card-answer-no"));
    }
    QVERIFY(till->pumpUntil([&] { return refunding.isReady() || shown(find("card-window-error")); }));
    if (approved) {
      const std::optional<CardResult> result = awaitTask(refunding);
      QVERIFY(result);
      QCOMPARE(this->title(), QStringLiteral("Refund approved"));
      // The first request is the one that starts the refund. It must name the payment being given
      // back, here the P1 passed in above.
      const Json started = till->backend.requestsTo(QStringLiteral("/card-payments")).first().json();
      QCOMPARE(started.value("refundOf", std::string()), std::string("P1"));
    } else {
      QCOMPARE(this->title(), title);
      QCOMPARE(textOf(find("card-window-error")), text);
      if (!linked) ui->saveScreen(QStringLiteral("card-refund-not-linked"));
      ui->click(QStringLiteral("dialog-close"));
      // Closing after a failure gives the caller an empty result, which is how it knows that no
      // money went back.
      QVERIFY(!awaitTask(refunding));
    }
    // Holds for every row, the abandoned one included: by then the card has left the pending place
    // and is counted in the abandoned list instead.
    QVERIFY(!till->pending());
    QCOMPARE(awaitTask(till->cards->readAbandoned()).size(), abandoned);
    // Without a linked machine the refund must stop before anything is sent.
    if (!linked) QVERIFY(till->backend.requests().isEmpty());
  }

  // A card payment and a refund to a card share one view: each names its
  // window and words the keys for what the machine is doing.
  void oneViewForPaymentAndRefund_data() {
    QTest::addColumn<bool>("refund");
    QTest::addColumn<Json>("machine");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    // An unclear answer brings up the yes and no keys, while the PIN prompt below leaves the
    // cancel key showing.
    const Json unclear{{"status", "unknown"}, {"canTryAgain", true}};
    const Json pin{{"status", "pending"}, {"notice", "EnterPin"}};
    QTest::newRow("payment, unclear") << false << unclear << "card-machine-dialog"
                                      << "card-answer-no"
                                      << "No, not approved";
    QTest::newRow("refund, unclear, no") << true << unclear << "card-refund-dialog"
                                         << "card-answer-no"
                                         << "No";
    QTest::newRow("refund, unclear, yes") << true << unclear << "card-refund-dialog"
                                          << "card-answer-yes"
                                          << "Yes";
    QTest::newRow("payment, on the machine") << false << pin << "card-machine-dialog"
                                             << "card-cancel"
                                             << "Cancel payment";
    QTest::newRow("refund, on the machine") << true << pin << "card-refund-dialog"
                                            << "card-cancel"
                                            << "Cancel refund";
  }
  void oneViewForPaymentAndRefund() {
    QFETCH(bool, refund);
    QFETCH(Json, machine);
    QFETCH(QString, window);
    QFETCH(QString, key);
    QFETCH(QString, label);
    till->sell(1500);
    till->machineSays({machine});
    // The two tasks have different types and only one is started per row. Both are declared out
    // here so that the started one lasts until the final wait.
    std::optional<QCoro::Task<>> paying;
    std::optional<QCoro::Task<std::optional<CardResult>>> refunding;
    if (refund) {
      refunding.emplace(refundOnCardMachine(screen(), 1500, QStringLiteral("P1"), refundServices()));
    } else {
      paying.emplace(payByCard(screen(), services()));
    }
    QVERIFY(till->pumpUntil([&] { return shown(ui->find(key)); }));
    QVERIFY(shown(ui->find(window)));
    QCOMPARE(ui->find(key)->property("label").toString(), label);
    // Ends the run with nothing taken, as staff would.
    if (key == QLatin1String("card-cancel")) {
      // Ends the run from the machine's side without pressing cancel: the next check reads
      // declined and the window shows its error.
      till->machineSays({Json{{"status", "declined"}}});
    } else {
      // Presses no even in the row that checked the yes key, because a yes would approve the
      // refund and no error would appear.
      ui->click(QStringLiteral("card-answer-no"));
    }
    QVERIFY(till->pumpUntil([&] { return shown(find("card-window-error")); }));
    ui->click(QStringLiteral("dialog-close"));
    QVERIFY(till->pumpUntil([&] { return refund ? refunding->isReady() : paying->isReady(); }));
  }

  void cardNews_data() {
    QTest::addColumn<QString>("news");
    QTest::addColumn<std::optional<QString>>("last4");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("sent back") << "sent_back" << std::optional<QString>(QStringLiteral("4242"))
                               << "Cancelled payment sent back"
                               << "£12.00 was charged after it was cancelled. It’s been sent back to the card ending "
                                  "4242.";
    // An empty string here and a missing value in the next row both count as unknown digits, and
    // the sentence then speaks of the card without a number.
    QTest::newRow("sent back, digits unknown")
        << "sent_back" << std::optional<QString>(QString()) << "Cancelled payment sent back"
        << "£12.00 was charged after it was cancelled. It’s been sent back to the card that paid.";
    QTest::newRow("still charged, digits unknown")
        << "charged" << std::optional<QString>() << "Cancelled payment still charged"
        << "£12.00 was taken from the customer’s card, but that payment was cancelled, so it isn’t on any sale. We "
           "couldn’t send it back. Tell your manager.";
    QTest::newRow("no final answer")
        << "no_answer" << std::optional<QString>(QStringLiteral("4242")) << "Cancelled payment not settled"
        << "We don’t know whether £12.00 was taken from the card ending 4242: the card service gave no final answer "
           "in 24 hours. That payment was cancelled, so it isn’t on any sale. Tell your manager.";
  }
  void cardNews() {
    QFETCH(QString, news);
    QFETCH(std::optional<QString>, last4);
    QFETCH(QString, title);
    QFETCH(QString, text);
    AbandonedCard card;
    card.reference = QStringLiteral("card-1");
    card.amountPence = 1200;
    card.news = news;
    card.last4 = last4;
    auto showing = showCardNewsDialog(screen(), card);
    ui->settle();
    QCOMPARE(this->title(), title);
    // Money sent back is plain news; the other two kinds are shown as errors, in an item with
    // another name. Looking up the wrong one would give empty text and fail the comparison.
    const bool failure = news != QLatin1String("sent_back");
    QCOMPARE(textOf(find(failure ? "card-news-error" : "card-news-text")), text);
    ui->saveScreen(QStringLiteral("card-news-") + news);
    ui->click(QStringLiteral("dialog-close"));
    awaitTask(showing);
  }

  void approvedWindowsReplaceEachOther() {
    int firstClosed = 0;
    int secondClosed = 0;
    // Without card words the line for them stays hidden.
    showCardApproved(screen(), 1200, QStringLiteral("Payment approved"), std::nullopt, [&] { ++firstClosed; });
    ui->settle();
    QVERIFY(!shown(find("card-approved-words")));
    // Opened while the first is still up, as the clock has not moved since.
    showCardApproved(screen(), 500, QStringLiteral("Refund approved"), QStringLiteral("Visa ending 4242"),
                     [&] { ++secondClosed; });
    ui->settle();
    // Counts hidden windows too, so the replaced one must really be gone and not just out of
    // sight.
    QCOMPARE(ui->findAll(QStringLiteral("card-approved")).size(), 1);
    QCOMPARE(title(), QStringLiteral("Refund approved"));
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    // A replaced window never reports that it closed; only the one that stayed its full time does.
    // Anything that must happen after the first cannot hang on its callback.
    QCOMPARE(firstClosed, 0);
    QCOMPARE(secondClosed, 1);
    // Nowhere to show it: told at once.
    int closed = 0;
    showCardApproved(nullptr, 100, QStringLiteral("Payment approved"), std::nullopt, [&] { ++closed; });
    // The callback has run before showCardApproved returns, with no settling and no clock step, so
    // a caller waiting on it is not left hanging.
    QCOMPARE(closed, 1);
  }
};

// Provides main, which creates the application and runs the private slots. The generated moc
// source is included after it because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestCardWindowsUi)
#include "tst_card_windows_ui.moc"
