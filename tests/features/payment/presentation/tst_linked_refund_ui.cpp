// The card refund window that gives a leg back through the backend, drawn
// offscreen against the fake card refunds service: what staff are asked, each
// answer the service can give and what the window then says, trying again
// under the same reference, the approved window and its toast, and the device
// log. Each step saves a picture for review.
#include <QTest>

#include "features/payment/presentation/card_approved.h"
#include "features/payment/presentation/card_window_desk.h"
#include "features/payment/presentation/linked_refund.h"
#include "keelson/widgets/toasts.h"
#include "support/task_wait.h"

using Json = nlohmann::ordered_json;

// Lets a whole canned reply travel through the QTest data tables. It has to stand at global scope
// and before the first addColumn<FakeReply> or QFETCH of that type.
Q_DECLARE_METATYPE(FakeReply)

namespace {

const QString kRefunds = QStringLiteral("/card-payments/refunds");
// Expected for each answer that leaves the outcome open. Staff are told to hold the money and
// retry, because the refund may already have gone through.
const QString kNotKnown =
    QStringLiteral("Don’t give any money back yet. Press Try again. The customer won’t be refunded twice.");

// The payment is 3000 pence but the leg gives back only 1250, so a window that used the wrong
// amount would show in the £12.50 text, the log lines and the request. The provider's reference P1
// later appears as refundOf, and leg-ref-1 as the refund's own reference. Card type and last
// digits are optional because the wording depends on which of them are known.
CardLeg legOf(std::optional<QString> cardType, std::optional<QString> last4) {
  PaymentRecord paid;
  paid.id = QStringLiteral("pay-1");
  paid.method = PaymentMethod::card;
  paid.amountPence = 3000;
  paid.card = CardDetails{.provider = QStringLiteral("dojo"),
                          .providerRef = QStringLiteral("P1"),
                          .cardType = std::move(cardType),
                          .last4 = std::move(last4)};
  return CardLeg{.payment = paid, .pence = 1250, .reference = QStringLiteral("leg-ref-1"), .way = CardWay::linked};
}

CardLeg visaLeg() { return legOf(QStringLiteral("VISA"), QStringLiteral("4242")); }

// How a window ended: approved with a result, closed with nothing, or refused.
struct Ended {
  // At most one of the two fields is set. Both empty means staff closed the window with no refund
  // confirmed and no refusal.
  std::optional<CardRefundResult> result;
  std::optional<QString> refused;
};

}  // namespace

// QObject must stay the first base, as moc requires. CardWindowDesk is inherited privately because
// no access word is given.
class TestLinkedRefundUi : public QObject, CardWindowDesk {
  Q_OBJECT

  std::unique_ptr<FakeCardRefundService> service;
  // Shared with the window through services(). A null pointer stands for a till with no card
  // refund service.
  std::shared_ptr<CardRefunds> refunds;

  // Built afresh on each call, so it picks up whatever refunds holds at that moment. A test that
  // wants no service must therefore reset refunds before it opens the window.
  LinkedRefundServices services() {
    return LinkedRefundServices{.refunds = refunds, .sound = till->seams, .log = till->log};
  }
  // Hands back the running task without waiting for it, so the test can press buttons while the
  // window is up. The caller has to keep the task and finish it with awaitTask or ending().
  QCoro::Task<std::optional<CardRefundResult>> open(CardLeg leg = visaLeg()) {
    return showCardRefundDialog(screen(), std::move(leg), QStringLiteral("Faulty"), services());
  }
  // Waits for the button before clicking, and serves for both the first send and Try again, since
  // both use the same object name. A failed QVERIFY returns from this helper only, so the calling
  // test carries on to its own next check.
  void send() {
    QVERIFY(till->pumpUntil([&] { return shown(find("linked-refund-send")); }));
    ui->click(QStringLiteral("linked-refund-send"));
  }
  // Waits for the window to end, closing it as staff would when it stays.
  Ended ending(QCoro::Task<std::optional<CardRefundResult>>& refunding) {
    // A task that is already finished has no window left to close, so the click is made only while
    // it is still waiting. Without it, awaiting a window that stays open would have nothing to end
    // it.
    if (!refunding.isReady()) ui->click(QStringLiteral("dialog-close"));
    Ended ended;
    // A refusal comes out of the task as an exception, not as an empty result. Only
    // CardRefundRefused is caught, so a different exception escapes to the test.
    try {
      ended.result = awaitTask(std::move(refunding));
    } catch (const CardRefundRefused& refused) {
      ended.refused = refused.message();
    }
    return ended;
  }
  // Keeps the log's order and drops entries from other operations, so tests can compare the full
  // sequence of refund steps exactly.
  QStringList logged() const {
    QStringList ops;
    for (const DeviceLogEntry& entry : till->log->entries()) {
      if (entry.op.startsWith(QStringLiteral("card refund"))) ops << entry.op;
    }
    return ops;
  }

 private slots:
  // QTest runs this before every test and every data row, so answers and logs never carry over.
  // setUp() comes first because the fake service and the refunds client are both built from parts
  // of till.
  void init() {
    setUp();
    service = std::make_unique<FakeCardRefundService>(till->backend);
    refunds = std::make_shared<CardRefunds>(till->api);
  }
  // Undoes init() in reverse: the client and the fake service go before tearDown(), as both were
  // built on till. Resetting refunds again is harmless when a test has already done so.
  void cleanup() {
    refunds.reset();
    service.reset();
    tearDown();
  }

  // The digits decide the wording. With them the card is named, by type if known; a type alone
  // gives only "the card that paid", and the note drops the advice to check the card. The middle
  // row has spaces around 4242 to show that they are trimmed.
  void askNamesTheCardTheMoneyGoesBackTo_data() {
    QTest::addColumn<std::optional<QString>>("type");
    QTest::addColumn<std::optional<QString>>("last4");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    // QTest needs each value to match its column's type exactly, so optional columns are given a
    // real std::optional<QString>. Plain literals are accepted for the QString columns.
    const auto some = [](const char* text) { return std::optional<QString>(QString::fromLatin1(text)); };
    QTest::newRow("type and digits") << some("VISA") << some("4242") << "Goes back to VISA ending 4242."
                                     << "The card machine isn’t used. Check the customer’s card ends 4242.";
    QTest::newRow("digits without a type")
        << std::optional<QString>() << some(" 4242 ") << "Goes back to the card ending 4242."
        << "The card machine isn’t used. Check the customer’s card ends 4242.";
    QTest::newRow("no digits") << some("VISA") << std::optional<QString>() << "Goes back to the card that paid."
                               << "The card machine isn’t used.";
  }
  void askNamesTheCardTheMoneyGoesBackTo() {
    QFETCH(std::optional<QString>, type);
    QFETCH(std::optional<QString>, last4);
    QFETCH(QString, text);
    QFETCH(QString, note);
    auto refunding = open(legOf(type, last4));
    QVERIFY(till->pumpUntil([&] { return shown(find("linked-refund-dialog")); }));
    QCOMPARE(title(), QStringLiteral("Send refund?"));
    QCOMPARE(textOf(find("card-amount")), QStringLiteral("£12.50"));
    QCOMPARE(textOf(find("linked-refund-text")), text);
    QCOMPARE(textOf(find("linked-refund-note")), note);
    QCOMPARE(find("linked-refund-send")->property("label").toString(), QStringLiteral("Send refund"));
    QVERIFY(shown(find("dialog-close")));
    // One row is enough for the picture; saving in every row would reuse the same name.
    if (QTest::currentDataTag() == QLatin1String("type and digits"))
      ui->saveScreen(QStringLiteral("linked-refund-ask"));
    // Closing before sending sends nothing and gives nothing back.
    const Ended ended = ending(refunding);
    QVERIFY(!ended.result && !ended.refused);
    QVERIFY(till->backend.requestsTo(kRefunds).isEmpty());
    QVERIFY(logged().isEmpty());
  }

  // While the refund is going the window cannot be closed.
  void sendingCannotBeClosed() {
    // The reply is held back so that the sending state lasts long enough to be checked. This must
    // be set before send() makes the request.
    till->backend.on("POST", kRefunds).delay(Millis(5000));
    auto refunding = open();
    send();
    QVERIFY(till->pumpUntil([&] { return title() == QStringLiteral("Sending the refund"); }));
    QCOMPARE(textOf(find("linked-refund-text")), QStringLiteral("Going back to the card. One moment."));
    QVERIFY(shown(find("linked-refund-sending")));
    QVERIFY(!find("linked-refund-sending")->property("acts").toBool());
    QVERIFY(!shown(find("dialog-close")));
    QVERIFY(!shown(find("linked-refund-send")));
    ui->saveScreen(QStringLiteral("linked-refund-sending"));
    QVERIFY(till->pumpUntil([&] { return refunding.isReady(); }, 200));
    // No answer was queued here, so this relies on the fake service approving by default.
    QVERIFY(awaitTask(std::move(refunding)));
  }

  // Drives the window object directly, so the two calls follow each other with no event handling
  // between them. Clicking through the screen could let the button disappear before the second
  // press.
  void aSecondPressWhileSendingSendsNothing() {
    LinkedRefundWindow window(visaLeg(), QStringLiteral("Faulty"), services());
    window.send();
    window.send();
    QVERIFY(till->pumpUntil([&] { return window.isClosed(); }, 200));
    QVERIFY(window.result());
    QCOMPARE(till->backend.requestsTo(kRefunds).size(), 1);
  }

  // A definite no gives "Refund not sent"; an answer that leaves doubt gives "Can’t confirm the
  // refund". An empty picture name means that row saves none.
  void answers_data() {
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("lastLog");
    QTest::addColumn<QString>("picture");
    const QString refusedTitle = QStringLiteral("Refund not sent");
    const QString cantConfirm = QStringLiteral("Can’t confirm the refund");
    QTest::newRow("failed with the provider's words")
        << FakeCardRefundService::failed("The card account is closed.") << refusedTitle
        << "The card account is closed. Nothing was given back."
        << "card refund 1250 refused"
        << "linked-refund-refused";
    // With no words from the provider a standard sentence is used, and the advice to contact
    // support follows "Nothing was given back."
    QTest::newRow("failed without words") << FakeCardRefundService::failed() << refusedTitle
                                          << "This payment can’t be refunded here. Nothing was given back. Contact "
                                             "support."
                                          << "card refund 1250 refused" << QString();
    // A 409 is a firm answer from the backend, so it counts as a refusal, unlike the 503 below,
    // after which the refund's fate is unknown.
    QTest::newRow("refused by the backend (409)")
        << FakeCardRefundService::error(409, "conflict", "This payment was refunded already.") << refusedTitle
        << "This payment was refunded already. Nothing was given back."
        << "card refund 1250 refused" << QString();
    QTest::newRow("server error (503)") << FakeCardRefundService::error(503, "unavailable", "Down for a moment")
                                        << cantConfirm << kNotKnown << "card refund 1250 not known"
                                        << "linked-refund-not-known";
    QTest::newRow("connection lost") << FakeCardRefundService::connectionLost() << cantConfirm << kNotKnown
                                     << "card refund 1250 not known" << QString();
    QTest::newRow("no answer in time") << FakeCardRefundService::noAnswer() << cantConfirm << kNotKnown
                                       << "card refund 1250 not known" << QString();
    // The HTTP call succeeds, but "pending" is neither approved nor failed, so it must be treated
    // like a lost answer.
    QTest::newRow("no final status") << jsonReply(200, envelopeOk({{"status", "pending"}})) << cantConfirm << kNotKnown
                                     << "card refund 1250 not known" << QString();
  }
  // Nothing approved: the window stays with its words until staff close it,
  // and a refusal reaches the refund that asked.
  void answers() {
    QFETCH(FakeReply, answer);
    // This local hides the title() helper, which is why the comparison below goes through
    // this->title().
    QFETCH(QString, title);
    QFETCH(QString, error);
    QFETCH(QString, lastLog);
    QFETCH(QString, picture);
    service->answers = {answer};
    auto refunding = open();
    send();
    QVERIFY(till->pumpUntil([&] { return shown(find("linked-refund-error")); }, 200));
    QCOMPARE(this->title(), title);
    QCOMPARE(textOf(find("linked-refund-error")), error);
    // The expected title also decides the rest of the row: icon, retry button and how the task
    // ends. Rewording it in the table without changing it here would make refused rows be checked
    // as unknown ones.
    const bool refused = title == QStringLiteral("Refund not sent");
    QCOMPARE(find("card-amount-icon")->property("name").toString(),
             refused ? QStringLiteral("credit_card_off") : QStringLiteral("help"));
    // Retrying is offered only when the outcome is unknown. A refusal leaves staff with the close
    // button alone.
    QCOMPARE(shown(find("linked-refund-send")), !refused);
    if (!refused) QCOMPARE(find("linked-refund-send")->property("label").toString(), QStringLiteral("Try again"));
    QVERIFY(shown(find("dialog-close")));
    if (!picture.isEmpty()) ui->saveScreen(picture);
    const Ended ended = ending(refunding);
    QVERIFY(!ended.result);
    QCOMPARE(ended.refused.has_value(), refused);
    if (refused) QCOMPARE(*ended.refused, error);
    QCOMPARE(logged(), (QStringList{QStringLiteral("card refund 1250 sent"), lastLog}));
    // Looks at the last entry of the whole log, not the filtered list, so the refund's outcome
    // must be the latest thing logged.
    QCOMPARE(till->log->entries().back().detail, std::optional<QString>(QStringLiteral("reference leg-ref-1, dojo")));
    QVERIFY(!till->log->entries().back().ok);
  }

  // The card named in the answer wins over the one on the leg: the first row says Mastercard 1111
  // although VISA 4242 paid. When the answer names none, the leg's card fills in.
  void approved_data() {
    QTest::addColumn<FakeReply>("answer");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("toast");
    QTest::newRow("with the card's details")
        << FakeCardRefundService::approved("Mastercard", "1111") << "Sent back to Mastercard ending 1111."
        << "£12.50 sent back to Mastercard ending 1111. It can take a few days to "
           "reach the customer.";
    QTest::newRow("without them: the card that paid")
        << FakeCardRefundService::approved() << "Sent back to VISA ending 4242."
        << "£12.50 sent back to VISA ending 4242. It can take a few days to reach the customer.";
  }
  void approved() {
    QFETCH(FakeReply, answer);
    QFETCH(QString, words);
    QFETCH(QString, toast);
    service->answers = {answer};
    auto refunding = open();
    send();
    QVERIFY(till->pumpUntil([&] { return refunding.isReady(); }, 200));
    const std::optional<CardRefundResult> result = awaitTask(std::move(refunding));
    QVERIFY(result);
    QCOMPARE(result->outcome, CardRefundOutcome::approved);
    // Rebuilds the words from the returned result, proving that the fallback card is in the result
    // itself and not just on the screen.
    QCOMPARE(QStringLiteral("Sent back to ") + refundCardWords(result->cardType, result->last4) + QLatin1Char('.'),
             words);

    const Json sent = till->backend.requestsTo(kRefunds).first().json();
    // The JSON type keeps insertion order and the comparison is on dumped text, so the order of
    // these keys matters as well as their values.
    const Json expected{{"reference", "leg-ref-1"}, {"refundOf", "P1"}, {"amountPence", 1250}, {"reason", "Faulty"}};
    QCOMPARE(QString::fromStdString(sent.dump()), QString::fromStdString(expected.dump()));
    QCOMPARE(logged(),
             (QStringList{QStringLiteral("card refund 1250 sent"), QStringLiteral("card refund 1250 approved")}));

    // The task is already finished at this point: the caller has its result while the approved
    // window is still to be shown.
    ui->settle();
    QVERIFY(cardApprovedShowing());
    QVERIFY(!shown(find("linked-refund-dialog")));
    QCOMPARE(title(), QStringLiteral("Refund approved"));
    QCOMPARE(textOf(find("card-approved-words")), words);
    if (QTest::currentDataTag() == QLatin1String("without them: the card that paid"))
      ui->saveScreen(QStringLiteral("linked-refund-approved"));
    // Moves the test clock by the full showing time, then lets the screen react. The toast is
    // checked only after the approved window has gone.
    clock->advance(kCardApprovedShowsFor);
    ui->settle();
    QVERIFY(!cardApprovedShowing());
    QVERIFY(currentToast());
    QCOMPARE(currentToast()->property("message").toString(), toast);
    QCOMPARE(currentToast()->property("kind").toString(), QStringLiteral("warning"));
    if (QTest::currentDataTag() == QLatin1String("with the card's details"))
      ui->saveScreen(QStringLiteral("linked-refund-toast"));
  }

  // The backend never answered: trying again sends the very same refund, so
  // the backend can tell the repeat from a new one.
  void notKnownThenTriedAgainUnderTheSameReference() {
    // Answers are used up in order, one per request: the first attempt gets silence, the second an
    // approval.
    service->answers = {FakeCardRefundService::noAnswer(), FakeCardRefundService::approved()};
    auto refunding = open();
    send();
    QVERIFY(till->pumpUntil([&] { return shown(find("linked-refund-error")); }, 200));
    QCOMPARE(title(), QStringLiteral("Can’t confirm the refund"));
    send();
    QVERIFY(till->pumpUntil([&] { return refunding.isReady(); }, 200));
    QVERIFY(awaitTask(std::move(refunding)));
    const QList<FakeRequest> sent = till->backend.requestsTo(kRefunds);
    QCOMPARE(sent.size(), 2);
    // Compares the entire body, so a new reference, amount or reason on the second attempt would
    // fail here.
    QCOMPARE(sent.at(1).body, sent.at(0).body);
    QCOMPARE(logged(),
             (QStringList{QStringLiteral("card refund 1250 sent"), QStringLiteral("card refund 1250 not known"),
                          QStringLiteral("card refund 1250 sent"), QStringLiteral("card refund 1250 approved")}));
  }

  // The demo has no card refund service: nothing is sent and nothing given back.
  void withoutAServiceTheRefundIsRefused() {
    // Has to come before open(), which copies the pointer into the window's services.
    refunds.reset();
    auto refunding = open();
    send();
    QVERIFY(till->pumpUntil([&] { return shown(find("linked-refund-error")); }));
    QCOMPARE(title(), QStringLiteral("Refund not sent"));
    QCOMPARE(textOf(find("linked-refund-error")),
             QStringLiteral("This payment can’t be refunded here. Nothing was given back. Contact support."));
    const Ended ended = ending(refunding);
    // The caller receives the same standard sentence that the window showed, taken from the shared
    // constant.
    QCOMPARE(ended.refused, std::optional<QString>(CardRefundRefused::kCantRefund));
    QVERIFY(till->backend.requestsTo(kRefunds).isEmpty());
  }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after the class
// for the test to link.
QTEST_MAIN(TestLinkedRefundUi)
#include "tst_linked_refund_ui.moc"
