// Saving a refund of a sale paid by card: each card leg is given back once,
// even when a later leg is cancelled and staff try again, and what is left to
// refund is read again before the first card is touched, so a refund made
// meanwhile on another till cannot be paid twice.
#include <QTest>

#include "features/payment/data/card_payments_api.h"
#include "refund_fixture.h"

namespace {

CardDetails dojo(const char* reference) {
  CardDetails card;
  card.provider = QStringLiteral("dojo");
  card.providerRef = QString::fromLatin1(reference);
  card.cardType = QStringLiteral("VISA");
  card.last4 = QStringLiteral("4242");
  return card;
}

// The card machine, which legs through the backend never reach: it answers as
// if closed, so a leg sent here leaves the refund unsaved.
struct NoCardMachine final : CardLegRefunder {
  QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg, QString) override { co_return std::nullopt; }
};

// Legs through the backend sent as the card refund window's "Send refund"
// would, with staff closing the window on an answer that is not known.
struct BackendWithoutWindow final : CardLegRefunder {
  std::shared_ptr<CardRefunds> refunds;
  explicit BackendWithoutWindow(std::shared_ptr<CardRefunds> r) : refunds(std::move(r)) {}
  QCoro::Task<std::optional<CardLegDone>> refundLeg(CardLeg leg, QString reason) override {
    QCoro::Task<CardRefundResult> giving =
        refunds->refund(leg.pence, std::move(reason), leg.reference, *leg.payment.card->providerRef);
    const CardRefundResult result = co_await giving;
    if (result.outcome != CardRefundOutcome::approved) co_return std::nullopt;
    co_return CardLegDone{result.cardType, result.last4};
  }
};

// The backend's card refunds: answers each request with the next status.
struct FakeCardRefundsApi final : CardRefundsApi {
  QList<const char*> statuses;
  QList<CardRefundRequest> requests;

  QCoro::Task<OrderedJson> refund(CardRefundRequest request) override {
    requests << request;
    OrderedJson answer = OrderedJson::object();
    answer["status"] = statuses.isEmpty() ? "pending" : statuses.takeFirst();
    answer["cardLast4"] = "4242";
    co_return answer;
  }
};

}  // namespace

class TestRefundCardLegs : public QObject {
  Q_OBJECT

 private slots:
  void aCancelledLegIsTriedAgainWithoutSendingTheFirstTwice() {
    SaleOpsTill till;
    const Product kettle = till.world.stock(item(QStringLiteral("kettle"), 3000));
    till.sale.notifier.add(kettle);
    const SaleRecord sold =
        awaitTask(
            till.sale.notifier.complete({Tender::byCard(1000, dojo("pay-1")), Tender::byCard(2000, dojo("pay-2"))}, {}))
            .record;
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill cards(till, manager);
    cards.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("1111")}, std::nullopt,
                         CardLegDone{QStringLiteral("VISA"), QStringLiteral("2222")}};

    RefundController refund(cards.services(), manager, std::nullopt);
    awaitTask(refund.pickSale(sold));
    refund.step(sold.lines.first().id, 1);
    refund.chooseReason(sold.lines.first().id, QStringLiteral("rr-faulty"));
    QVERIFY(refund.canConfirm());
    QCOMPARE(refund.plan()->cardLegs.size(), 2);

    // The second card is cancelled on the card machine: nothing is stored.
    awaitTask(refund.refund());
    QVERIFY(!refund.isClosed());
    QCOMPARE(cards.sent.size(), 2);
    QVERIFY(till.world.shop->returns.isEmpty());

    // Trying again sends only the second leg, under the same reference.
    awaitTask(refund.refund());
    QVERIFY(refund.isClosed());
    QCOMPARE(cards.sent.size(), 3);
    QCOMPARE(cards.sent.at(2).reference, cards.sent.at(1).reference);
    QCOMPARE(cards.sent.at(2).payment.card->providerRef, std::optional<QString>(QStringLiteral("pay-2")));
    QCOMPARE(till.world.shop->returns.size(), 1);
    const ReturnRecord saved = *refund.saved();
    QCOMPARE(saved.totalPence, 3000);
    QList<std::int64_t> legs;
    QList<QString> digits;
    for (const PaymentRecord& payment : saved.payments) {
      QCOMPARE(payment.method, PaymentMethod::card);
      legs << payment.amountPence;
      digits << payment.card->last4.value_or(QString());
    }
    QCOMPARE(legs, (QList<std::int64_t>{1000, 2000}));
    QCOMPARE(digits, (QList<QString>{QStringLiteral("1111"), QStringLiteral("2222")}));
  }

  void legsThroughTheBackendWaitForAnAnswerAndKeepTheirReference() {
    SaleOpsTill till;
    const Product kettle = till.world.stock(item(QStringLiteral("kettle"), 3000));
    till.sale.notifier.add(kettle);
    const SaleRecord sold =
        awaitTask(
            till.sale.notifier.complete({Tender::byCard(1000, dojo("pay-1")), Tender::byCard(2000, dojo("pay-2"))}, {}))
            .record;
    auto api = std::make_shared<FakeCardRefundsApi>();
    api->statuses = {"approved", "pending", "approved"};
    TillSettings settings;
    settings.refundDojoLinked = true;
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill fake(till, manager);
    fake.shopSettings = settings;
    CardLegsThrough linked(std::make_unique<BackendWithoutWindow>(std::make_shared<CardRefunds>(api)),
                           std::make_unique<NoCardMachine>());

    RefundController refund(fake.services(linked), manager, std::nullopt);
    awaitTask(refund.pickSale(sold));
    refund.step(sold.lines.first().id, 1);
    refund.chooseReason(sold.lines.first().id, QStringLiteral("rr-faulty"));

    // No answer yet for the second card: nothing is stored.
    awaitTask(refund.refund());
    QVERIFY(!refund.isClosed());
    QVERIFY(till.world.shop->returns.isEmpty());
    awaitTask(refund.refund());
    QVERIFY(refund.isClosed());
    QCOMPARE(api->requests.size(), 3);
    QCOMPARE(api->requests.at(0).refundOf, QStringLiteral("pay-1"));
    QCOMPARE(api->requests.at(1).refundOf, QStringLiteral("pay-2"));
    QCOMPARE(api->requests.at(2).reference, api->requests.at(1).reference);
    QCOMPARE(api->requests.at(2).reason, QStringLiteral("Faulty"));
    QCOMPARE(till.world.shop->returns.size(), 1);
    QCOMPARE(refund.saved()->payments.size(), 2);
  }

  void aRefundMadeMeanwhileElsewhereStopsTheCardsBeingTouched() {
    SaleOpsTill till;
    const Product kettle = till.world.stock(item(QStringLiteral("kettle"), 3000));
    till.sale.notifier.add(kettle);
    const SaleRecord sold = awaitTask(till.sale.notifier.complete({Tender::byCard(3000, dojo("pay-1"))}, {})).record;
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill cards(till, manager);
    cards.cardAnswers = {CardLegDone{}};

    RefundController refund(cards.services(), manager, std::nullopt);
    awaitTask(refund.pickSale(sold));
    refund.step(sold.lines.first().id, 1);
    refund.chooseReason(sold.lines.first().id, QStringLiteral("rr-faulty"));

    // Another till gives the kettle back for cash first.
    awaitTask(till.world.sales->recordReturn(kManager, {RefundLine::fromSale(sold, sold.lines.first(), 1000)},
                                             PaymentMethod::cash, sold, std::nullopt, QStringLiteral("Faulty"),
                                             QStringLiteral("shift-1"), kManager));

    awaitTask(refund.refund());
    QVERIFY(!refund.isClosed());
    QVERIFY(cards.sent.isEmpty());
    QVERIFY(!refund.error().isEmpty());
    QCOMPARE(till.world.shop->returns.size(), 1);
  }
};

QTEST_MAIN(TestRefundCardLegs)
#include "tst_refund_card_legs.moc"
