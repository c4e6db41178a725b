// Resolving codes the shop lacks, end to end: the resolver as the session's
// providers build it, over the real till database (found items, scan misses,
// scan counts, the shared copy) and the loopback backend, on fake time. Kept
// details answer at once and are refreshed only when worth it; codes that may
// not go online never do; missed codes wait for their next try; the backend's
// answers (ours, found elsewhere, nothing, the community) are kept and
// counted; a backend that fails or is slow answers "unanswered"; and a
// reader that stops listening stops the asking.
#include <QTest>

#include "core/db/local/found_items.h"
#include "core/db/local/scan_misses.h"
#include "core/db/local/scan_stats.h"
#include "core/till/till_store.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "features/sale/data/not_found_resolver.h"

using namespace std::chrono_literals;

namespace {

// Thirteen digits whose prefix is none of the in-store ones tested below, so this code may go
// online. Both paths spell the code out, so change all three together.
const QString kCode = QStringLiteral("5012345678900");
const QString kProductPath = QStringLiteral("/tills/me/price-check/5012345678900/product");
const QString kCommunityPath = QStringLiteral("/tills/me/price-check/5012345678900/community");

// Turns each single quote into a double one before parsing, which keeps the test data readable but
// means that no value in it can hold an apostrophe.
OrderedJson json(const char* text) {
  QByteArray quoted(text);
  quoted.replace('\'', '"');
  return OrderedJson::parse(quoted.toStdString());
}

// One answer in a line that a failed comparison shows plainly.
QString describe(const FillIn& answer) {
  // Price and catalogue are added just when they are present, so a lost price shows as a shorter
  // line: "Cola @145 from wholesale" becomes "Cola from wholesale". The suggested price is not
  // shown; tests that care read it from the kept details.
  auto detailsOf = [](const FoundOnline& found) {
    QString text = found.name;
    if (found.online.rrpPence) text += QStringLiteral(" @%1").arg(*found.online.rrpPence);
    if (found.catalogue) text += QStringLiteral(" from ") + *found.catalogue;
    return text;
  };
  // A backend that said no and one that gave no answer share this type; the flag alone tells them
  // apart, so both wordings are needed.
  if (const auto* nothing = std::get_if<FillInNothing>(&answer)) {
    return nothing->unanswered ? QStringLiteral("nothing, unanswered") : QStringLiteral("nothing");
  }
  if (const auto* ours = std::get_if<FillInOurs>(&answer)) {
    return QStringLiteral("ours: %1 x%2").arg(ours->product.id).arg(ours->packQty);
  }
  if (const auto* online = std::get_if<FillInOnline>(&answer))
    return QStringLiteral("online: ") + detailsOf(online->found);
  // The last alternative is fetched with std::get, which throws if FillIn ever gains a type that
  // the checks above do not handle.
  return QStringLiteral("local: ") + detailsOf(std::get<FillInLocal>(answer).found);
}

// Takes the stream by value, so the coroutine owns it until the reading is done. An empty optional
// marks the end of the stream, and the answers keep the order in which they came.
QCoro::Task<QList<FillIn>> readAll(AnswerStream<FillIn> stream) {
  QList<FillIn> answers;
  for (;;) {
    auto next = stream.next();
    std::optional<FillIn> answer = co_await next;
    if (!answer) break;
    answers << *answer;
  }
  co_return answers;
}

QStringList described(const QList<FillIn>& answers) {
  QStringList lines;
  for (const FillIn& answer : answers) lines << describe(answer);
  return lines;
}

// The base class brings the till database, the backend and the clock, so they exist before this
// constructor uses them. Each test makes its own Fixture as a local, which keeps rows, routes and
// the request list from one test out of the next.
struct Fixture : CloudCatalogueFixture {
  Fixture() {
    resetShopTimeForTests();
    // The shared catalogue is put together by hand from the real repository and a local copy over
    // the same database, so rows a test keeps in that database are what the resolver finds.
    container.overrideWithValue<SharedCatalogueRepository>(
        sharedCatalogueRepositoryProvider,
        std::make_shared<ApiSharedCatalogueRepository>(api, rowKeeperOver(tillDb.db),
                                                       std::make_shared<LocalSharedCatalogue>(tillDb.db), till));
    container.overrideWithValue(foundItemsProvider, std::make_shared<FoundItems>(tillDb.db));
    container.overrideWithValue(scanMissesProvider, std::make_shared<ScanMisses>(tillDb.db));
    container.overrideWithValue(scanStatsProvider, std::make_shared<ScanStats>(tillDb.db));
    // Read after the four overrides, because the resolver has to be built over this test's tables
    // and not over what the providers would give by default.
    resolver = container.read(notFoundResolverProvider);
  }
  ~Fixture() { resetShopTimeForTests(); }

  // Waits until the stream has ended and returns every answer in order. A test that must move the
  // clock while a request is open cannot use this; it holds the readAll task itself, advances the
  // clock and then waits.
  QStringList resolve(const QString& code, bool askAgain = false) const {
    return described(awaitTask(readAll(resolver->resolve(code, askAgain))));
  }
  // The scans counted per source: "source n msSum". Counting is not waited
  // for, so tests read it with QTRY.
  QStringList counts() const {
    // Sorted by source so that the comparison does not depend on the order in which the rows were
    // written.
    QStringList lines;
    for (const SqlRow& row : tillDb.rows(QStringLiteral("SELECT source, n, ms_sum FROM scan_stats ORDER BY source"))) {
      lines
          << QStringLiteral("%1 %2 %3").arg(*row.text(u"source")).arg(*row.integer(u"n")).arg(*row.integer(u"ms_sum"));
    }
    return lines;
  }
  // No row reads as 0, so a code that was never missed and one whose miss was cleared look the
  // same here.
  [[nodiscard]] qint64 tries(const QString& code) const {
    const SqlRows rows = tillDb.rows(QStringLiteral("SELECT tries FROM scan_misses WHERE id = ?"), {code});
    return rows.empty() ? 0 : *rows.front().integer(u"tries");
  }
  // Opens its own FoundItems over the same database, so it sees what was really stored and not
  // something the resolver holds in memory.
  [[nodiscard]] std::optional<FoundOnline> kept(const QString& code) const {
    const std::optional<OrderedJson> details = awaitTask(FoundItems(tillDb.db).get(code));
    if (!details) return std::nullopt;
    return foundOnlineFromStored(*details);
  }
  // Back-dates the details from the till's present time. Time is fake and stands still, so `ago`
  // is their exact age when resolve is called next.
  void keep(const QString& code, const char* stored, Micros ago) const {
    awaitTask(FoundItems(tillDb.db).put(code, json(stored), tillNow() - ago));
  }
  // Records one miss at the present time, so tries starts at 1 and the wait for the next try
  // starts now.
  void miss(const QString& code) const { awaitTask(ScanMisses(tillDb.db).missed(code, tillNow())); }

  // Members go in reverse order: the resolver is let go first, then the container, then the error
  // reports, and the base with its database and backend last.
  ReportedErrors reports;
  ProviderContainer container;
  std::shared_ptr<NotFoundResolver> resolver;
};

// Holds name, category and VAT rate, which make the details complete, and an online price. Age is
// then the one thing that decides whether they are refreshed.
const char* const kCompleteWithPrice =
    "{'name':'Cola','categoryId':'c1','vatRate':20,'catalogue':'wholesale',"
    "'online':{'rrpPence':145,'confidence':90}}";

// "found" is false because the shop has no such product; the details still come in "item", while
// the catalogue, the suggested price and the online price sit beside it.
const OrderedJson kFoundElsewhere = json(
    "{'found':false,'catalogue':'wholesale','suggestedPence':130,'online':{'rrpPence':145,'confidence':90},"
    "'item':{'name':'Cola','categoryId':'c1','vatRate':20}}");

}  // namespace

class TestNotFoundResolver : public QObject {
  Q_OBJECT
 private slots:
  // The ages fall on either side of two limits: 100 s is under 600 s, 700 s is over it, and 90 000
  // s is 25 hours, past the day of 86 400 s. "asked" is the number of requests the backend should
  // see.
  void keptDetailsAnswerAtOnce_data() {
    QTest::addColumn<int>("keptSecondsAgo");
    QTest::addColumn<bool>("askAgain");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("asked");
    QTest::newRow("complete and fresh") << 100 << false << QStringList{"online: Cola @145 from wholesale"} << 0;
    // Asking again lifts the wait of a missed code; it does not force a refresh of details that
    // are complete and fresh.
    QTest::newRow("ask-again keeps the rule for kept details")
        << 100 << true << QStringList{"online: Cola @145 from wholesale"} << 0;
    // The same line twice is right: the first is the kept answer, given at once, and the second is
    // the backend's refresh.
    QTest::newRow("complete, kept over 600 s ago")
        << 700 << false << QStringList{"online: Cola @145 from wholesale", "online: Cola @145 from wholesale"} << 1;
    // Without its old price the kept answer drops from "online" to "local". The refresh then
    // brings 145 back.
    QTest::newRow("kept over a day ago loses its price")
        << 90'000 << false << QStringList{"local: Cola from wholesale", "online: Cola @145 from wholesale"} << 1;
  }
  void keptDetailsAnswerAtOnce() {
    QFETCH(int, keptSecondsAgo);
    QFETCH(bool, askAgain);
    QFETCH(QStringList, answers);
    QFETCH(int, asked);
    Fixture f;
    // The route is set for every row, so a request that should not happen gets an answer and shows
    // both in the count and as an extra line.
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.keep(kCode, kCompleteWithPrice, std::chrono::seconds(keptSecondsAgo));
    QCOMPARE(f.resolve(kCode, askAgain), answers);
    QCOMPARE(f.backend.requests().size(), asked);
    // A scan is counted once, under the source of its first answer. A refresh that follows adds no
    // "cloud" row, and the time is 0 ms because the kept details came without a wait.
    QTRY_COMPARE(f.counts(), QStringList{"shared_copy 1 0"});
  }

  void codesThatMayNotGoOnlineNeverDo_data() {
    QTest::addColumn<QString>("code");
    // The in-store codes have 13 digits like kCode, so their prefix alone rules them out. The two
    // numeric codes after them have ordinary prefixes and fail on length, and the last is not a
    // number at all.
    QTest::newRow("in-store 2") << "2012345678901";
    QTest::newRow("in-store 02") << "0212345678901";
    QTest::newRow("in-store 04") << "0412345678901";
    QTest::newRow("7 digits") << "1234567";
    QTest::newRow("15 digits") << "501234567890012";
    QTest::newRow("words") << "cola";
  }
  void codesThatMayNotGoOnlineNeverDo() {
    QFETCH(QString, code);
    Fixture f;
    // Asked with askAgain on, so it is the form of the code that stops the request and not a wait.
    // The answer is a plain "nothing", not "unanswered", since no question was put to the backend.
    QCOMPARE(f.resolve(code, true), QStringList{"nothing"});
    QVERIFY(f.backend.requests().isEmpty());
    QTRY_COMPARE(f.counts(), QStringList{"not_found 1 0"});
  }

  void sharedItemOfAnInStoreCodeIsNotRefreshed() {
    Fixture f;
    // This item lacks category and VAT rate. The same kind of item under kCode is refreshed in the
    // tests further down, so here the in-store prefix is what holds the request back.
    f.tillDb.keepRows(
        parse("{'catalogue_items':[{'id':'i1','barcode':'2012345678901','name':'Ham',"
              "'status':'verified'}]}"));
    QCOMPARE(f.resolve(QStringLiteral("2012345678901")), QStringList{"local: Ham from vantrel"});
    QVERIFY(f.backend.requests().isEmpty());
  }

  void missedCodeWaitsForItsNextTryUnlessAskedAgain() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    f.miss(kCode);
    // The miss was recorded at this very moment, so the code is still waiting and the answer comes
    // without a request.
    QCOMPARE(f.resolve(kCode), QStringList{"nothing"});
    QVERIFY(f.backend.requests().isEmpty());
    // Two minutes are enough for the next try after a single miss. The one request counted below
    // comes from this second scan.
    f.clock.advance(120s);
    QCOMPARE(f.resolve(kCode), QStringList{"online: Cola @145 from wholesale"});
    QCOMPARE(f.backend.requests().size(), 1);
  }

  void askAgainAsksAMissedCodeAtOnce() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json("{}")));
    // Starts the code at one try, and inside its wait, so a request can be explained by askAgain
    // alone.
    f.miss(kCode);
    QCOMPARE(f.resolve(kCode, true), QStringList{"nothing"});
    // The product path and then the community path. Both answer without details, which makes this
    // a real miss: tries goes from 1 to 2.
    QCOMPARE(f.backend.requests().size(), 2);
    QCOMPARE(f.tries(kCode), 2);
    QTRY_COMPARE(f.counts(), QStringList{"not_found 1 0"});
  }

  void backendThatFailsLeavesTheCodeUnanswered_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("reported");
    // Time-outs and dropped connections are a normal part of a till being offline, so they are
    // expected to leave no report. A server that answers with an error does leave one.
    QTest::newRow("time-out") << "hang" << QStringList{};
    QTest::newRow("connection dropped") << "close" << QStringList{};
    QTest::newRow("server error") << "500" << QStringList{"ask the cloud about a barcode"};
  }
  void backendThatFailsLeavesTheCodeUnanswered() {
    QFETCH(QString, failure);
    QFETCH(QStringList, reported);
    Fixture f;
    FakeRoute& route = f.backend.on("GET", kProductPath);
    if (failure == QLatin1String("hang")) route.hang();
    if (failure == QLatin1String("close")) route.closeConnection();
    if (failure == QLatin1String("500"))
      route.reply(500, envelopeError(QStringLiteral("internal_error"), QStringLiteral("Boom")));
    AnswerStream<FillIn> stream = f.resolver->resolve(kCode);
    QCoro::Task<QList<FillIn>> reading = readAll(std::move(stream));
    // The request must have reached the backend before the clock moves, so that the 5 s are spent
    // waiting for its answer.
    QTRY_VERIFY(!f.backend.requests().isEmpty());
    if (failure == QLatin1String("hang")) f.clock.advance(5s);
    QCOMPARE(described(awaitTask(reading)), QStringList{"nothing, unanswered"});
    // The count records waiting time on the fake clock. It moves just once, by 5 s, in the
    // time-out row, so the sum is 5000 there and 0 in the others.
    const int waited = failure == QLatin1String("hang") ? 5000 : 0;
    QTRY_COMPARE(f.counts(), QStringList{QStringLiteral("no_answer 1 %1").arg(waited)});
    QCOMPARE(f.reports.wheres, reported);
    // No answer is not a miss. Counting it as one would make the code wait for its next try even
    // after the connection is back.
    QCOMPARE(f.tries(kCode), 0);
  }

  void productOfTheShopClearsTheMiss() {
    Fixture f;
    // "product" is what the answer is built from, and "rows" holds table rows that are to be
    // stored in the till database, which the products count below checks. A packQty of 6 gives
    // "x6".
    f.backend.on("GET", kProductPath)
        .reply(200, envelopeOk(json("{'found':true,'packQty':6,'product':{'id':'p9','name':'Cola',"
                                    "'departmentId':'d1'},'rows':{'products':[{'id':'p9','name':'Cola'}]}}")));
    f.miss(kCode);
    QCOMPARE(f.resolve(kCode, true), QStringList{"ours: p9 x6"});
    // The miss recorded above had set this to 1; finding the shop's own product removes it.
    QCOMPARE(f.tries(kCode), 0);
    QCOMPARE(f.tillDb.count(QStringLiteral("SELECT COUNT(*) FROM products WHERE id = 'p9'")), 1);
    QTRY_COMPARE(f.counts(), QStringList{"cloud 1 0"});
  }

  void detailsFoundElsewhereAreKept_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("tries");
    QTest::newRow("complete") << "{'name':'Cola','categoryId':'c1','vatRate':20}" << 0;
    // Incomplete details are still answered and kept, but they also count as a try, so the code is
    // asked about again later.
    QTest::newRow("no category: asked again later") << "{'name':'Cola','vatRate':20}" << 1;
  }
  void detailsFoundElsewhereAreKept() {
    QFETCH(QString, item);
    QFETCH(int, tries);
    Fixture f;
    // Swaps the item alone; the catalogue and prices around it stay, so both rows give the same
    // answer line and differ just in tries.
    OrderedJson answer = kFoundElsewhere;
    answer["item"] = json(item.toUtf8().constData());
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(answer));
    QCOMPARE(f.resolve(kCode), QStringList{"online: Cola @145 from wholesale"});
    QCOMPARE(f.tries(kCode), tries);
    const std::optional<FoundOnline> kept = f.kept(kCode);
    QVERIFY(kept);
    // Both values come from outside "item", so this checks that they are stored along with the
    // details and can be read back.
    QCOMPARE(kept->suggestedPence, std::optional<std::int64_t>(130));
    QCOMPARE(kept->online.confidence, std::optional<std::int64_t>(90));
    QTRY_COMPARE(f.counts(), QStringList{"cloud 1 0"});
  }

  void nothingFoundAsksTheCommunity_data() {
    QTest::addColumn<QString>("community");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("tries");
    QTest::addColumn<QString>("counted");
    // The name decides whether the community's answer is of use. The catalogue shown is
    // "community" even though the details say "other", and a category name without an id is enough
    // here for no try to be counted.
    QTest::newRow("community knows it")
        << "{'rrpPence':99,'confidence':60,'source':'x','details':{'name':'Crisps','categoryName':'Snacks',"
           "'vatRate':20,'catalogue':'other'}}"
        << QStringList{"online: Crisps @99 from community"} << 0 << "cloud 1 0";
    // A name of blanks is treated like no name: the price of 99 is dropped with it and the scan
    // counts as a miss.
    QTest::newRow("blank name") << "{'rrpPence':99,'confidence':60,'details':{'name':'  '}}" << QStringList{"nothing"}
                                << 1 << "not_found 1 0";
    QTest::newRow("no details") << "{'rrpPence':99,'confidence':60}" << QStringList{"nothing"} << 1 << "not_found 1 0";
  }
  void nothingFoundAsksTheCommunity() {
    QFETCH(QString, community);
    QFETCH(QStringList, answers);
    QFETCH(int, tries);
    QFETCH(QString, counted);
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).reply(200, envelopeOk(json(community.toUtf8().constData())));
    QCOMPARE(f.resolve(kCode), answers);
    QCOMPARE(f.tries(kCode), tries);
    QTRY_COMPARE(f.counts(), QStringList{counted});
  }

  void communityAnswerKeepsOnlyItsPriceFacts() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath)
        .reply(200, envelopeOk(json("{'rrpPence':99,'confidence':60,'level':'low','checkerName':'Bot',"
                                    "'details':{'name':'Crisps'}}")));
    QCOMPARE(f.resolve(kCode), QStringList{"online: Crisps @99 from community"});
    // Safe to dereference because a failed comparison above would already have left the test.
    const FoundOnline kept = *f.kept(kCode);
    QCOMPARE(kept.online.level, std::optional<PriceRating>(PriceRating::low));
    QVERIFY(!kept.online.checkerName);
    QCOMPARE(f.tries(kCode), 1);  // no category, VAT rate or price: incomplete
  }

  void slowCommunityCountsAsNothing() {
    Fixture f;
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    f.backend.on("GET", kCommunityPath).hang();
    QCoro::Task<QList<FillIn>> reading = readAll(f.resolver->resolve(kCode));
    // Waits for the second request, the one to the community, so that its time limit is running
    // before the clock is moved.
    QTRY_COMPARE(f.backend.requests().size(), 2);
    // The limit is 12 s: at 11 999 ms the reading is still open, and one more millisecond ends it.
    f.clock.advance(11'999ms);
    QVERIFY(!reading.isReady());
    f.clock.advance(1ms);
    // Unlike a product request that times out, this ends as plain "nothing" and counts a try,
    // because the backend has already said that it does not know the code.
    QCOMPARE(described(awaitTask(reading)), QStringList{"nothing"});
    QCOMPARE(f.tries(kCode), 1);
    QVERIFY(f.reports.wheres.isEmpty());
  }

  // Traces the merge field by field. The empty name leaves "Lager" standing, "Brew Co" replaces
  // "Brew", and the category fills a gap. VAT code S gives 20 and the age mark gives 18, both from
  // the shared item. The second line shows no price, as 450 is a suggested price, and no
  // catalogue, as the backend named none.
  void sharedItemFirstThenTheBackendFillsItsGaps() {
    Fixture f;
    f.tillDb.keepRows(
        parse("{'catalogue_items':[{'id':'i1','barcode':'5012345678900','name':'Lager',"
              "'brand_name':'Brew','runner_vat_code':'S','age_restricted':1,'status':'verified'}]}"));
    f.backend.on("GET", kProductPath)
        .reply(200, envelopeOk(json("{'found':false,'suggestedPence':450,'item':{'name':'','categoryId':'c-beer',"
                                    "'brandName':'Brew Co'}}")));
    QCOMPARE(f.resolve(kCode), (QStringList{"local: Lager from vantrel", "online: Lager"}));
    const FoundOnline kept = *f.kept(kCode);
    QCOMPARE(kept.name, QStringLiteral("Lager"));
    QCOMPARE(kept.brandName, std::optional<QString>(QStringLiteral("Brew Co")));
    QCOMPARE(kept.vatRate, std::optional<int>(20));
    QCOMPARE(kept.minAge, std::optional<int>(18));
    QCOMPARE(kept.categoryId, std::optional<QString>(QStringLiteral("c-beer")));
    QCOMPARE(f.tries(kCode), 0);  // complete now
    // Counted under the shared copy, which answered first, although the backend completed the
    // details.
    QTRY_COMPARE(f.counts(), QStringList{"shared_copy 1 0"});
  }

  void sharedItemTheBackendDoesNotKnowIsMissed() {
    Fixture f;
    f.tillDb.keepRows(
        parse("{'catalogue_items':[{'id':'i1','barcode':'5012345678900','name':'Lager',"
              "'status':'verified'}]}"));
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(json("{'found':false}")));
    // The closing "nothing" is about the backend alone: the shared item was already given, and the
    // miss puts off the next refresh.
    QCOMPARE(f.resolve(kCode), (QStringList{"local: Lager from vantrel", "nothing"}));
    QCOMPARE(f.backend.requests().size(), 1);  // the community is asked only for its own items
    QCOMPARE(f.tries(kCode), 1);
  }

  void sharedItemWhoseRefreshFailsEndsUnanswered() {
    Fixture f;
    f.tillDb.keepRows(
        parse("{'catalogue_items':[{'id':'i1','barcode':'5012345678900','name':'Lager',"
              "'status':'verified'}]}"));
    f.backend.on("GET", kProductPath).closeConnection();
    // The shared item still comes first, and the dropped connection shows just in the last line.
    // As with a code without a shared item, it is not reported.
    QCOMPARE(f.resolve(kCode), (QStringList{"local: Lager from vantrel", "nothing, unanswered"}));
    QVERIFY(f.reports.wheres.isEmpty());
  }

  void readerThatStopsListeningStopsTheAsking() {
    Fixture f;
    f.tillDb.keepRows(
        parse("{'catalogue_items':[{'id':'i1','barcode':'5012345678900','name':'Lager',"
              "'status':'verified'}]}"));
    f.backend.on("GET", kProductPath).reply(200, envelopeOk(kFoundElsewhere));
    // The lambda captures nothing and takes the resolver as a parameter, so the coroutine does not
    // depend on the lambda object staying alive.
    auto readFirst = [](NotFoundResolver& resolver) -> QCoro::Task<QStringList> {
      AnswerStream<FillIn> stream = resolver.resolve(kCode);
      auto next = stream.next();
      const std::optional<FillIn> first = co_await next;
      // Cancelled before a second answer is asked for. The shared item lacks details and would
      // otherwise be refreshed, so the empty request list below shows that the cancel took hold.
      stream.cancel();
      co_return QStringList{first ? describe(*first) : QStringLiteral("none")};
    };
    QCOMPARE(awaitTask(readFirst(*f.resolver)), QStringList{"local: Lager from vantrel"});
    QVERIFY(f.backend.requests().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestNotFoundResolver)
#include "tst_not_found_resolver.moc"
