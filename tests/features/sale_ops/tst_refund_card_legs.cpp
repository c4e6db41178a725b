// Saving a refund of a sale paid by card: each card leg is given back once,
// even when a later leg is cancelled and staff try again, and what is left to
// refund is read again before the first card is touched, so a refund made
// meanwhile on another till cannot be paid twice.
#include <QTest>

#include <memory>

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

// A sale of one line per price, `first` paid on the first card and the rest on the second.
SaleRecord soldOnTwoCards(SaleOpsTill& till, const QList<std::int64_t>& prices, std::int64_t first) {
  std::int64_t total = 0;
  for (const std::int64_t price : prices) {
    const QString name = QStringLiteral("item-%1-%2").arg(till.world.shop->sales.size()).arg(total);
    till.sale.notifier.add(till.world.stock(item(name, price)));
    total += price;
  }
  const QList<Tender> tenders{Tender::byCard(first, dojo("pay-1")), Tender::byCard(total - first, dojo("pay-2"))};
  return awaitTask(till.sale.notifier.complete(tenders, {})).record;
}

// The refund window on the sale, with every line chosen to come back.
std::unique_ptr<RefundController> refundingAll(FakeRefundTill& cards, const SaleRecord& sold) {
  auto refund = std::make_unique<RefundController>(cards.services(), *cards.staff, std::nullopt);
  awaitTask(refund->pickSale(sold));
  for (const SaleLineRecord& line : sold.lines) {
    refund->step(line.id, 1);
    refund->chooseReason(line.id, QStringLiteral("rr-faulty"));
  }
  return refund;
}

QString rowAmount(const RefundController& refund, const char* key) {
  for (const QVariant& row : refund.finishRows())
    if (row.toMap().value("key") == QLatin1String(key)) return row.toMap().value("amount").toString();
  return {};
}

// The card legs kept given towards a refund of the sale not stored yet.
QList<std::int64_t> keptPence(SaleOpsTill& till, const SaleRecord& sold) {
  QList<std::int64_t> pence;
  for (const CardLegGiven& leg : awaitTask(till.world.sales->cardLegsGiven(sold.id))) pence << leg.payment.amountPence;
  return pence;
}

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

    // The second card is cancelled on the card machine: no refund is
    // stored, but the first card has its money back, and that is kept.
    awaitTask(refund.refund());
    QVERIFY(!refund.isClosed());
    QCOMPARE(cards.sent.size(), 2);
    QVERIFY(till.world.shop->returns.isEmpty());
    QCOMPARE(keptPence(till, sold), (QList<std::int64_t>{1000}));
    QVERIFY2(refund.error().startsWith(QStringLiteral("£10.00 went back to VISA ending 1111.")),
             qPrintable(refund.error()));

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
    QVERIFY(keptPence(till, sold).isEmpty());
  }

  // A card approved without the provider's reference was kept on the sale;
  // asked to refund it, the window says why it cannot go back before anything
  // is given, where a card taken by hand keeps the usual words.
  void aCardPaymentWithoutItsReferenceSaysSoWhenARefundIsTried_data() {
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("namesTheGap");
    QTest::newRow("no reference") << "dojo"
                                  << "-" << true;
    QTest::newRow("an empty reference") << "teya"
                                        << "" << true;
    QTest::newRow("taken by hand") << "-"
                                   << "-" << false;
  }
  void aCardPaymentWithoutItsReferenceSaysSoWhenARefundIsTried() {
    QFETCH(QString, provider);
    QFETCH(QString, reference);
    QFETCH(bool, namesTheGap);
    SaleOpsTill till;
    till.sale.notifier.add(till.world.stock(item(QStringLiteral("kettle"), 3000)));
    Tender paid = Tender::byCard(3000, dojo(""));
    if (provider == QLatin1String("-")) {
      paid.card.reset();
    } else {
      paid.card->provider = provider;
      paid.card->providerRef = reference == QLatin1String("-") ? std::nullopt : std::optional<QString>(reference);
    }
    const SaleRecord sold = awaitTask(till.sale.notifier.complete({paid}, {})).record;
    FakeRefundTill cards(till, demoPerson(kManager));
    const auto refund = refundingAll(cards, sold);
    QVERIFY(refund->blocked());
    QVERIFY(!refund->canConfirm());
    QCOMPARE(refund->blockedText().contains(QStringLiteral("gave no reference")), namesTheGap);
    QVERIFY(refund->blockedText().endsWith(QStringLiteral("Nothing was given back. Contact support.")));
    QVERIFY(cards.sent.isEmpty());
  }

  // Leg 1 given back, leg 2 cancelled, the window closed: the first card's
  // money is kept as refunded, so the sale opened again (as after a restart)
  // shows it and only ever asks the second card.
  void aLegGivenBeforeTheWindowClosedIsNeverSentAgain() {
    SaleOpsTill till;
    const SaleRecord sold = soldOnTwoCards(till, {3000}, 1000);
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill cards(till, manager);
    cards.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("1111")}, std::nullopt};
    {
      const auto refundWindow = refundingAll(cards, sold);
      RefundController& refund = *refundWindow;
      awaitTask(refund.refund());
      QVERIFY(refund.closable());
      refund.dismiss();
      QVERIFY(refund.isClosed());
    }
    QVERIFY(till.world.shop->returns.isEmpty());
    QCOMPARE(keptPence(till, sold), (QList<std::int64_t>{1000}));
    QCOMPARE(awaitTask(till.world.sales->refundedPence(sold.id)).cardPence, 1000);

    cards.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("2222")}};
    const auto againWindow = refundingAll(cards, sold);
    RefundController& again = *againWindow;
    QCOMPARE(rowAmount(again, "refund-card-given"), QStringLiteral("£10.00"));
    QCOMPARE(rowAmount(again, "refund-to-card"), QStringLiteral("£20.00"));
    awaitTask(again.refund());
    QVERIFY2(again.isClosed(), qPrintable(again.error()));
    QCOMPARE(cards.sent.size(), 3);
    QCOMPARE(cards.sent.at(2).payment.card->providerRef, std::optional<QString>(QStringLiteral("pay-2")));
    QCOMPARE(cards.sent.at(2).pence, 2000);
    QCOMPARE(till.world.shop->returns.size(), 1);
    QCOMPARE(till.world.shop->returns.first().totalPence, 3000);
    QCOMPARE(awaitTask(till.world.sales->refundedPence(sold.id)).cardPence, 3000);
    QVERIFY(keptPence(till, sold).isEmpty());
  }

  // Both lines asked, the first card given its £30, the second cancelled;
  // the second line taken off, the refund is the £30 already back on the
  // first card: nothing is sent again.
  void takingALineOffAfterALegDoesNotSendItAgain() {
    SaleOpsTill till;
    const SaleRecord sold = soldOnTwoCards(till, {3000, 2000}, 3000);
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill cards(till, manager);
    cards.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("1111")}, std::nullopt};
    const auto refundWindow = refundingAll(cards, sold);
    RefundController& refund = *refundWindow;
    awaitTask(refund.refund());
    QCOMPARE(cards.sent.size(), 2);

    refund.step(sold.lines.at(1).id, -1);
    QCOMPARE(refund.totalPence(), 3000);
    QVERIFY(refund.plan()->cardLegs.isEmpty());
    awaitTask(refund.refund());
    QVERIFY2(refund.isClosed(), qPrintable(refund.error()));
    QCOMPARE(cards.sent.size(), 2);
    QCOMPARE(refund.saved()->payments.size(), 1);
    QCOMPARE(refund.saved()->payments.first().amountPence, 3000);
    QCOMPARE(refund.saved()->payments.first().card->last4, std::optional<QString>(QStringLiteral("1111")));

    // Lines worth less than is back on the cards cannot finish a refund.
    cards.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("2222")}, std::nullopt};
    const SaleRecord other = soldOnTwoCards(till, {3000, 2000}, 3000);
    const auto lessWindow = refundingAll(cards, other);
    RefundController& less = *lessWindow;
    awaitTask(less.refund());
    less.step(other.lines.at(0).id, -1);
    QVERIFY(!less.canConfirm());
  }

  // The card approved, then the write fails (a full disk): the window says
  // the card has the money, will not close on the first failure, and the
  // next try writes what it holds without asking the card again.
  void aFailedSaveAfterApprovalKeepsTheLegAndSaysSo_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("keeping the leg") << QStringLiteral("keepCardLegGiven");
    QTest::newRow("storing the refund") << QStringLiteral("recordReturn");
  }
  void aFailedSaveAfterApprovalKeepsTheLegAndSaysSo() {
    QFETCH(QString, failing);
    SaleOpsTill till;
    const SaleRecord sold = soldOnTwoCards(till, {3000}, 1000);
    const StaffMember manager = demoPerson(kManager);
    FakeRefundTill cards(till, manager);
    cards.cardAnswers = {CardLegDone{QStringLiteral("VISA"), QStringLiteral("1111")},
                         CardLegDone{QStringLiteral("VISA"), QStringLiteral("2222")}};
    const auto refundWindow = refundingAll(cards, sold);
    RefundController& refund = *refundWindow;
    till.world.sales->failing.insert(failing);

    awaitTask(refund.refund());
    QVERIFY(till.world.shop->returns.isEmpty());
    QVERIFY2(refund.error().contains(QStringLiteral("went back to VISA ending 1111")), qPrintable(refund.error()));
    QVERIFY(refund.error().contains(QStringLiteral("but the refund didn’t save")));
    QVERIFY(refund.error().contains(QStringLiteral("Press Try again.")));
    QVERIFY(!refund.error().contains(QStringLiteral("Nothing was")));
    QCOMPARE(refund.confirmLabel(), QStringLiteral("Try again"));
    QVERIFY(!refund.closable());
    refund.dismiss();
    QVERIFY(!refund.isClosed());

    // Failing again, Close is offered with the words to tell a manager.
    const qsizetype sentOnce = cards.sent.size();
    awaitTask(refund.refund());
    QCOMPARE(cards.sent.size(), sentOnce);
    QVERIFY(refund.error().contains(QStringLiteral("Press Close and tell your manager")));
    QVERIFY(refund.closable());

    till.world.sales->failing.clear();
    awaitTask(refund.refund());
    QVERIFY2(refund.isClosed(), qPrintable(refund.error()));
    QCOMPARE(cards.sent.size(), 2);
    QCOMPARE(cards.sent.at(0).payment.card->providerRef, std::optional<QString>(QStringLiteral("pay-1")));
    QCOMPARE(cards.sent.at(1).payment.card->providerRef, std::optional<QString>(QStringLiteral("pay-2")));
    QCOMPARE(till.world.shop->returns.size(), 1);
    QCOMPARE(refund.saved()->payments.size(), 2);
    QVERIFY(keptPence(till, sold).isEmpty());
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
