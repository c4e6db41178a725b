// Card refunds through the backend: approved, refused, not known and tried
// again under the same reference, and a leg already given back never sent again.
#include <QtTest>

#include "features/payment/data/card_payments_api.h"
#include "features/payment/domain/card_refunds.h"
#include "keelson/api/api_client.h"
#include "support/fake_card_service.h"
#include "support/task_wait.h"

using Json = nlohmann::ordered_json;

namespace {
// Completes without suspending, so the authorization is ready as soon as RestCardPaymentsApi asks
// for it.
QCoro::Task<std::optional<QString>> tillAuthorization() { co_return QStringLiteral("Till t1:secret"); }
}  // namespace

// Each test scripts the refunds route on the fake backend, then sends refunds through a real
// ApiClient and RestCardPaymentsApi. Qt Test calls init() before each test and each data row, so
// no test sees legs refunded by another.
class TestCardRefunds : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;
  std::unique_ptr<FakeBackend> backend;
  std::unique_ptr<ApiClient> client;
  std::unique_ptr<CardRefunds> refunds;

  // Amount, reason and payment are fixed and the reference alone varies, so two calls with the
  // default are the same leg sent twice. A refusal comes out as a CardRefundRefused exception.
  CardRefundResult refund(const QString& reference = QStringLiteral("L1")) {
    return awaitTask(refunds->refund(1250, QStringLiteral("Faulty"), reference, QStringLiteral("P1")));
  }

 private slots:
  void init() {
    clock = std::make_unique<FakeClock>();
    backend = std::make_unique<FakeBackend>();
    client = std::make_unique<ApiClient>(backend->baseUrl());
    refunds = std::make_unique<CardRefunds>(std::make_shared<RestCardPaymentsApi>(*client, tillAuthorization));
  }
  // Taken down in the reverse of init(), as each object is built from the one before it.
  void cleanup() {
    refunds.reset();
    client.reset();
    backend.reset();
    clock.reset();
  }

  // An empty "refused" means no exception is expected; "approved" then tells approved from
  // unknown. A 503 and a pending status both end as unknown, while a 409 is a firm refusal.
  void answers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Json>("body");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<bool>("approved");
    QTest::newRow("approved") << 200
                              << envelopeOk({{"status", "approved"}, {"cardType", "VISA"}, {"cardLast4", "4242"}})
                              << QString() << true;
    QTest::newRow("failed with words") << 200 << envelopeOk({{"status", "failed"}, {"message", "Card closed"}})
                                       << "Card closed" << false;
    QTest::newRow("failed, no words") << 200 << envelopeOk({{"status", "failed"}}) << CardRefundRefused::kCantRefund
                                      << false;
    QTest::newRow("conflict") << 409 << envelopeError("conflict", "Already refunded") << "Already refunded" << false;
    QTest::newRow("server down") << 503 << envelopeError("unavailable", "Down") << QString() << false;
    QTest::newRow("no final answer") << 200 << envelopeOk({{"status", "pending"}}) << QString() << false;
  }
  void answers() {
    QFETCH(int, status);
    QFETCH(Json, body);
    QFETCH(QString, refused);
    QFETCH(bool, approved);
    backend->on("POST", QStringLiteral("/card-payments/refunds")).reply(status, body);
    // Both ways out are checked: a return fails when refusal words were expected, and an exception
    // fails when "refused" is empty.
    try {
      const CardRefundResult result = refund();
      QVERIFY(refused.isEmpty());
      QCOMPARE(result.outcome, approved ? CardRefundOutcome::approved : CardRefundOutcome::unknown);
      if (approved) QCOMPARE(refundCardWords(result.cardType, result.last4), QStringLiteral("VISA ending 4242"));
    } catch (const CardRefundRefused& error) {
      QCOMPARE(error.message(), refused);
    }
  }

  void notKnownThenTriedAgainWithTheSameReference() {
    int calls = 0;
    // The handler holds a reference to the local count, so it must not run after this test
    // returns.
    backend->on("POST", QStringLiteral("/card-payments/refunds")).handle([&calls](const FakeRequest&) {
      return ++calls == 1 ? jsonReply(503, envelopeError("unavailable", "Down"))
                          : jsonReply(200, envelopeOk({{"status", "approved"}}));
    });
    QCOMPARE(refund().outcome, CardRefundOutcome::unknown);
    QCOMPARE(refund().outcome, CardRefundOutcome::approved);
    const auto sent = backend->requestsTo(QStringLiteral("/card-payments/refunds"));
    QCOMPARE(sent.size(), 2);
    // The shared reference is what ties the second request to the refund whose fate was open.
    QCOMPARE(sent[0].json()["reference"], sent[1].json()["reference"]);
  }

  void legGivenBackIsNeverSentAgain() {
    backend->on("POST", QStringLiteral("/card-payments/refunds")).reply(200, envelopeOk({{"status", "approved"}}));
    QCOMPARE(refund().outcome, CardRefundOutcome::approved);
    // Refused before anything is sent: the request count below stays at 1.
    QVERIFY_THROWS_EXCEPTION(CardRefundRefused, refund());
    QCOMPARE(backend->requestsTo(QStringLiteral("/card-payments/refunds")).size(), 1);
    // Another reference on the same payment P1 still goes through, so the block is per leg, not
    // per payment.
    QCOMPARE(refund(QStringLiteral("L2")).outcome, CardRefundOutcome::approved);
  }

  void cardWords() {
    // Spaces around the digits are trimmed. With blank digits, as in the next check, even a known
    // card type is left out.
    QCOMPARE(refundCardWords(std::nullopt, QStringLiteral(" 4242 ")), QStringLiteral("the card ending 4242"));
    QCOMPARE(refundCardWords(QStringLiteral("VISA"), QStringLiteral("  ")), QStringLiteral("the card that paid"));
  }
};

QTEST_GUILESS_MAIN(TestCardRefunds)
#include "tst_card_refunds.moc"
