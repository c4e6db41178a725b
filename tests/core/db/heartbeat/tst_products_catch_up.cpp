// The products catch-up against a real till database and the loopback
// backend: a shortfall seen by two heartbeats in a row starts it, pages follow
// the cursor, it stops after 60 pages and starts again from the first, and
// failures are noted without leaving it stuck.
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/connector/sync_log.h"
#include "core/db/heartbeat/products_catch_up.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

const QString kCredential = QStringLiteral("pr0ducts-Secret");

TillIdentity catchUpTill() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.site.id = QStringLiteral("site-1");
  return identity;
}

// Joins the catch-up to the real API client and a loopback backend, with a small function in place
// of the code that stores rows. catchUp is built from db, api, till and keeper, so it has to come
// after them. The sync log hook captures the fixture and is taken away in the destructor.
struct Fixture : TillFixture {
  QList<SyncLogEntry> syncEntries;
  QList<Json> kept;
  // Stands in for the row keeper: counts the products of each page.
  SyncedRowKeeper keeper = [this](Json tables) -> QCoro::Task<qint64> {
    kept << tables;
    // The catch-up adds these numbers up for its log line: one product on each of 60 pages gives
    // "60 rows added".
    co_return qint64(tables.value("products", Json::array()).size());
  };
  ProductsCatchUp catchUp{*db, apiProductsPull(api, till), keeper};

  Fixture()
      : TillFixture({.identity = catchUpTill(),
                     .credential = kCredential,
                     .databaseKey = QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('c')))}) {
    resetSyncLogForTests();
    syncLogHook() = [this](const SyncLogEntry& entry) { syncEntries << entry; };
    // These rows are what the catch-up counts as held: 2 products and, from the next line, 1 shop
    // product.
    awaitTask(db->execute("INSERT INTO ps_data__products (id, data) VALUES ('p1', '{}'), ('p2', '{}')"));
    awaitTask(db->execute("INSERT INTO ps_data__site_products (id, data) VALUES ('s1', '{}')"));
  }
  ~Fixture() { syncLogHook() = nullptr; }

  // Pages that say "more" until `pages` have been served (every page when 0).
  void servePages(int pages) {
    backend.on("GET", "/sync/pull").handle([this, pages](const FakeRequest&) {
      // The request being answered is already in the list. With servePages(2) the first gets
      // served 0, cursor c0 and more true; the second gets served 1, cursor c1 and more false.
      const int served = int(pulls().size()) - 1;  // before this one
      const bool more = pages == 0 || served + 1 < pages;
      const Json page{{"cursor", "c" + std::to_string(served)},
                      {"tables", {{"products", Json::array({Json{{"id", "p" + std::to_string(served)}}})}}},
                      {"more", more}};
      return FakeReply{200, {}, QByteArray::fromStdString(envelopeOk(page).dump())};
    });
  }
  QList<FakeRequest> pulls() const { return backend.requestsTo(QStringLiteral("/sync/pull")); }
  bool heartbeat(const QString& answer) { return awaitTask(catchUp.onHeartbeat(Json::parse(answer.toStdString()))); }
};

}  // namespace

// Most cases go in through heartbeat(), which passes an answer's expected figures to the catch-up
// and returns whether a run finished. The misses counter carries the state from one answer to the
// next; the later cases call run() directly and skip it.
class TestProductsCatchUp : public QObject {
  Q_OBJECT
 private slots:
  void aShortfallInTwoAnswersInARowStartsIt() {
    Fixture f;
    f.servePages(2);
    // Held: 2 products, 1 shop product.
    QVERIFY(!f.heartbeat(R"({"expectedProducts":3,"expectedShopProducts":1})"));
    // A first shortfall is only counted, since rows may still be on their way.
    QCOMPARE(f.catchUp.misses(), 1);
    QVERIFY(!f.heartbeat(R"({"expectedProducts":2,"expectedShopProducts":1})"));
    // An answer the till meets in full sets the count back, so the two shortfalls must follow each
    // other directly.
    QCOMPARE(f.catchUp.misses(), 0);
    // Only the shop products fall short here, 1 held of 2; one of the two figures is enough.
    QVERIFY(!f.heartbeat(R"({"expectedProducts":2,"expectedShopProducts":2})"));
    // Answers without both figures change nothing.
    QVERIFY(!f.heartbeat(R"({"expectedProducts":9})"));
    QVERIFY(!f.heartbeat(R"({"expectedProducts":"9","expectedShopProducts":9})"));
    // The two unusable answers neither added to the count nor cleared it.
    QCOMPARE(f.catchUp.misses(), 1);
    QCOMPARE(f.pulls().size(), 0);

    // The second shortfall in a row, so this call pulls both pages before it returns.
    QVERIFY(f.heartbeat(R"({"expectedProducts":2,"expectedShopProducts":2})"));
    const auto pulls = f.pulls();
    QCOMPARE(pulls.size(), 2);
    QCOMPARE(pulls[0].query.queryItemValue("only"), QStringLiteral("products"));
    QVERIFY(!pulls[0].query.hasQueryItem("cursor"));
    // The cursor from the first page's answer is sent back to ask for the second.
    QCOMPARE(pulls[1].query.queryItemValue("cursor"), QStringLiteral("c0"));
    QCOMPARE(pulls[1].header("authorization"), std::optional<QByteArray>("Till till-1:" + kCredential.toUtf8()));
    QCOMPARE(f.kept.size(), 2);
    // A finished run clears the count, so the next one needs two shortfalls again.
    QCOMPARE(f.catchUp.misses(), 0);
    QVERIFY(f.syncEntries.isEmpty());
  }

  void itStopsAfterSixtyPagesAndStartsAgainFromTheFirst() {
    Fixture f;
    f.servePages(0);
    const QString shortfall = R"({"expectedProducts":5,"expectedShopProducts":1})";
    f.heartbeat(shortfall);
    // This one starts the run, yet returns false because the backend still has more pages after
    // the limit.
    QVERIFY(!f.heartbeat(shortfall));
    QCOMPARE(f.pulls().size(), ProductsCatchUp::kMaxPages);
    QCOMPARE(f.syncEntries.size(), 1);
    QVERIFY(!f.syncEntries[0].ok);
    QVERIFY(f.syncEntries[0].detail.value_or("").contains("read 60 pages, 60 rows added, more to come"));
    // The count stays at 2 after an unfinished run, so the very next shortfall starts another one.
    QCOMPARE(f.catchUp.misses(), 2);

    QVERIFY(!f.heartbeat(shortfall));
    const auto pulls = f.pulls();
    QCOMPARE(pulls.size(), 2 * ProductsCatchUp::kMaxPages);
    // Index 60 is the first request of the second run. Having no cursor, it begins at the first
    // page instead of going on from c59.
    QVERIFY(!pulls[ProductsCatchUp::kMaxPages].query.hasQueryItem("cursor"));
  }

  void failuresAreNotedAndLeaveItFree_data() {
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("noted");
    QTest::newRow("backend error") << true << true;
    // A till without a credential sends no request, and that is not treated as a failure worth
    // noting.
    QTest::newRow("no till credential") << false << false;
  }
  void failuresAreNotedAndLeaveItFree() {
    QFETCH(bool, enrolled);
    QFETCH(bool, noted);
    Fixture f;
    if (!enrolled) awaitTask(f.till.clear());
    f.backend.on("GET", "/sync/pull").reply(500, envelopeError("internal_error", "Oops"));
    QStringList reports;
    errorListeners().push_back(
        [&](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    const bool ran = awaitTask(f.catchUp.run());
    // Taken off before the checks: a failing check returns from the test at once and would leave a
    // listener that refers to the local list.
    errorListeners().pop_back();
    QVERIFY(!ran);
    // Were this to stay true after a failure, each later run would be turned away as a second one.
    QVERIFY(!f.catchUp.isRunning());
    QCOMPARE(reports, noted ? QStringList{"products catch-up"} : QStringList());
    QCOMPARE(f.syncEntries.size(), noted ? 1 : 0);
    QCOMPARE(f.pulls().size(), enrolled ? 1 : 0);
  }

  void aSecondRunWhileOneRunsDoesNothing() {
    Fixture f;
    f.servePages(1);
    // Holds the answer back on fake time, so the first run stays open until the clock is moved.
    f.backend.on("GET", "/sync/pull").delay(5s);
    auto first = f.catchUp.run();
    QTRY_COMPARE(f.pulls().size(), 1);
    QVERIFY(f.catchUp.isRunning());
    // Returns false at once instead of waiting for the first run.
    QVERIFY(!awaitTask(f.catchUp.run()));
    f.clock.advance(5s);
    QVERIFY(awaitTask(first));
    QCOMPARE(f.pulls().size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestProductsCatchUp)
#include "tst_products_catch_up.moc"
