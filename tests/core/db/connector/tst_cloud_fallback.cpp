// The REST fall-back against the loopback backend: idle while the sync client
// is connected, pages written straight into the storage tables (never
// queued), a page dropped when the till writes meanwhile, the cursor and the
// first-pull marker, at most 20 pages a run, a run at once on the third
// download error; and the last-sync time, rows kept from REST and the shop's
// time zone.
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/connector/cloud_fallback.h"
#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

// The sync client's status, as a test sets it.
class TestStatus final : public SyncStatusStream {
 public:
  // Returns whatever the last set() stored, so a reader that polls and a listener on the signal
  // get the same status.
  [[nodiscard]] SyncClientStatus currentStatus() const override { return status; }
  // Stores the new status before the signal goes out, because a slot that calls currentStatus()
  // while handling it must already see the new value.
  void set(SyncClientStatus next) {
    status = std::move(next);
    Q_EMIT statusChanged(status);
  }
  SyncClientStatus status;
};

// Each call makes a new exception object. To report the same error twice, a test keeps the
// returned pointer and passes it again, as the third-error test does.
std::exception_ptr downloadError(const char* text) { return std::make_exception_ptr(std::runtime_error(text)); }

// hasSynced simply follows connected, so an offline status reads as never synced even when
// lastSyncedAt is given.
SyncClientStatus statusOf(bool connected, bool downloading, std::exception_ptr error = nullptr,
                          std::optional<Instant> lastSyncedAt = std::nullopt) {
  SyncClientStatus status;
  status.connected = connected;
  status.downloading = downloading;
  status.downloadError = std::move(error);
  status.lastSyncedAt = lastSyncedAt;
  status.hasSynced = connected;
  return status;
}

// Builds one pull answer in the success envelope. The tables object maps a table name to an array
// of rows, and more tells the fall-back to ask again with this cursor in the same run.
Json page(const QString& cursor, bool more, Json tables) {
  return envelopeOk({{"cursor", cursor.toStdString()}, {"more", more}, {"tables", std::move(tables)}});
}

// Members are destroyed in reverse order, so the fall-back goes first, then the connector and the
// status it was built on. Keep that order when adding members.
struct Fixture : TillFixture {
  TestStatus status;
  std::unique_ptr<PosConnector> connector;
  std::unique_ptr<CloudFallback> fallback;

  Fixture() {
    resetSyncLogForTests();
    connector = std::make_unique<PosConnector>(
        api, [] {}, till);
    fallback = std::make_unique<CloudFallback>(api, *connector, db, till, status);
    // Accepts each upload by default, so a run that first sends unsent writes gets past that step.
    // A test that needs a failing upload registers its own answer for the same path.
    backend.on("POST", "/sync/upload").reply(200, envelopeOk({{"tillRemoved", false}, {"rejected", Json::array()}}));
  }

  // Blocks until the statement has finished, so the next line of a test can rely on its effect. An
  // insert into a view such as sales is queued for upload, while one into a ps_data__ table is
  // not.
  void execute(const QString& sql, const QVariantList& params = {}) { awaitTask(db->execute(sql, params)); }
  // Gives the first column of each row as text, so a query that needs several columns joins them
  // with ||. An empty list means the query found no rows.
  QStringList column(const QString& sql) {
    QStringList values;
    for (const SqlRow& row : awaitTask(db->getAll(sql))) values << row.at(0).toString();
    return values;
  }
  // Lets whatever is under way reach the backend.
  void settle() {
    // Turns the event loop a fixed number of times instead of waiting for a condition. Tests use
    // it before checking that nothing happened, where a QTRY check would pass at once and prove
    // nothing.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // Counts requests as they arrive, including those whose delayed answer has not gone out yet.
  QList<FakeRequest> pulls() { return backend.requestsTo(QStringLiteral("/sync/pull")); }
};

}  // namespace

class TestCloudFallback : public QObject {
  Q_OBJECT
 private slots:
  // The shop's time zone is shared by the whole process, so the zone test would otherwise leave
  // its zone to later tests.
  void cleanup() { resetShopTimeForTests(); }

  void idleWhileTheSyncClientIsConnected() {
    Fixture f;
    // Plants the marker of an unfinished first pull, which the sync client's connection is
    // expected to clear.
    f.execute("INSERT INTO rest_pull_state (id, value) VALUES ('first-pull', '1')");
    f.fallback->start();
    // The first run is due 10 seconds after start. The client connects at 5 seconds, so when the
    // next 5 have passed the run must not happen.
    f.clock.advance(5s);
    f.status.set(statusOf(true, false));
    f.clock.advance(5s);
    QTRY_COMPARE(f.column("SELECT id FROM rest_pull_state"), QStringList());
    // Covers a whole 30-second interval as well, so a repeated run would also show up as a pull.
    f.clock.advance(30s);
    QTRY_VERIFY(!f.fallback->state().on);
    QCOMPARE(f.pulls().size(), 0);
  }

  void pagesGoStraightIntoTheTablesWithTheCursorAndMarker() {
    Fixture f;
    // Rows the till has: a product the pull replaces, and its own stock movement.
    f.execute("INSERT INTO ps_data__products (id, data) VALUES ('p0', '{\"name\": \"Old\"}')");
    // No page below mentions stock_movements, yet this row is expected to be gone at the end. The
    // first download therefore does more than overwrite the rows it carries.
    f.execute("INSERT INTO ps_data__stock_movements (id, data) VALUES ('m1', '{}')");
    // The delay holds each answer until the fake clock moves one second, which lets the test look
    // at the database between the two pages.
    f.backend.on("GET", "/sync/pull").delay(1s).handle([](const FakeRequest& request) {
      // A request without a cursor asks for the start of the data, so only the second request gets
      // the page with p2.
      const bool first = !request.query.hasQueryItem("cursor");
      // Mixes usable rows with ones that must be skipped without failing the run: a product whose
      // id is a number, a row for upload_errors, and a table the schema does not have.
      const Json tables = first ? Json{{"products",
                                        {{{"id", "p0"}, {"name", "Milk"}, {"price_pence", 135}},
                                         {{"id", "p1"}, {"name", "Bread"}},
                                         {{"id", 7}, {"name", "No text id"}}}},
                                       {"upload_errors", {{{"id", "e1"}, {"code", "x"}}}},
                                       {"no_such_table", {{{"id", "x1"}}}}}
                                : Json{{"products", {{{"id", "p2"}, {"name", "Eggs"}}}}};
      const Json body = first ? page("c1", true, tables) : page("c2", false, tables);
      return FakeReply{200, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
    });
    f.fallback->start();
    f.clock.advance(10s);
    QTRY_COMPARE(f.pulls().size(), 1);
    f.clock.advance(1s);
    // The second request goes out only after the first page is stored, so the marker and cursor
    // can be compared directly afterwards, with no retry.
    QTRY_COMPARE(f.pulls().size(), 2);
    // While the first download has pages to come, the marker says so.
    QCOMPARE(f.column("SELECT id || '=' || value FROM rest_pull_state ORDER BY id"),
             QStringList({"cursor-v8=c1", "first-pull=1"}));
    QCOMPARE(f.pulls().at(1).query.queryItemValue("cursor"), QStringLiteral("c1"));
    f.clock.advance(1s);
    QTRY_VERIFY(f.fallback->state().lastPull);

    // IFNULL is needed because joining text with NULL gives NULL, which would blank the whole line
    // for p1 and p2. The old name of p0 is replaced and the row with id 7 is absent.
    QCOMPARE(f.column("SELECT id || ' ' || name || ' ' || IFNULL(price_pence, '') FROM products ORDER BY id"),
             QStringList({"p0 Milk 135", "p1 Bread ", "p2 Eggs "}));
    // The last page moves the cursor to c2 and removes the first-pull marker, which shows the
    // download is complete.
    QCOMPARE(f.column("SELECT id || '=' || value FROM rest_pull_state"), QStringList({"cursor-v8=c2"}));
    QCOMPARE(f.column("SELECT id FROM stock_movements"), QStringList());
    QCOMPARE(f.column("SELECT id FROM upload_errors"), QStringList());
    // Rows written through the views would have been queued here and sent back to the cloud as if
    // the till had made them.
    QCOMPARE(f.column("SELECT count(*) FROM ps_crud"), QStringList({"0"}));
    QVERIFY(f.fallback->state().on);
    QCOMPARE(f.fallback->state().error, std::nullopt);
    QVERIFY(f.fallback->state().fresh());
  }

  void pageIsDroppedWhenTheTillWritesMeanwhile() {
    Fixture f;
    // The two-second delay leaves a gap between request and answer in which the till can make a
    // write of its own.
    f.backend.on("GET", "/sync/pull").delay(2s).reply(200, page("c1", false, {{"products", {{{"id", "p1"}}}}}));
    // tick() starts a run directly, without start() or its 10-second wait. The task stays pending
    // until the clock releases the answer.
    auto run = f.fallback->tick();
    QTRY_COMPARE(f.pulls().size(), 1);
    f.execute("INSERT INTO sales (id, total_pence) VALUES ('s1', 500)");
    f.clock.advance(2s);
    awaitTask(run);
    QCOMPARE(f.column("SELECT id FROM products"), QStringList());
    // The cursor must be dropped together with the rows. If c1 were kept, the next run would go on
    // after this page and p1 would never arrive.
    QCOMPARE(f.column("SELECT id FROM rest_pull_state"), QStringList());
    // The next run sends the sale first and asks for the same page again.
    auto again = f.fallback->tick();
    QTRY_COMPARE(f.pulls().size(), 2);
    f.clock.advance(2s);
    awaitTask(again);
    QVERIFY(!f.pulls().at(1).query.hasQueryItem("cursor"));
    QCOMPARE(f.column("SELECT id FROM products"), QStringList({"p1"}));
  }

  void atMostTwentyPagesARun() {
    Fixture f;
    int served = 0;
    f.backend.on("GET", "/sync/pull").handle([&served](const FakeRequest&) {
      ++served;
      // Each answer claims that more follows, so only the page limit can end the run. The tables
      // are empty because just the cursor matters here.
      const Json body = page(QStringLiteral("c%1").arg(served), true, Json::object());
      return FakeReply{200, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(body.dump())};
    });
    awaitTask(f.fallback->tick());
    QCOMPARE(served, CloudFallback::kMostPagesARun);
    // The cursor of the twentieth page is kept, so a later run can go on from c20 instead of
    // starting again.
    QCOMPARE(f.column("SELECT value FROM rest_pull_state WHERE id = 'cursor-v8'"), QStringList({"c20"}));
  }

  void aPageThatArrivesAfterTheFallbackIsGoneWritesNothing() {
    Fixture f;
    f.backend.on("GET", "/sync/pull")
        .delay(1s)
        .reply(200, page("c1", false, Json{{"products", {{{"id", "p1"}, {"name", "Bread"}}}}}));
    f.fallback->start();
    f.clock.advance(10s);
    QTRY_COMPARE(f.pulls().size(), 1);
    // Destroys the fall-back while its request is still open. The answer comes a second later and
    // must neither touch the database nor use the destroyed object.
    f.fallback.reset();
    f.clock.advance(1s);
    f.settle();
    QCOMPARE(f.column("SELECT id FROM ps_data__products"), QStringList());
    QCOMPARE(f.column("SELECT value FROM rest_pull_state"), QStringList());
  }

  void thirdDistinctDownloadErrorRunsAtOnce() {
    Fixture f;
    f.backend.on("GET", "/sync/pull").reply(200, page("c1", false, Json::object()));
    f.fallback->start();
    const std::exception_ptr first = downloadError("one");
    f.status.set(statusOf(false, false, first));
    // Only downloading changes here, so the count stays at one and "two" makes it two. If the
    // repeat counted, "two" would be the third error and a pull would come too early.
    f.status.set(statusOf(false, true, first));  // the same error again
    f.status.set(statusOf(false, false, downloadError("two")));
    f.settle();
    QCOMPARE(f.pulls().size(), 0);
    f.status.set(statusOf(false, false, downloadError("three")));
    QTRY_COMPARE(f.pulls().size(), 1);
    // Waits until the run has finished, so that the check after the fourth error is not confused
    // by a run still under way.
    QTRY_VERIFY(f.fallback->state().lastPull);
    f.status.set(statusOf(false, false, downloadError("four")));
    f.settle();
    QCOMPARE(f.pulls().size(), 1);
    // Then every 30 seconds; the 10-second first run no longer comes.
    f.clock.advance(10s);
    f.settle();
    QCOMPARE(f.pulls().size(), 1);
    // 10 and 20 seconds make the full 30 since the immediate run, which is when the next one is
    // due.
    f.clock.advance(20s);
    QTRY_COMPARE(f.pulls().size(), 2);
  }

  void failedRunKeepsTheLastPullAndShowsWhy() {
    Fixture f;
    // The cursor is a number and both more and tables are absent, so the answer cannot be used.
    // tick() still completes without throwing, and the failure shows only in the state.
    f.backend.on("GET", "/sync/pull").reply(200, envelopeOk({{"cursor", 5}}));
    awaitTask(f.fallback->tick());
    QVERIFY(f.fallback->state().on);
    QCOMPARE(f.fallback->state().lastPull, std::nullopt);
    QVERIFY(f.fallback->state().error);
    QVERIFY(!f.fallback->state().error->isEmpty());

    f.backend.on("POST", "/sync/upload").reply(503, envelopeError("service_unavailable", "Try later"));
    f.execute("INSERT INTO sales (id, total_pence) VALUES ('s1', 500)");
    // A failed send comes back as text for the user instead of an exception.
    const std::optional<QString> problem = awaitTask(f.fallback->sendUnsent());
    QVERIFY(problem);
    QCOMPARE(problem, friendlyError(std::make_exception_ptr(
                          ApiException(QStringLiteral("service_unavailable"), QStringLiteral("Try later"), 503))));
  }

  void lastSyncOfTakesTheLaterTime_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("downloading");
    QTest::addColumn<int>("clientMinutes");
    QTest::addColumn<int>("pullMinutes");
    QTest::addColumn<int>("shownMinutes");
    QTest::addColumn<bool>("live");
    // Minutes after noon; -1 for none.
    QTest::newRow("connected") << true << false << 5 << 9 << -1 << true;
    // A client that is still downloading does not count as live, so a time is shown: the later of
    // 5 and 9, which is 9.
    QTest::newRow("connected, downloading") << true << true << 5 << 9 << 9 << false;
    QTest::newRow("offline, client later") << false << false << 12 << 9 << 12 << false;
    // With no time from the client, the pull's time is used alone instead of being compared with
    // nothing.
    QTest::newRow("offline, pull only") << false << false << -1 << 9 << 9 << false;
    QTest::newRow("offline, neither") << false << false << -1 << -1 << -1 << false;
  }

  void lastSyncOfTakesTheLaterTime() {
    QFETCH(bool, connected);
    QFETCH(bool, downloading);
    QFETCH(int, clientMinutes);
    QFETCH(int, pullMinutes);
    QFETCH(int, shownMinutes);
    QFETCH(bool, live);
    const Instant noon = Instant(std::chrono::sys_days(std::chrono::year(2025) / 3 / 9)) + 12h;
    // Turns a minute count into a time, with a negative number meaning no time, so that the data
    // table can hold plain integers.
    const auto at = [noon](int minutes) {
      return minutes < 0 ? std::nullopt : std::optional<Instant>(noon + std::chrono::minutes(minutes));
    };
    const auto [time, isLive] = lastSyncOf(statusOf(connected, downloading, nullptr, at(clientMinutes)),
                                           FallbackState{false, at(pullMinutes), std::nullopt});
    QCOMPARE(time, at(shownMinutes));
    QCOMPARE(isLive, live);
  }

  void lastSyncIsWrittenAtMostOnceAMinuteAndNeverGoesBack() {
    FakeClock clock;
    MemoryLocalStore store;
    const Instant t0 = clock.pcNow();
    // Reads the stored document itself, because the keeper's return value may be newer than what
    // it has written.
    const auto written = [&store] {
      const auto document = awaitTask(store.readJson("last_sync"));
      return document ? QString::fromStdString((*document)["at"].get<std::string>()) : QString();
    };
    LastSyncKeeper keeper(store);
    QCOMPARE(awaitTask(keeper.note(t0)), std::optional<Instant>(t0));
    QCOMPARE(written(), isoNow(t0));
    // The keeper answers with the new time at once, but only 30 seconds lie between it and the
    // stored t0, so the store is left alone.
    QCOMPARE(awaitTask(keeper.note(t0 + 30s)), std::optional<Instant>(t0 + 30s));
    QCOMPARE(written(), isoNow(t0));
    // An earlier time is ignored: t0 + 10s still gives t0 + 30s. Passing no time just asks for the
    // latest one known.
    QCOMPARE(awaitTask(keeper.note(t0 + 10s)), std::optional<Instant>(t0 + 30s));
    QCOMPARE(awaitTask(keeper.note(std::nullopt)), std::optional<Instant>(t0 + 30s));
    // 61 seconds after the stored time is past the minute, so this one is written.
    QCOMPARE(awaitTask(keeper.note(t0 + 61s)), std::optional<Instant>(t0 + 61s));
    QCOMPARE(written(), isoNow(t0 + 61s));

    // A second keeper on the same store has nothing in memory, so its answer must come from the
    // written document.
    LastSyncKeeper afterRestart(store);
    QCOMPARE(awaitTask(afterRestart.note(std::nullopt)), std::optional<Instant>(t0 + 61s));
  }

  void keptRowsNeverReplaceTheTills() {
    Fixture f;
    f.execute("INSERT INTO ps_data__products (id, data) VALUES ('p1', '{\"name\": \"Mine\"}')");
    const Json tables = {{"products", {{{"id", "p1"}, {"name", "Theirs"}}, {{"id", "p2"}, {"name", "New"}}}},
                         {"upload_errors", {{{"id", "e1"}}}},
                         {"unknown", {{{"id", "u1"}}}}};
    // Only p2 is counted. The till already has p1, upload_errors is never filled from the cloud's
    // rows, and the unknown table is skipped.
    QCOMPARE(awaitTask(keepSyncedRows(*f.db, tables)), 1);
    // Something other than an object of tables keeps nothing and does not throw.
    QCOMPARE(awaitTask(keepSyncedRows(*f.db, Json::array())), 0);
    QCOMPARE(f.column("SELECT id || ' ' || name FROM products ORDER BY id"), QStringList({"p1 Mine", "p2 New"}));
    QCOMPARE(f.column("SELECT count(*) FROM ps_crud"), QStringList({"0"}));
    QCOMPARE(f.column("SELECT count(*) FROM upload_errors"), QStringList({"0"}));
  }

  void shopZoneComesFromTheShopThenTheOrganisation() {
    Fixture f;
    // With no shop or organisation rows yet, the zone falls back to Europe/London.
    awaitTask(useShopZone(*f.db, sampleTillIdentity()));
    QCOMPARE(shopTimeZoneName(), QStringLiteral("Europe/London"));
    awaitTask(keepSyncedRows(
        *f.db,
        Json{{"sites", {{{"id", "s1"}, {"name", "High Street"}, {"timezone", ""}}}},
             {"organisation_settings", {{{"id", "os1"}, {"organisation_id", "o1"}, {"timezone", "Europe/Dublin"}}}}}));
    // The site's empty timezone counts as none, so the organisation's Dublin is taken.
    awaitTask(useShopZone(*f.db, sampleTillIdentity()));
    QCOMPARE(shopTimeZoneName(), QStringLiteral("Europe/Dublin"));

    const std::unique_ptr<WatchedQuery> watch = watchShopZone(*f.db, sampleTillIdentity());
    QTRY_VERIFY(watch->hasResult());
    QCOMPARE(shopZoneOf(watch->rows()), std::optional<QString>("Europe/Dublin"));
    // Changes the stored JSON directly. The watch has to notice this without being asked, and the
    // shop's own zone now wins over the organisation's.
    f.execute("UPDATE ps_data__sites SET data = json_set(data, '$.timezone', 'Europe/Lisbon') WHERE id = 's1'");
    QTRY_COMPARE(shopZoneOf(watch->rows()), std::optional<QString>("Europe/Lisbon"));
  }

  void sqlPiecesForOtherQueries() {
    // Joining on a single picked row keeps one result line per product even if site_products holds
    // several rows for it.
    QCOMPARE(shopRowJoin("sp", "p.id"),
             QStringLiteral("LEFT JOIN site_products sp ON sp.id = (SELECT r.id FROM site_products r WHERE "
                            "r.product_id = p.id LIMIT 1)"));
    // A reason can be referred to by its own id or by its shared key, so the piece must match
    // either.
    QVERIFY(reasonRowOf().contains("x.id = c.reason_id OR x.shared_key = c.reason_id"));
  }
};

QTEST_GUILESS_MAIN(TestCloudFallback)
#include "tst_cloud_fallback.moc"
