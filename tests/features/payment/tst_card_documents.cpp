// The card payments kept on the PC, and the abandoned card payments settled
// with the card payments service: read back as written, damaged documents
// read safely, and a payment without a final answer never dropped.
#include <QtTest>

#include <memory>

#include "core/demo/mock_store.h"
#include "core/hardware/device_log.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/sale/data/mock_sale_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_card_service.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

// These tests run the card documents over an in-memory store and the payments API against a fake
// backend, with time moved by hand. PendingCardStore keeps one card in flight under card_pending
// and a list of given-up cards under card_abandoned. AbandonedCards writes to that list, asks the
// service about a payment, then removes it or keeps it with news for staff. RestCardPaymentsApi
// asks a coroutine such as this one for its authorization header before it sends anything.
QCoro::Task<std::optional<QString>> tillAuthorization() { co_return QStringLiteral("Till t1:secret"); }
// An empty credential stands for a till that is not enrolled, which the API reports as an
// exception instead of sending a request.
QCoro::Task<std::optional<QString>> notEnrolled() { co_return std::nullopt; }

}  // namespace

// The tests hold the raw device as well as the card store built on it, so they can plant damaged
// JSON underneath and check the exact text that was written.
class TestCardDocuments : public QObject {
  Q_OBJECT

  std::unique_ptr<FakeClock> clock;
  std::shared_ptr<MemoryLocalStore> device;
  std::shared_ptr<PendingCardStore> cards;

 private slots:
  // Shop time is reset before the new clock and the empty store are made, so neither time nor
  // documents leak from one data row into the next.
  void init() {
    resetShopTimeForTests();
    clock = std::make_unique<FakeClock>();
    device = std::make_shared<MemoryLocalStore>();
    cards = std::make_shared<PendingCardStore>(device);
  }
  void cleanup() { clock.reset(); }

  // Saves, reads and clears the card in flight. There is one slot: saving the refund replaces the
  // sale, and after clear a read finds nothing.
  void pendingCardRoundTrip() {
    const PendingCard sale{.reference = QStringLiteral("R1"),
                           .amountPence = 3200,
                           .cashbackPence = 2000,
                           .kind = CardKind::sale,
                           .shiftId = QStringLiteral("S1")};
    awaitTask(cards->save(sale));
    // The dump is compared as text, so key order and names are part of what is checked. Fields
    // without a value, such as refundOf on a sale, are left out and not written as null.
    QCOMPARE(
        QString::fromStdString(awaitTask(device->readJson(QStringLiteral("card_pending")))->dump()),
        QStringLiteral(R"({"reference":"R1","amountPence":3200,"kind":"sale","shiftId":"S1","cashbackPence":2000})"));
    QCOMPARE(awaitTask(cards->read()), std::optional<PendingCard>(sale));
    const PendingCard refund{.reference = QStringLiteral("R2"),
                             .amountPence = 500,
                             .kind = CardKind::refund,
                             .refundOf = QStringLiteral("P1")};
    awaitTask(cards->save(refund));
    QCOMPARE(awaitTask(cards->read()), std::optional<PendingCard>(refund));
    awaitTask(cards->clear());
    QVERIFY(!awaitTask(cards->read()));
  }

  // A reference and a whole-number amount are required, and without them the document reads as no
  // card. The kind is forgiving: anything but a lower-case refund in these rows reads as a sale.
  // Where found is false, the kind column is a filler that is not compared.
  void pendingCardRead_data() {
    QTest::addColumn<Json>("stored");
    QTest::addColumn<bool>("found");
    QTest::addColumn<CardKind>("kind");
    QTest::newRow("kind in capitals") << Json{{"reference", "R"}, {"amountPence", 10}, {"kind", "REFUND"}} << true
                                      << CardKind::sale;
    QTest::newRow("no kind") << Json{{"reference", "R"}, {"amountPence", 10}} << true << CardKind::sale;
    QTest::newRow("refund") << Json{{"reference", "R"}, {"amountPence", 10}, {"kind", "refund"}} << true
                            << CardKind::refund;
    // 12.5 is rejected, not rounded, because a guessed amount of pence could settle the wrong sum.
    QTest::newRow("fractional amount") << Json{{"reference", "R"}, {"amountPence", 12.5}} << false << CardKind::sale;
    QTest::newRow("amount as text") << Json{{"reference", "R"}, {"amountPence", "1250"}} << false << CardKind::sale;
    QTest::newRow("no reference") << Json{{"amountPence", 10}} << false << CardKind::sale;
  }
  void pendingCardRead() {
    QFETCH(Json, stored);
    QFETCH(bool, found);
    QFETCH(CardKind, kind);
    awaitTask(device->writeJson(QStringLiteral("card_pending"), stored));
    const auto card = awaitTask(cards->read());
    QCOMPARE(card.has_value(), found);
    if (card) QCOMPARE(card->kind, kind);
  }

  // The reference and amount are good here, so the read throws on the numeric shift. Returning
  // nothing would look the same as having no card in flight.
  void pendingCardWithDamagedShiftFails() {
    awaitTask(device->writeJson(QStringLiteral("card_pending"),
                                Json{{"reference", "R"}, {"amountPence", 10}, {"shiftId", 5}}));
    QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(cards->read()));
  }

  // One bad entry must not hide the others. Of five entries, the bare number and the one without a
  // reference are skipped, and the three with a reference and an amount are kept.
  void abandonedReadSkipsDamage() {
    awaitTask(device->writeJson(
        QStringLiteral("card_abandoned"),
        Json{{"payments", Json::array({5, Json{{"reference", "R1"}, {"amountPence", 100}},
                                       Json{{"reference", "R2"}, {"amountPence", 200}, {"abandonedAt", "yesterday"}},
                                       Json{{"reference", "R3"},
                                            {"amountPence", 300},
                                            {"abandonedAt", "2025-03-01T09:30:00.000Z"},
                                            {"maybeOnSale", true},
                                            {"last4", "4242"}},
                                       Json{{"amountPence", 1}}})}}));
    const QList<AbandonedCard> read = awaitTask(cards->readAbandoned());
    QCOMPARE(read.size(), 3);
    QCOMPARE(read[0].kind, CardKind::sale);
    // A missing or unreadable time becomes the time of reading, so the payment's age counts from
    // now. The equality holds because the fake clock stands still between the read and this check.
    QCOMPARE(read[0].abandonedAt, tillNow());
    QVERIFY(!read[0].maybeOnSale);
    QCOMPARE(read[1].abandonedAt, tillNow());
    QCOMPARE(isoNow(read[2].abandonedAt), QStringLiteral("2025-03-01T09:30:00.000Z"));
    QVERIFY(read[2].maybeOnSale);
    // Writing back what was read settles the filled-in times, so the second read matches exactly.
    // An empty list removes the document altogether and does not store an empty array.
    awaitTask(cards->writeAbandoned(read));
    QCOMPARE(awaitTask(cards->readAbandoned()), read);
    awaitTask(cards->writeAbandoned({}));
    QVERIFY(!awaitTask(device->readJson(QStringLiteral("card_abandoned"))));
  }

  // Both a check and a refund must fail with the not-enrolled code before anything goes out. The
  // request count at the end proves that, since an exception alone could also come after sending.
  void noCredentialMakesNoRequest() {
    FakeBackend backend;
    ApiClient client(backend.baseUrl());
    RestCardPaymentsApi api(client, notEnrolled);
    try {
      awaitTask(api.check(QStringLiteral("R1")));
      QFAIL("a till without its credential must not ask");
    } catch (const HardwareException& error) {
      QCOMPARE(error.code(), QStringLiteral("not-enrolled"));
    }
    try {
      awaitTask(api.refund(CardRefundRequest{.reference = QStringLiteral("F1"),
                                             .refundOf = QStringLiteral("P1"),
                                             .amountPence = 100,
                                             .reason = QStringLiteral("Faulty")}));
      QFAIL("a till without its credential must not refund");
    } catch (const HardwareException& error) {
      QCOMPARE(error.code(), QStringLiteral("not-enrolled"));
    }
    QVERIFY(backend.requests().isEmpty());
  }

  // A refund is given the long receive limit, while a signature answer gets the ordinary one. Both
  // calls are started without waiting and the backend hangs on both, so they can end through
  // nothing but their time limits.
  void refundWaitsLonger() {
    FakeBackend backend;
    ApiClient client(backend.baseUrl());
    RestCardPaymentsApi api(client, tillAuthorization);
    backend.on("POST", QStringLiteral("/card-payments/refunds")).hang();
    backend.on("POST", QStringLiteral("/card-payments/R1/signature")).hang();
    auto refunding = api.refund(CardRefundRequest{.reference = QStringLiteral("F1"),
                                                  .refundOf = QStringLiteral("P1"),
                                                  .amountPence = 100,
                                                  .reason = QStringLiteral("Faulty")});
    auto answering = api.signature(QStringLiteral("R1"), true);
    QTRY_COMPARE(backend.requests().size(), 2);
    // Both requests are on their way once no connect limit is left.
    QTRY_COMPARE(clock->nextDueIn(), Micros(ApiClient::kReceiveTimeout));
    // At the ordinary limit the signature call has ended and the refund is still waiting.
    // Advancing by the difference then brings the refund's total wait to exactly
    // kLongReceiveTimeout.
    clock->advance(ApiClient::kReceiveTimeout);
    QTRY_VERIFY(answering.isReady());
    QVERIFY(!refunding.isReady());
    clock->advance(RestCardPaymentsApi::kLongReceiveTimeout - ApiClient::kReceiveTimeout);
    QTRY_VERIFY(refunding.isReady());
    const FakeRequest sent = backend.requestsTo(QStringLiteral("/card-payments/refunds")).first();
    QCOMPARE(sent.header("authorization"), std::optional<QByteArray>("Till t1:secret"));
    // The amount must travel as a number of pence, and the fields in this order, because the body
    // is compared as text.
    QCOMPARE(QString::fromStdString(sent.json().dump()),
             QStringLiteral(R"({"reference":"F1","refundOf":"P1","amountPence":100,"reason":"Faulty"})"));
  }

  // The rows give the service's answer, the payment's age, whether the entry stays stored, and its
  // news. An empty news string stands for no news. Entries staff need to hear about stay; those
  // with nothing left to settle go.
  void sweepSettlesEachPayment_data() {
    QTest::addColumn<Json>("answer");
    QTest::addColumn<std::chrono::hours>("age");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("news");
    QTest::newRow("sent back") << Json{{"abandon", "sent_back"}, {"cardLast4", "4242"}} << 1h << true << "sent_back";
    QTest::newRow("charged") << Json{{"abandon", "charged"}} << 1h << true << "charged";
    QTest::newRow("not taken") << Json{{"abandon", "not_taken"}} << 1h << false << QString();
    QTest::newRow("refunded away from the till") << Json{{"abandon", "refunded_off_till"}} << 1h << false << QString();
    // At 23 hours an unsettled payment waits quietly. At exactly 24 hours, as in the next row, it
    // is still kept but gains no_answer as its news, so staff learn of it.
    QTest::newRow("no answer yet") << Json{{"abandon", "pending"}} << 23h << true << QString();
    QTest::newRow("no answer after a day") << Json{} << 24h << true << "no_answer";
  }
  // Adding a payment is enough to start its settling; the test makes no separate call. It then
  // follows the entry through the store, the news list and, where there is news, the moment staff
  // have been told.
  void sweepSettlesEachPayment() {
    QFETCH(Json, answer);
    QFETCH(std::chrono::hours, age);
    QFETCH(bool, kept);
    QFETCH(QString, news);
    FakeBackend backend;
    ApiClient client(backend.baseUrl());
    auto api = std::make_shared<RestCardPaymentsApi>(client, tillAuthorization);
    backend.on("POST", QStringLiteral("/card-payments/R1/abandon")).reply(200, envelopeOk(answer));
    auto log = std::make_shared<DeviceLog>();
    AbandonedCards abandoned({.store = cards, .api = api, .sales = nullptr, .log = log});
    // The payment is backdated instead of the clock being advanced, so its age is right from the
    // first attempt.
    const Instant at = tillNow() - age;
    awaitTask(abandoned.add(PendingCard{.reference = QStringLiteral("R1"), .amountPence = 1250}, at));
    // Reads the stored list afresh on each poll, because the answer is handled in the background
    // after add returns.
    auto settled = [&] {
      const QList<AbandonedCard> now = awaitTask(cards->readAbandoned());
      if (!kept) return now.isEmpty();
      return now.size() == 1 && now.first().news.value_or(QString()) == news;
    };
    // The request is awaited first because a pending payment looks the same in the store before
    // and after its answer: one entry without news.
    QTRY_COMPARE(backend.requestsTo(QStringLiteral("/card-payments/R1/abandon")).size(), 1);
    QTRY_VERIFY(settled());
    const QList<AbandonedCard> stored = awaitTask(cards->readAbandoned());
    QCOMPARE(stored.size(), kept ? 1 : 0);
    if (kept) QCOMPARE(stored.first().news.value_or(QString()), news);
    QCOMPARE(abandoned.news().size(), news.isEmpty() ? 0 : 1);
    // The last four digits come from the service's answer, as the pending card added above had
    // none.
    if (news == QLatin1String("sent_back")) QCOMPARE(abandoned.news().first().last4, std::optional<QString>("4242"));
    if (!news.isEmpty()) {
      // An entry with news leaves both the news list and the store once staff have been told, so
      // it is not reported again after a restart.
      awaitTask(abandoned.told(QStringLiteral("R1")));
      QVERIFY(abandoned.news().isEmpty());
      QVERIFY(awaitTask(cards->readAbandoned()).isEmpty());
    }
  }

  // When a payment may already be on a saved sale, the service is first asked for its providerRef,
  // and that is looked up among the sales. A match drops the entry without an abandon request,
  // which could send back money for a sale that stands.
  void cardAlreadyOnASaleIsNotAbandoned() {
    FakeBackend backend;
    ApiClient client(backend.baseUrl());
    auto api = std::make_shared<RestCardPaymentsApi>(client, tillAuthorization);
    backend.on("GET", QStringLiteral("/card-payments/R1"))
        .reply(200, envelopeOk({{"status", "approved"}, {"providerRef", "P1"}}));
    auto shop = std::make_shared<MockStore>();
    SaleRecord sale;
    PaymentRecord paid;
    paid.method = PaymentMethod::card;
    // The match rests on providerRef P1: the service's answer names no provider, and this payment
    // is given no amount to compare with the 1250.
    paid.card = CardDetails{.provider = QStringLiteral("dojo"), .providerRef = QStringLiteral("P1")};
    sale.payments << paid;
    shop->sales << sale;
    AbandonedCards abandoned(
        {.store = cards, .api = api, .sales = std::make_shared<MockSaleRepository>(shop), .log = {}});
    // The final true marks the payment as possibly on a sale, which leads to the lookup. The sale
    // is put in the shop beforehand so that the lookup can find it.
    awaitTask(abandoned.add(PendingCard{.reference = QStringLiteral("R1"), .amountPence = 1250}, tillNow(), true));
    QTRY_VERIFY(awaitTask(cards->readAbandoned()).isEmpty());
    // An empty list alone could also follow an abandon answered not_taken, so the test also checks
    // that no such request was made.
    QVERIFY(backend.requestsTo(QStringLiteral("/card-payments/R1/abandon")).isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestCardDocuments)
#include "tst_card_documents.moc"
