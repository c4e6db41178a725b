// The linked card machine against a scripted card payments service: every
// answer the machine can give, lost answers, a start whose fate is open, and
// cancelling early, in time and too late.
#include <QtTest>

#include <map>
#include <memory>
#include <optional>

#include "core/hardware/hardware_exception.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/data/linked_card_terminal.h"
#include "keelson/api/api_client.h"
#include "support/fake_card_service.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

QCoro::Task<std::optional<QString>> tillAuthorization() { co_return QStringLiteral("Till t1:secret"); }

// What one charge reported, in order, with the same stage twice in a row kept once.
struct Seen {
  QList<CardStage> stages;
  QStringList notices;
};

// The callbacks hold a reference to seen, so it must outlive the charge. Only neighbouring repeats
// are dropped: several checks in a row that report waiting leave one entry, but waiting,
// unreachable, waiting would leave three.
CardChargeOptions watching(Seen& seen) {
  CardChargeOptions options;
  options.onProgress = [&seen](CardStage stage) {
    if (seen.stages.isEmpty() || seen.stages.last() != stage) seen.stages << stage;
  };
  options.onNotice = [&seen](QString notice) { seen.notices << notice; };
  return options;
}

}  // namespace

// Each test sets the replies of a FakeCardService, then runs a real LinkedCardTerminal against
// them: startReply or startRoute() for the start, checks for the questions that follow, and
// checksAfterCancel, cancelReply or signatureReply for the later steps. Tasks run through
// driveClock on the fake clock, and service->checked tells how often the terminal asked.
class TestLinkedCardTerminal : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<FakeBackend> backend;
  std::unique_ptr<ApiClient> client;
  std::shared_ptr<RestCardPaymentsApi> api;
  std::unique_ptr<LinkedCardTerminal> terminal;
  std::unique_ptr<FakeCardService> service;

  // The reference is fixed to R1 because init() builds the fake service for that one. The options
  // are moved into the task; a test that must look at what happened keeps its own Seen.
  CardResult charge(qint64 pence, CardChargeOptions options = {}) {
    return driveClock(*clock, terminal->charge(pence, QStringLiteral("R1"), std::move(options)));
  }

 private slots:
  void init() {
    clock = std::make_unique<FakeClock>();
    backend = std::make_unique<FakeBackend>();
    client = std::make_unique<ApiClient>(backend->baseUrl());
    // Shared between the terminal and this fixture, so a test can also call the api directly.
    api = std::make_shared<RestCardPaymentsApi>(*client, tillAuthorization);
    // This name does not decide the provider in a result: answers that name none are still
    // expected to give "dojo".
    terminal = std::make_unique<LinkedCardTerminal>(api, QStringLiteral("Teya card machine"));
    service = std::make_unique<FakeCardService>(*backend, QStringLiteral("R1"));
  }
  // The reverse of init(): the service and the terminal go before the api, client and backend they
  // were built from.
  void cleanup() {
    service.reset();
    terminal.reset();
    api.reset();
    client.reset();
    backend.reset();
    clock.reset();
  }

  // Each call is built in its own statement before it is awaited: a body
  // made inside the awaiting expression was freed twice.
  void startAndCheckReachTheService() {
    // No reply is scripted here, so both pending answers are what the fake service gives when a
    // test sets nothing.
    const Json answer = driveClock(*clock, api->check(QStringLiteral("R1")));
    QCOMPARE(answer["status"], "pending");
    const Json started = driveClock(*clock, api->start(CardStartRequest{.reference = QStringLiteral("R1")}));
    QCOMPARE(started["status"], "pending");
  }

  // Each row is the final answer of the machine. An empty message stands for none, and "dojo" is
  // the provider expected whenever the answer names no other.
  void machineAnswers_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<CardOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("provider");
    QTest::newRow("approved") << Json{{"status", "approved"}, {"provider", "teya"},  {"providerRef", "P1"},
                                      {"cardType", "VISA"},   {"cardLast4", "4242"}, {"authCode", "A1"}}
                              << CardOutcome::approved << QString() << "teya";
    QTest::newRow("approved, no provider named")
        << Json{{"status", "approved"}} << CardOutcome::approved << QString() << "dojo";
    QTest::newRow("declined with the bank's words") << Json{{"status", "declined"}, {"message", "Insufficient funds"}}
                                                    << CardOutcome::declined << "Insufficient funds"
                                                    << "dojo";
    // A decline without words gets the till's own sentence, so staff are told what to do next.
    QTest::newRow("declined, no words") << Json{{"status", "declined"}} << CardOutcome::declined
                                        << "The card was declined. Ask for another way to pay."
                                        << "dojo";
    QTest::newRow("cancelled on the machine")
        << Json{{"status", "cancelled"}} << CardOutcome::cancelled << "The card payment was cancelled."
        << "dojo";
    QTest::newRow("unknown, can try again")
        << Json{{"status", "unknown"}, {"canTryAgain", true}} << CardOutcome::unknown << QString() << "dojo";
    // The text "yes" is not taken as true: only a row with a real JSON true gives unknown, which
    // can be asked again. Here the result is unconfirmed instead.
    QTest::newRow("unknown, no way to ask again")
        << Json{{"status", "unknown"}, {"canTryAgain", "yes"}} << CardOutcome::unconfirmed << QString() << "dojo";
  }
  void machineAnswers() {
    QFETCH(Json, answer);
    QFETCH(CardOutcome, outcome);
    QFETCH(QString, message);
    QFETCH(QString, provider);
    // Prompts first, one with no status at all, then the machine's answer.
    service->checks = {jsonReply(200, envelopeOk({{"status", "pending"}, {"notice", "EnterPin"}})),
                       jsonReply(200, envelopeOk({{"notice", "NotACode"}})), jsonReply(200, envelopeOk(answer))};
    // Three checks are scripted: EnterPin gives one notice, NotACode gives none, and the last one
    // settles the outcome.
    Seen seen;
    const CardResult result = charge(1250, watching(seen));
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.reference, QStringLiteral("R1"));
    // A missing message and an empty one look the same in this comparison.
    QCOMPARE(result.message.value_or(QString()), message);
    QCOMPARE(result.provider, std::optional<QString>(provider));
    // One entry, although two codes were sent: a code without known words is dropped and never
    // shown raw.
    QCOMPARE(seen.notices, QStringList{QStringLiteral("The customer is typing their PIN.")});
    QCOMPARE(seen.stages, QList<CardStage>{CardStage::waiting});
    // The second answer has no status and still counts as pending, or following would have stopped
    // at 2. After the final answer nothing more is asked.
    QCOMPARE(service->checked, 3);
    // Only this row sends a provider reference and card digits.
    if (outcome == CardOutcome::approved && provider == QLatin1String("teya")) {
      QCOMPARE(result.providerRef, std::optional<QString>(QStringLiteral("P1")));
      QCOMPARE(result.cardLast4, std::optional<QString>(QStringLiteral("4242")));
    }
  }

  // Whatever the service sends, the till keeps the card's last four digits
  // alone, references and codes only whole and of a sane size, and texts cut
  // short; a full card number reaches neither the result nor its log.
  void hostileAnswerFieldsAreKeptToTheirSize_data() {
    // Each row puts one value in one field. The rules differ by field: digits are reduced to the
    // last four, references and codes are kept whole or dropped, and texts are cut or have the
    // card number replaced.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("sent");
    // "-" for none.
    QTest::addColumn<QString>("kept");
    const QString none = QStringLiteral("-");
    // Hands the value back unchanged; it marks the rows where something is kept, as against none.
    const auto text = [](const QString& value) { return value; };
    const QString card = QStringLiteral("4111111111111111");
    QTest::newRow("last4 is a whole card number") << "approved"
                                                  << "cardLast4" << card << text("1111");
    // The digits come from the end, however long the text is.
    QTest::newRow("last4 of 5,000 digits") << "approved"
                                           << "cardLast4" << QString(5000, u'7') << text("7777");
    // Stars and spaces are not digits, so only 4242 is left to count.
    QTest::newRow("last4 masked") << "approved"
                                  << "cardLast4"
                                  << "**** **** **** 4242" << text("4242");
    // Fewer than four digits give nothing, rather than a short "42" that could pass for a card's
    // ending.
    QTest::newRow("last4 of two digits") << "approved"
                                         << "cardLast4"
                                         << "42" << none;
    QTest::newRow("last4 with no digits") << "approved"
                                          << "cardLast4"
                                          << "VISA" << none;
    // Dropped, not cut: the first part of a reference would no longer name the payment.
    QTest::newRow("a reference of 200,000 characters") << "approved"
                                                       << "providerRef" << QString(200'000, u'r') << none;
    QTest::newRow("a reference that is a card number") << "approved"
                                                       << "providerRef" << card << none;
    // Its digit groups read as a card number in groups to the logs' redaction.
    QTest::newRow("a reference shaped as a UUID")
        << "approved"
        << "providerRef"
        << "P-01957ac6-c5d0-7294-9874-07961ffd7900" << text("P-01957ac6-c5d0-7294-9874-07961ffd7900");
    // 200 characters are still accepted, so the limit must not fall below that.
    QTest::newRow("a reference at its most") << "approved"
                                             << "providerRef" << QString(200, u'r') << text(QString(200, u'r'));
    // A code is treated like a reference and dropped when too long, whereas the card type in the
    // next row is only cut, to 40 characters.
    QTest::newRow("an auth code of 100 characters") << "approved"
                                                    << "authCode" << QString(100, u'a') << none;
    QTest::newRow("a card type of 500 characters") << "approved"
                                                   << "cardType" << QString(500, u'V') << text(QString(40, u'V'));
    // Only the number is replaced; the words around it stay readable.
    QTest::newRow("a card type holding a card number") << "approved"
                                                       << "cardType"
                                                       << "VISA " + card << text("VISA [card number removed]");
    QTest::newRow("the bank's words holding a card number")
        << "declined"
        << "message"
        << "Card " + card + " declined" << text("Card [card number removed] declined");
    // 100,000 characters come down to the first 500.
    QTest::newRow("the bank's words at length") << "declined"
                                                << "message" << QString(100'000, u'w') << text(QString(500, u'w'));
  }
  void hostileAnswerFieldsAreKeptToTheirSize() {
    QFETCH(QString, status);
    QFETCH(QString, field);
    QFETCH(QString, sent);
    QFETCH(QString, kept);
    // Starts from sound values, then the next line overwrites or adds the field under test. The
    // order matters: set the other way round, P1 and 4242 would replace the hostile value.
    Json answer{{"status", status.toStdString()}, {"providerRef", "P1"}, {"cardLast4", "4242"}};
    answer[field.toStdString()] = sent.toStdString();
    service->checks = {jsonReply(200, envelopeOk(answer))};
    const CardResult result = charge(1250);
    // Lets the row pick a result member by its field name. at() throws for a name not listed here,
    // so a new field in the data needs an entry too.
    const std::map<QString, std::optional<QString>> fields{{QStringLiteral("cardLast4"), result.cardLast4},
                                                           {QStringLiteral("providerRef"), result.providerRef},
                                                           {QStringLiteral("authCode"), result.authCode},
                                                           {QStringLiteral("cardType"), result.cardType},
                                                           {QStringLiteral("message"), result.message}};
    QCOMPARE(fields.at(field).value_or(QStringLiteral("-")), kept);
    // Checked on every row, whichever field the number was sent in.
    QVERIFY(!result.toLogText().contains(QStringLiteral("4111111111111111")));
  }

  // The amount charged includes the cashback, and the service gets the two apart: 2000 - 500 =
  // 1500 for the sale and 500 as cashback. The empty list of lines leaves no "lines" key in the
  // body.
  void startSendsAmountWithoutCashback() {
    service->checks = {jsonReply(200, envelopeOk(payment("approved")))};
    CardChargeOptions options;
    options.cashbackPence = 500;
    options.retryOf = QStringLiteral("R0");
    options.lines = QList<CardItemLine>{};
    charge(2000, options);
    const Json body = backend->requestsTo(QStringLiteral("/card-payments")).first().json();
    // The whole text is compared, so an extra key fails the test, and so does another key order,
    // which ordered_json keeps.
    QCOMPARE(
        QString::fromStdString(body.dump()),
        QStringLiteral(R"({"reference":"R1","amountPence":1500,"cashbackPence":500,"kind":"sale","retryOf":"R0"})"));
  }

  // The check answers "signature", the terminal asks the callback, posts its answer to the
  // signature route and takes the outcome from the reply.
  void signatureIsAnsweredByStaff() {
    service->checks = {jsonReply(200, envelopeOk(payment("signature")))};
    service->signatureReply = jsonReply(200, envelopeOk(payment("declined")));
    Seen seen;
    CardChargeOptions options = watching(seen);
    int asked = 0;
    // Answers no at once and counts the calls, so being asked twice for one signature would fail.
    options.confirmSignature = [&asked]() -> QCoro::Task<bool> {
      ++asked;
      co_return false;
    };
    const CardResult result = charge(800, options);
    QCOMPARE(asked, 1);
    QCOMPARE(result.outcome, CardOutcome::declined);
    QCOMPARE(QString::fromStdString(
                 backend->requestsTo(QStringLiteral("/card-payments/R1/signature")).first().json().dump()),
             QStringLiteral(R"({"accepted":false})"));
    QVERIFY(seen.stages.contains(CardStage::signature));

    // With nobody to ask, the signature is refused.
    init();
    // init() has built a new backend and service, so the first signature request found below
    // belongs to this charge and not to the one above.
    service->checks = {jsonReply(200, envelopeOk(payment("signature")))};
    // Approved although the till sends accepted as false: the outcome is what the service says,
    // not what the till answered. No signatureReply is set on this new service.
    QCOMPARE(charge(800).outcome, CardOutcome::approved);
    QCOMPARE(backend->requestsTo(QStringLiteral("/card-payments/R1/signature")).first().json()["accepted"], false);
  }

  // A failed payment is thrown as a HardwareException with the status as its code, unlike a
  // decline, which is an ordinary CardResult.
  void failedPaymentIsTheMachinesFault() {
    service->checks = {jsonReply(200, envelopeOk(payment("failed")))};
    try {
      charge(500);
      QFAIL("a failed payment must fail");
    } catch (const HardwareException& error) {
      QCOMPARE(error.code(), QStringLiteral("failed"));
    }
  }

  // Once the payment has started, a failed check says nothing about its fate, so the terminal
  // keeps asking: two 503 answers, then approved on the third.
  void lostAnswersKeepFollowing() {
    service->checks = {jsonReply(503, envelopeError("unavailable", "Down")),
                       jsonReply(503, envelopeError("unavailable", "Down")),
                       jsonReply(200, envelopeOk(payment("approved")))};
    Seen seen;
    QCOMPARE(charge(500, watching(seen)).outcome, CardOutcome::approved);
    // Both lost answers show as one unreachable stage, because watching() drops neighbouring
    // repeats. The approval ends the charge without going back to waiting.
    QCOMPARE(seen.stages, (QList<CardStage>{CardStage::waiting, CardStage::unreachable}));
  }

  // A 422 is a firm no, so there is no payment to follow and no check is made. The error code is
  // "start-" and the service's own code, and the message is the service's words.
  void startRefusedIsNotFollowed() {
    service->startReply = jsonReply(422, envelopeError("validation_failed", "Amount too large"));
    try {
      charge(500);
      QFAIL("a refused start must fail");
    } catch (const HardwareException& error) {
      QCOMPARE(error.code(), QStringLiteral("start-validation_failed"));
      QCOMPARE(error.message(), QStringLiteral("Amount too large"));
    }
    QCOMPARE(service->checked, 0);
  }

  void startWithOpenFateIsAskedAbout() {
    // A server error may hide a payment that started: the backend is asked.
    service->startReply = jsonReply(503, envelopeError("unavailable", "Try later"));
    // The 404 settles that no payment exists. The charge then fails with the code of the start,
    // not with not_found.
    service->checks = {jsonReply(404, envelopeError("not_found", "No such payment"))};
    try {
      charge(500);
      QFAIL("a payment the backend never got must fail");
    } catch (const HardwareException& error) {
      QCOMPARE(error.code(), QStringLiteral("start-unavailable"));
    }
    // One question is enough once the backend says it has no such payment.
    QCOMPARE(service->checked, 1);
  }

  void timeOutThenLateApproval() {
    // The start's answer never comes; the payment went through all the same.
    service->startRoute().hang();
    // With no answer to the start, P9 can only have come from these checks.
    service->checks = {jsonReply(200, envelopeOk(payment("pending"))),
                       jsonReply(200, envelopeOk({{"status", "approved"}, {"providerRef", "P9"}}))};
    const CardResult result = charge(1500);
    QCOMPARE(result.outcome, CardOutcome::approved);
    QCOMPARE(result.providerRef, std::optional<QString>(QStringLiteral("P9")));
  }

  // An empty "afterCancel" leaves the replies of the fake service as they are. "startHangs" keeps
  // the start unanswered, so the cancel arrives before the till knows whether a payment began.
  void cancel_data() {
    QTest::addColumn<QList<FakeReply>>("afterCancel");
    QTest::addColumn<bool>("startHangs");
    QTest::addColumn<CardOutcome>("outcome");
    QTest::newRow("the machine confirms the cancel")
        << QList<FakeReply>{jsonReply(200, envelopeOk(payment("pending"))),
                            jsonReply(200, envelopeOk(payment("cancelled")))}
        << false << CardOutcome::cancelled;
    // A cancel that was asked for does not decide the outcome: if the card was approved meanwhile,
    // the result must say so, or the money taken would be lost from view.
    QTest::newRow("approved within the wait after cancelling")
        << QList<FakeReply>{jsonReply(200, envelopeOk(payment("approved")))} << false << CardOutcome::approved;
    // Still pending when the wait ends gives unconfirmed, not cancelled, as the customer may yet
    // have paid.
    QTest::newRow("no final answer within the wait")
        << QList<FakeReply>{jsonReply(200, envelopeOk(payment("pending")))} << false << CardOutcome::unconfirmed;
    QTest::newRow("cancelled while the start is unanswered") << QList<FakeReply>{} << true << CardOutcome::unconfirmed;
  }
  void cancel() {
    QFETCH(QList<FakeReply>, afterCancel);
    QFETCH(bool, startHangs);
    QFETCH(CardOutcome, outcome);
    if (startHangs) service->startRoute().hang();
    if (!afterCancel.isEmpty()) service->checksAfterCancel = afterCancel;
    // Kept in a named variable because the coroutine reads its captures from the lambda, which
    // must live until driveClock returns.
    auto run = [this]() -> QCoro::Task<CardResult> {
      // A QCoro task starts running when it is called, so the charge is already under way during
      // the sleep. It is awaited only after the cancel.
      auto charging = terminal->charge(900, QStringLiteral("R1"), {});
      co_await sleepFor(1500ms);
      co_await terminal->cancel(QStringLiteral("R1"), false);
      co_return co_await charging;
    };
    const CardResult result = driveClock(*clock, run());
    QCOMPARE(result.outcome, outcome);
    // An unconfirmed result still names the provider, so the payment can be looked up, but carries
    // no card digits.
    if (outcome == CardOutcome::unconfirmed) {
      QCOMPARE(result.provider, std::optional<QString>(QStringLiteral("dojo")));
      QVERIFY(!result.cardLast4);
    }
  }

  // The service refuses the cancel with a 409. cancel() must report this by throwing, while the
  // charge goes on to its real outcome.
  void cancelTooLateKeepsFollowing() {
    service->cancelReply = jsonReply(409, envelopeError("conflict", "Card already approved"));
    service->checks = {jsonReply(200, envelopeOk(payment("pending")))};
    bool tooLate = false;
    auto run = [&]() -> QCoro::Task<CardResult> {
      auto charging = terminal->charge(900, QStringLiteral("R1"), {});
      co_await sleepFor(1500ms);
      // Caught here so the exception does not end run() before the charge is awaited.
      try {
        co_await terminal->cancel(QStringLiteral("R1"), false);
      } catch (const CardTooLateToCancel& error) {
        tooLate = error.code() == QLatin1String("too-late");
      }
      // Well past the give-up wait: the payment is still followed.
      co_await sleepFor(12s);
      // Set only after the 12 seconds, so an approved result proves the terminal was still asking
      // by then.
      service->checks = {jsonReply(200, envelopeOk(payment("approved")))};
      co_return co_await charging;
    };
    const CardResult result = driveClock(*clock, run());
    QVERIFY(tooLate);
    QCOMPARE(result.outcome, CardOutcome::approved);
  }

  // An unknown reference gives an empty result after one check. It is no error here, unlike in a
  // charge, where the same 404 after an unanswered start throws.
  void recoverUnknownReference() {
    service->checks = {jsonReply(404, envelopeError("not_found", "No such payment"))};
    const auto found = driveClock(*clock, terminal->recover(QStringLiteral("R1"), {}));
    QVERIFY(!found);
    QCOMPARE(service->checked, 1);
  }

  // recover() sends no start: it follows R1 from pending to its final answer as a charge would.
  void recoverFollowsToTheEnd() {
    service->checks = {jsonReply(200, envelopeOk(payment("pending"))), jsonReply(200, envelopeOk(payment("approved")))};
    const auto found = driveClock(*clock, terminal->recover(QStringLiteral("R1"), {}));
    QVERIFY(found);
    QCOMPARE(found->outcome, CardOutcome::approved);
  }

  // The rows cover the link, the machine's status and the terminal id. The id is added to the
  // message only when the answer has one, as "Ready · T1" against "Busy with a payment".
  void status_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<DeviceState>("state");
    QTest::addColumn<QString>("message");
    QTest::newRow("ready") << Json{{"linked", true}, {"tid", "T1"}, {"status", "Available"}} << DeviceState::ready
                           << "Ready · T1";
    QTest::newRow("busy") << Json{{"linked", true}, {"status", "InUse"}} << DeviceState::busy << "Busy with a payment";
    QTest::newRow("offline") << Json{{"linked", true}, {"tid", "T1"}, {"status", "Offline"}} << DeviceState::offline
                             << "The card machine is off or not connected · T1. Check it’s on and online.";
    // Without "linked" the machine counts as not set up, even though its status says Available.
    QTest::newRow("not linked") << Json{{"status", "Available"}} << DeviceState::notSetUp
                                << "No card machine linked in the back office";
  }
  void status() {
    QFETCH(Json, answer);
    QFETCH(DeviceState, state);
    QFETCH(QString, message);
    backend->on("GET", QStringLiteral("/card-payments/terminal")).reply(200, envelopeOk(answer));
    const DeviceStatus status = driveClock(*clock, terminal->status());
    QCOMPARE(status.state, state);
    QCOMPARE(status.message, message);
    // True in each state, ready included, so it does not tell whether the machine can be used now.
    QVERIFY(status.blocksSend);
  }

  // Codes match by exact case: "PresentCard" has words and "presentcard" has none. Callers must be
  // ready for an empty result.
  void noticeWordsForUnknownCodes() {
    QCOMPARE(LinkedCardTerminal::noticeWords(QStringLiteral("PresentCard")),
             std::optional<QString>(QStringLiteral("Ask the customer to tap, insert or swipe their card.")));
    QVERIFY(!LinkedCardTerminal::noticeWords(QStringLiteral("presentcard")));
  }
};

// Runs the tests under a QCoreApplication, so there is an event loop but no display is needed.
QTEST_GUILESS_MAIN(TestLinkedCardTerminal)
#include "tst_linked_card_terminal.moc"
