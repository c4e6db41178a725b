// The online and community side checks over the real till database and the
// loopback backend: a kept answer first, the backend only when the kept one is
// not fresh, the fresh answer kept; a failure with nothing kept reaches the
// reader, one after a kept answer just ends the stream; and the two checks
// keep their answers apart.
#include <QTest>

#include "core/bounded_step.h"
#include "core/db/local/online_checks.h"
#include "core/till/till_store.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/product_lookups.h"

using namespace std::chrono_literals;
using Prices = QList<std::optional<std::int64_t>>;

// Lets a list of prices travel through QVariant, which QTest uses to hold the columns of a data
// row.
Q_DECLARE_METATYPE(Prices)

namespace {

// The same barcode is part of both paths, so all three constants have to change together.
const QString kCode = QStringLiteral("5012345678900");
const QString kOnlinePath = QStringLiteral("/tills/me/price-check/5012345678900");
const QString kCommunityPath = QStringLiteral("/tills/me/price-check/5012345678900/community");

// Lets the cases write JSON with single quotes. Each one becomes a double quote, so a value must
// not contain an apostrophe.
OrderedJson json(const char* text) {
  QByteArray quoted(text);
  quoted.replace('\'', '"');
  return OrderedJson::parse(quoted.toStdString());
}

// Reads a stream to its end and lists the price of each answer in order, which shows a kept answer
// and a fresh one as two entries. The stream is taken by value so that it lives as long as the
// coroutine. An error from the stream leaves through the returned task.
QCoro::Task<Prices> pricesOf(AnswerStream<OnlinePrice> stream) {
  Prices prices;
  for (;;) {
    auto next = stream.next();
    std::optional<OnlinePrice> answer = co_await next;
    if (!answer) break;
    prices << answer->rrpPence;
  }
  co_return prices;
}

// Wires the real lookups to the loopback backend and the till database. Both overrides must be in
// place before productLookupsProvider is read, since that read builds the lookups from them.
// checks uses the database of the base class, which is built before the members here.
struct Fixture : CloudCatalogueFixture {
  Fixture() {
    resetShopTimeForTests();
    container.overrideWithValue<SharedCatalogueRepository>(
        sharedCatalogueRepositoryProvider,
        std::make_shared<ApiSharedCatalogueRepository>(api, rowKeeperOver(tillDb.db), nullptr, till));
    container.overrideWithValue(onlineChecksProvider, checks);
    lookups = container.read(productLookupsProvider);
  }
  // Shop time is kept outside the fixture, so it is reset on both ends to keep one test from
  // shifting the next.
  ~Fixture() { resetShopTimeForTests(); }

  // Stores an answer as if it had arrived the given time ago, which lets a case choose its age
  // without moving the clock.
  void keep(const char* answer, std::chrono::seconds ago, bool community = false) const {
    awaitTask(checks->keep(kCode, json(answer), community, tillNow() - ago));
  }
  // Looks into the store directly and not through the lookups, so checking what was kept cannot
  // itself cause a request.
  [[nodiscard]] std::optional<std::int64_t> keptPrice(bool community) const {
    const auto saved = awaitTask(checks->saved(kCode, community, tillNow()));
    return saved ? onlinePriceFromJson(saved->answer).rrpPence : std::nullopt;
  }

  ReportedErrors reports;
  std::shared_ptr<OnlineChecks> checks = std::make_shared<OnlineChecks>(tillDb.db);
  ProviderContainer container;
  std::shared_ptr<ProductLookups> lookups;
};

}  // namespace

// Each test reads a stream from start to end and then checks two side effects: how many requests
// the backend saw and which price is now kept.
class TestProductLookups : public QObject {
  Q_OBJECT
 private slots:
  // prices is the whole sequence the reader gets, and asked is the number of requests. Two prices
  // mean that the kept one came first and the fresh one followed.
  void keptAnswerComesFirst_data() {
    QTest::addColumn<QString>("kept");  // empty for none
    QTest::addColumn<int>("secondsAgo");
    QTest::addColumn<Prices>("prices");
    QTest::addColumn<int>("asked");
    QTest::newRow("nothing kept") << "" << 0 << Prices{200} << 1;
    QTest::newRow("fresh: no need to ask") << "{'rrpPence':150,'confidence':90}" << 599 << Prices{150} << 0;
    // At 600 seconds exactly the answer no longer counts as fresh, while 599 in the case above
    // still does. It is shown at once and then followed by 200.
    QTest::newRow("over 600 s old") << "{'rrpPence':150,'confidence':90}" << 600 << Prices{150, 200} << 1;
    // Only a minute old, yet asked again, because an answer without a confidence does not count as
    // fresh.
    QTest::newRow("fresh but without confidence") << "{'rrpPence':150}" << 60 << Prices{150, 200} << 1;
    QTest::newRow("over a day old is not given") << "{'rrpPence':150,'confidence':90}" << 86'400 << Prices{200} << 1;
  }
  void keptAnswerComesFirst() {
    QFETCH(QString, kept);
    QFETCH(int, secondsAgo);
    QFETCH(Prices, prices);
    QFETCH(int, asked);
    Fixture f;
    f.backend.on("GET", kOnlinePath).reply(200, envelopeOk(json("{'rrpPence':200,'confidence':80}")));
    if (!kept.isEmpty()) f.keep(kept.toUtf8().constData(), std::chrono::seconds(secondsAgo));
    QCOMPARE(awaitTask(pricesOf(f.lookups->online(kCode))), prices);
    QCOMPARE(f.backend.requests().size(), asked);
    // The backend's 200 replaces what was kept whenever it was asked; otherwise the 150 must still
    // be there.
    QCOMPARE(f.keptPrice(false), asked ? std::optional<std::int64_t>(200) : std::optional<std::int64_t>(150));
  }

  // With no earlier answer to fall back on, the error must come out of the stream with the
  // backend's code, and the failure must not be stored as an answer.
  void failureWithNothingKeptReachesTheReader() {
    Fixture f;
    f.backend.on("GET", kOnlinePath)
        .reply(503, envelopeError(QStringLiteral("service_unavailable"), QStringLiteral("Busy")));
    try {
      awaitTask(pricesOf(f.lookups->online(kCode)));
      QFAIL("no error");
    } catch (const ApiException& error) {
      QCOMPARE(error.code(), QStringLiteral("service_unavailable"));
    }
    QVERIFY(!f.keptPrice(false));
  }

  // The reader sees the same in each case, 150 and then the end. What differs is the report: a
  // time-out or a dropped line is expected on a till and stays silent, a server error is reported.
  void failureAfterAKeptAnswerEndsQuietly_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("time-out") << "hang" << QStringList{};
    QTest::newRow("connection dropped") << "close" << QStringList{};
    QTest::newRow("server error") << "500" << QStringList{"check a barcode again"};
  }
  void failureAfterAKeptAnswerEndsQuietly() {
    QFETCH(QString, failure);
    QFETCH(QStringList, reported);
    Fixture f;
    FakeRoute& route = f.backend.on("GET", kOnlinePath);
    if (failure == QLatin1String("hang")) route.hang();
    if (failure == QLatin1String("close")) route.closeConnection();
    if (failure == QLatin1String("500")) {
      route.reply(500, envelopeError(QStringLiteral("internal_error"), QStringLiteral("Boom")));
    }
    // At 700 seconds the answer is old enough to ask again but young enough to be given first.
    f.keep("{'rrpPence':150,'confidence':90}", 700s);
    QCoro::Task<Prices> reading = pricesOf(f.lookups->online(kCode));
    // The request must have arrived before the clock moves, or the 5 seconds could pass before the
    // wait for the backend has begun.
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    if (failure == QLatin1String("hang")) f.clock.advance(5s);
    QCOMPARE(awaitTask(reading), Prices{150});
    QCOMPARE(f.reports.wheres, reported);
  }

  void communityKeepsItsAnswersApart() {
    Fixture f;
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{'rrpPence':99,'confidence':60}")));
    // A fresh online answer for the same barcode must not satisfy the community check, which still
    // has to ask.
    f.keep("{'rrpPence':150,'confidence':90}", 10s);
    QCOMPARE(awaitTask(pricesOf(f.lookups->community(kCode))), Prices{99});
    QCOMPARE(f.backend.requests().size(), 1);
    QCOMPARE(f.backend.requests().first().path, kCommunityPath);
    QCOMPARE(f.keptPrice(true), std::optional<std::int64_t>(99));
    QCOMPARE(f.keptPrice(false), std::optional<std::int64_t>(150));
    // Now kept and fresh for the community too.
    QCOMPARE(awaitTask(pricesOf(f.lookups->community(kCode))), Prices{99});
    QCOMPARE(f.backend.requests().size(), 1);
  }

  // Fixes the limit to the millisecond: still waiting at 11,999 ms, timed out at 12,000. Nothing
  // is kept for the code, so the time-out reaches the reader.
  void communityCheckWaitsTwelveSeconds() {
    Fixture f;
    f.backend.on("GET", kCommunityPath).hang();
    QCoro::Task<Prices> reading = pricesOf(f.lookups->community(kCode));
    QTRY_COMPARE(f.backend.requests().size(), 1);
    f.clock.advance(11'999ms);
    QVERIFY(!reading.isReady());
    f.clock.advance(1ms);
    QVERIFY_THROWS_EXCEPTION(StepTimedOut, awaitTask(reading));
  }
};

QTEST_GUILESS_MAIN(TestProductLookups)
#include "tst_product_lookups.moc"
