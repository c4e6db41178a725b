// The checks of one barcode as a form runs them, through the till's own side
// look-ups and price-check calls to the loopback backend: both catalogues
// answering, one source alone, a 5xx on one side, a side slower than its time
// limit, and the network down, where the run fails and nothing is left to
// show; answers are kept for the next check, and a code that is no barcode is
// answered as not known without any call.
#include <QTest>

#include "core/db/local/online_checks.h"
#include "features/product_check/session/product_checks.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/product_lookups.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "support/fake_price_check_service.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

const QString kCode = QStringLiteral("5012345678900");

// The phrases of the errors reported while it lives.
struct Reports {
  // The listener captures this, so it is valid only while the object stays alive at the same
  // address. That is why the destructor takes it away again and why copying is deleted.
  Reports() {
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { wheres << where; });
  }
  // Empties the whole list instead of removing one entry, so two Reports must not be alive at
  // once: the first to end would silence the other.
  ~Reports() { errorListeners().clear(); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;
  // The phrases stand in the order the errors came, and the tests compare them as an ordered list.
  QStringList wheres;
};

// A form that checks the code it shows through the till's look-ups.
struct Fixture : TillFixture, CheckForm {
  // The bases are built before the members, so the backend is ready here. The members are built in
  // the order written, and lookups needs kept, so kept has to stay above it.
  FakePriceCheckService service{backend, "Till t1:secret"};
  std::shared_ptr<OnlineChecks> kept = std::make_shared<OnlineChecks>(db);
  ProductLookups lookups{std::make_shared<ApiSharedCatalogueRepository>(api, RowKeeper{}, nullptr, till), kept,
                         [] { return tillNow(); }};
  // The fixture is itself the form: a run calls back into openSide and stillShows below, so the
  // checks must not outlive it.
  ProductChecks checks{*this};
  // What stillShows answers. The tests below leave it true, so no run here ends because the form
  // moved on to another code.
  bool shown = true;

  // Chooses the look-up by the side's name; a name other than kOnlineSide goes to the community,
  // so a third side would need its own branch here.
  AnswerStream<OnlinePrice> openSide(const QString& side, const QString& code) override {
    return side == kOnlineSide ? lookups.online(code) : lookups.community(code);
  }
  [[nodiscard]] bool stillShows(const QString&) const override { return shown; }
  void checkStateChanged() override {}
  void answerKept(const std::optional<OnlinePrice>&) override {}
};

}  // namespace

// Each test function, and each data row, builds its own Fixture, so queued replies and call counts
// do not carry over from one case to the next.
class TestChecksAgainstBackend : public QObject {
  Q_OBJECT

 private slots:
  void eachWayTheCataloguesAnswer_data() {
    QTest::addColumn<CheckSource>("source");
    QTest::addColumn<QString>("online");     // "priced", "503" or "held"
    QTest::addColumn<QString>("community");  // "checked", "503" or "held"
    QTest::addColumn<bool>("answered");
    // Three cases are told apart: no value means no chip at all, an empty text means a chip that
    // names nothing, and anything else is the words shown.
    QTest::addColumn<std::optional<QString>>("chip");
    QTest::addColumn<QStringList>("answers");  // the sides with an answer kept
    QTest::addColumn<QStringList>("reported");
    QTest::addColumn<int>("onlineCalls");
    QTest::addColumn<int>("communityCalls");
    using Chip = std::optional<QString>;
    QTest::newRow("both answer") << CheckSource::both << "priced"
                                 << "checked" << true << Chip(QStringLiteral("Found in 2 catalogues"))
                                 << QStringList{"online", "community"} << QStringList{} << 1 << 1;
    // The online catalogue is never named on the chip.
    QTest::newRow("online only") << CheckSource::online << "priced"
                                 << "checked" << true << Chip(QString()) << QStringList{"online"} << QStringList{} << 1
                                 << 0;
    // The online side has a price ready here too, but the source asks the community alone, so the
    // expected online calls are 0.
    QTest::newRow("community only") << CheckSource::community << "priced"
                                    << "checked" << true << Chip(QStringLiteral("Community catalogue"))
                                    << QStringList{"community"} << QStringList{} << 0 << 1;
    // One failing side does not fail the run: the other side's answer is shown and the failure is
    // only reported. The single online call also shows that a 503 is not tried again.
    QTest::newRow("a 5xx online") << CheckSource::both << "503"
                                  << "checked" << true << Chip(QStringLiteral("Community catalogue"))
                                  << QStringList{"community"} << QStringList{"check online"} << 1 << 1;
    QTest::newRow("a 5xx in the community")
        << CheckSource::both << "priced"
        << "503" << true << Chip(QString()) << QStringList{"online"} << QStringList{"check community"} << 1 << 1;
    // A side past its limit is expected to end just as a 503 does: no answer kept for it, and the
    // same phrase reported.
    QTest::newRow("online slower than its limit") << CheckSource::both << "held"
                                                  << "checked" << true << Chip(QStringLiteral("Community catalogue"))
                                                  << QStringList{"community"} << QStringList{"check online"} << 1 << 1;
    QTest::newRow("community slower than its limit")
        << CheckSource::both << "priced"
        << "held" << true << Chip(QString()) << QStringList{"online"} << QStringList{"check community"} << 1 << 1;
    // The online side fails at once and the community only at its limit, which is why the phrases
    // are expected in this order. With no answer at all the run gives false and there is no chip.
    QTest::newRow("both sides fail") << CheckSource::both << "503"
                                     << "held" << false << Chip() << QStringList{}
                                     << QStringList{"check online", "check community"} << 1 << 1;
  }
  void eachWayTheCataloguesAnswer() {
    QFETCH(CheckSource, source);
    QFETCH(QString, online);
    QFETCH(QString, community);
    QFETCH(bool, answered);
    QFETCH(std::optional<QString>, chip);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, reported);
    QFETCH(int, onlineCalls);
    QFETCH(int, communityCalls);
    // Declared before the fixture so that it is destroyed after it; the listener is then still
    // there for the whole life of the checks.
    Reports reports;
    Fixture f;
    FakePriceCheckService::Barcode& barcode = f.service.code(kCode);
    // Both sides get a good standing answer, and a failing outcome is queued in front of it. A
    // side that fails therefore does so because of the queued reply, not because nothing was set
    // up.
    barcode.online = FakePriceCheckService::priced(249, 80, QStringLiteral("Oat milk 1l"));
    barcode.community = FakePriceCheckService::checked(QStringLiteral("Oat drink"));
    // "priced" and "checked" match neither test, so nothing is queued for them and the standing
    // answer is the first one given.
    auto queue = [](const QString& outcome, QList<FakeReply>& first) {
      if (outcome == QLatin1String("503")) first << FakePriceCheckService::failure(503);
      if (outcome == QLatin1String("held")) first << FakePriceCheckService::held();
    };
    queue(online, barcode.onlineFirst);
    queue(community, barcode.communityFirst);

    QCoro::Task<bool> running = f.checks.run(source, kCode);
    // The run is busy as soon as the call returns, before the event loop has turned, so a form can
    // show it at once.
    QVERIFY(f.checks.busy());
    // A held side waits for its time limit: 5 s online, 12 s in the community.
    const bool holding = online == QLatin1String("held") || community == QLatin1String("held");
    if (holding) {
      const Millis limit = online == QLatin1String("held") ? 5000ms : 12'000ms;
      const QString slow = online == QLatin1String("held") ? kOnlineSide : kCommunitySide;
      // The clock may move only after the slow call has reached the backend; time advanced earlier
      // could pass before the limit has begun to count.
      QTRY_COMPARE(f.service.callsTo(kCode, slow == kOnlineSide ? QString() : QStringLiteral("/community")), 1);
      const QString other = slow == kOnlineSide ? kCommunitySide : kOnlineSide;
      // The quick side has to finish first, in real time over the loopback, so that the advance
      // below decides the slow side only.
      QTRY_VERIFY(!f.checks.busyIn(other));
      // Tests the limit from both sides: with the online side held, it is still busy at 4999 ms
      // and gives up at 5000 ms.
      f.clock.advance(limit - 1ms);
      QVERIFY(f.checks.busyIn(slow));
      f.clock.advance(1ms);
    }
    QTRY_VERIFY(running.isReady());
    QCOMPARE(awaitTask(running), answered);
    QVERIFY(!f.checks.busy());
    QCOMPARE(f.checks.chip(), chip);
    QStringList stored;
    // Walks the sides online first, the same order as in the answers column, since the two lists
    // are compared element by element.
    for (const QString& side : {kOnlineSide, kCommunitySide}) {
      if (f.checks.answerOf(side)) stored << side;
    }
    QCOMPARE(stored, answers);
    // When every side failed the form has nothing to show and says
    // "We can’t check right now. Try again.".
    QCOMPARE(f.checks.source().has_value(), answered);
    QCOMPARE(reports.wheres, reported);
    // Without a path the count is of the online price calls; the community calls are counted under
    // their own path on the next line.
    QCOMPARE(f.service.callsTo(kCode), onlineCalls);
    QCOMPARE(f.service.callsTo(kCode, QStringLiteral("/community")), communityCalls);
    QCOMPARE(f.service.refused, 0);
    // The answers are read only where one is expected, because online() and answerOf() hold
    // nothing for a side that failed or was not asked.
    if (answers.contains(kOnlineSide)) {
      QCOMPARE(f.checks.online()->rrpPence, std::optional<std::int64_t>(249));
      QCOMPARE(f.checks.online()->details->name, QStringLiteral("Oat milk 1l"));
    }
    if (answers.contains(kCommunitySide)) {
      // The community's answer carries no details, whatever the backend sent.
      QVERIFY(!f.checks.answerOf(kCommunitySide)->details);
    }
  }

  void theNetworkDownFailsTheRunAndLeavesNothing() {
    Reports reports;
    Fixture f;
    // Only the online side is given a price, so once the network is back the chip is the empty one
    // of that side alone and not a count of two.
    f.service.code(kCode).online = FakePriceCheckService::priced(249, 80, QStringLiteral("Oat milk 1l"));
    f.service.networkDown = true;
    QCoro::Task<bool> running = f.checks.run(CheckSource::both, kCode);
    QTRY_VERIFY(running.isReady());
    QVERIFY(!awaitTask(running));
    QVERIFY(!f.checks.source());
    QVERIFY(!f.checks.chip());
    // A failed run does not leave the code marked as asked, so nothing suggests that it was
    // checked.
    QVERIFY(f.checks.asked().isEmpty());
    QCOMPARE(reports.wheres, (QStringList{"check online", "check community"}));

    // Back on line, the same check answers.
    f.service.networkDown = false;
    // Runs on the same checks without a reset: a failed run must not stand in the way of the next
    // one.
    QCoro::Task<bool> again = f.checks.run(CheckSource::both, kCode);
    QTRY_VERIFY(again.isReady());
    QVERIFY(awaitTask(again));
    QCOMPARE(f.checks.chip(), std::optional<QString>(QString()));
  }

  void aKeptAnswerIsShownWhenTheNetworkGoesDown() {
    Reports reports;
    Fixture f;
    f.service.code(kCode).online = FakePriceCheckService::priced(249, 80, QStringLiteral("Oat milk 1l"));
    QCoro::Task<bool> first = f.checks.run(CheckSource::online, kCode);
    QTRY_VERIFY(first.isReady());
    QVERIFY(awaitTask(first));

    // Past the ten fresh minutes the backend is asked again; while it cannot
    // be reached the kept answer stands and nothing is wrong.
    f.clock.advance(601s);
    // The clock is now 601 s on, one second past the ten minutes, so the kept answer alone no
    // longer suffices and a call is tried.
    f.service.networkDown = true;
    // Drops what the first run left in the checks, so the 249 compared below can only come from
    // the answers kept by the look-ups.
    f.checks.reset();
    QCoro::Task<bool> later = f.checks.run(CheckSource::online, kCode);
    QTRY_VERIFY(later.isReady());
    QVERIFY(awaitTask(later));
    QCOMPARE(f.checks.online()->rrpPence, std::optional<std::int64_t>(249));
    // Unlike the run with the network down and nothing kept, the failed call is not reported here,
    // because the kept answer covers it.
    QVERIFY(reports.wheres.isEmpty());
  }

  void everyCallCarriesTheTillsAuthorization() {
    Fixture f;
    FakePriceCheckService::Barcode& barcode = f.service.code(kCode);
    // Says not found but carries item details; the look-up below must still give an answer from
    // them.
    barcode.product = {{"found", false}, {"item", FakePriceCheckService::details(QStringLiteral("Oat milk 1l"))}};
    barcode.added = {{"found", true},
                     {"added", true},
                     {"packQty", 1},
                     {"product", {{"id", "p-1"}, {"name", "Oat milk 1l"}, {"departmentId", "c-milk"}}}};
    // Calls the repository directly, without the look-ups and their kept answers, so that each
    // call below reaches the backend.
    ApiSharedCatalogueRepository repository(f.api, RowKeeper{}, nullptr, f.till);
    QVERIFY(awaitTask(repository.lookUpForPriceCheck(kCode)));
    // The result is of no interest here, nor is the next one; the calls only have to arrive and be
    // counted.
    awaitTask(repository.checkPriceOnline(kCode));
    awaitTask(repository.checkCommunity(kCode));
    PriceCheckAdd add;
    add.code = kCode;
    add.actorId = QStringLiteral("ann");
    add.pricePence = 249;
    QCOMPARE(awaitTask(repository.addFromPriceCheck(add)).product.id, QStringLiteral("p-1"));
    QCOMPARE(awaitTask(repository.makeCategory(kCode, QStringLiteral("ann"), QStringLiteral("Milk"),
                                               QStringLiteral("Dairy"))),
             QStringLiteral("cat-new"));
    // One request for each of the five calls above: look-up, online price, community, add and
    // category.
    QCOMPARE(f.backend.requests().size(), 5);
    QCOMPARE(f.service.refused, 0);

    // Another till's credential is refused.
    FakePriceCheckService::Barcode& other = f.service.code(QStringLiteral("5000000000017"));
    other.online = FakePriceCheckService::priced(100, 90);
    // The repository keeps its own credential; it is the service that now expects another till's,
    // so the next call no longer matches.
    f.service.authorization = "Till t2:other";
    // A refusal arrives as an exception, so it cannot be mistaken for a product that is not known.
    QVERIFY_THROWS_EXCEPTION(ApiException, awaitTask(repository.checkPriceOnline(QStringLiteral("5000000000017"))));
    QCOMPARE(f.service.refused, 1);
  }

  void aCodeThatIsNoBarcodeIsNotKnownAndNeverAsked_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("a path") << "../../staff";
    // Begins with eight digits, so the whole text has to be checked and not just its start.
    QTest::newRow("a query") << "50123456?all=1";
    QTest::newRow("too short") << "1234567";
    // Twelve characters long, so it is the letters that rule it out and not the length.
    QTest::newRow("letters") << "ABC123456789";
  }
  void aCodeThatIsNoBarcodeIsNotKnownAndNeverAsked() {
    QFETCH(QString, code);
    Reports reports;
    Fixture f;
    QCoro::Task<bool> running = f.checks.run(CheckSource::both, code);
    QTRY_VERIFY(running.isReady());
    // A code that is no barcode counts as answered, not as failed: the run gives true and the chip
    // says that nothing was found.
    QVERIFY(awaitTask(running));
    QCOMPARE(f.checks.chip(), std::optional<QString>(QStringLiteral("Not found online")));
    QVERIFY(!f.checks.found());
    // No request at all goes out, so the slashes and question marks in such codes never become
    // part of an address.
    QVERIFY(f.backend.requests().isEmpty());
    QVERIFY(reports.wheres.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestChecksAgainstBackend)
#include "tst_checks_against_backend.moc"
