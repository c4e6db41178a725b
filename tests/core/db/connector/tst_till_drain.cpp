// The drain of a previous till's unsent sales: sent with the old credential
// and then cleared, kept trying while the network is down (and setting the PC
// up held back meanwhile), stuck when the old credential is refused too, and
// after set-up another till's data cleared with a word on what was left out.
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/connector/pos_connector.h"
#include "core/db/connector/sync_log.h"
#include "core/db/connector/till_drain.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "core/till/till_store.h"
#include "keelson/api/api_client.h"
#include "keelson/errors.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

const QString kStillSending =
    QStringLiteral("This PC is still sending its last sales. Connect it to the internet, then try again.");

// A till database with unsent changes, its recorded owner and the drain that works on them. The
// drain holds references to the client and the connector, so it is declared after them and
// destroyed before them. Problems reported through the global error listeners are collected in
// reports.
struct Fixture : TillFixture {
  std::unique_ptr<SyncClient> client;
  std::unique_ptr<PosConnector> connector;
  std::unique_ptr<TillDrain> drain;
  QStringList reports;

  // Till t1 recorded 12 sales, then the cloud refused it.
  explicit Fixture(bool refused = true) {
    resetSyncLogForTests();
    errorListeners().push_back([this](const QString& where, const std::exception_ptr& error, const ErrorStack&) {
      reports << where + QStringLiteral(": ") + errorText(error);
    });
    awaitTask(till.setDatabaseOwner("o1", "t1"));
    client = std::make_unique<SyncClient>(db);
    connector = std::make_unique<PosConnector>(
        api, [] {}, till);
    drain = std::make_unique<TillDrain>(*client, *connector, till);
    // Written straight into the table behind the products view, so the row counts as downloaded
    // and adds nothing to the upload queue.
    execute("INSERT INTO ps_data__products (id, data) VALUES ('p1', '{}')");
    execute("INSERT INTO shifts (id, till_id) VALUES ('sh1', 't1')");
    // Adds s1 to s11, which is 11 sales; with the shift above that makes the 12 queued changes the
    // tests count on.
    for (int i = 1; i < 12; ++i) execute(QStringLiteral("INSERT INTO sales (id) VALUES ('s%1')").arg(i));
    // Without this the till has data and an owner but no drain, the state the set-up cases need.
    if (refused) awaitTask(till.startDrain());
  }
  // Removes the last listener in the list, so a listener added later by a test has to be gone by
  // then.
  ~Fixture() { errorListeners().pop_back(); }

  void execute(const QString& sql) { awaitTask(db->execute(sql)); }
  // A missing figure becomes -1, so it can't pass for an empty table.
  int count(const QString& sql) { return int(awaitTask(db->get(sql)).integer(u"n").value_or(-1)); }
  int queued() { return int(awaitTask(db->uploadQueueCount())); }
  int uploads() { return int(backend.requestsTo(QStringLiteral("/sync/upload")).size()); }
  void acceptUploads() {
    backend.on("POST", "/sync/upload").reply(200, envelopeOk({{"tillRemoved", false}, {"rejected", Json::array()}}));
  }
};

}  // namespace

// Follows the drain from its start to one of its ends: sent and cleared, still trying, or stuck.
// beforeSetUp decides whether set-up may go ahead and afterSetUp what happens to the data that is
// still there. The drain works in the event loop, hence the QTRY checks after start.
class TestTillDrain : public QObject {
  Q_OBJECT
 private slots:
  void sendsWithTheOldCredentialThenClears() {
    Fixture f;
    f.acceptUploads();
    QCOMPARE(f.queued(), 12);
    f.drain->start();
    QTRY_COMPARE(f.queued(), 0);
    QTRY_VERIFY(!f.drain->started());
    // One request for each queued change.
    QCOMPARE(f.uploads(), 12);
    for (const FakeRequest& request : f.backend.requests()) {
      // The credential the till was refused with is still the one that signs the uploads.
      QCOMPARE(request.header("authorization"), std::optional<QByteArray>("Till t1:secret"));
    }
    QCOMPARE(f.count("SELECT count(*) AS n FROM products"), 0);
    QCOMPARE(awaitTask(f.till.drain()), std::nullopt);
    // Nothing is left to hold set-up back.
    awaitTask(f.drain->beforeSetUp());
    QVERIFY(awaitTask(f.drain->run()));
  }

  void keepsTryingWhileTheNetworkIsDown() {
    Fixture f;
    f.backend.on("POST", "/sync/upload").closeConnection();
    f.drain->start();
    QTRY_VERIFY(f.uploads() >= 1);
    try {
      awaitTask(f.drain->beforeSetUp());
      QFAIL("set-up went ahead with sales still to send");
    } catch (const StaffMessageException& error) {
      // The exact sentence matters, as this is the message meant for staff.
      QCOMPARE(error.message(), kStillSending);
    }
    QVERIFY(f.drain->started());
    QCOMPARE(f.queued(), 12);
    // The drain stays recorded in the till store as well, not only in the running object.
    QVERIFY(awaitTask(f.till.drain()));

    f.acceptUploads();
    // Nothing is retried until fake time reaches the next interval.
    f.clock.advance(TillDrain::kInterval);
    QTRY_COMPARE(f.queued(), 0);
    QTRY_VERIFY(!f.drain->started());
    awaitTask(f.drain->beforeSetUp());
  }

  void passesRunOneAtATime() {
    Fixture f;
    f.acceptUploads();
    f.backend.on("POST", "/sync/upload").delay(1s);
    // Both runs are started before either is awaited, so the second meets the first still at work.
    auto first = f.drain->run();
    auto second = f.drain->run();
    QTRY_COMPARE(f.uploads(), 1);
    for (int i = 0; i < 12; ++i) {
      f.clock.advance(1s);
      // One upload is out at the start and each second answers it and lets the next one go: 2
      // after the first step, 12 after the eleventh, and still 12 after the last. Two passes side
      // by side would send more than one per step.
      QTRY_COMPARE(f.uploads(), std::min(i + 2, 12));
    }
    QVERIFY(awaitTask(first));
    QVERIFY(awaitTask(second));
    QCOMPARE(f.uploads(), 12);
  }

  void stuckWhenTheOldCredentialIsRefusedToo() {
    Fixture f;
    f.backend.on("POST", "/sync/upload")
        .reply(401, envelopeError("till_refused", "No", Json{{"reason", "taken_over"}}));
    f.drain->start();
    QTRY_VERIFY(!f.drain->started());
    QVERIFY(awaitTask(f.till.drain())->stuck);
    // Being stuck deletes nothing; the changes wait for what set-up decides.
    QCOMPARE(f.queued(), 12);
    // A stuck drain holds nothing back, and the same till set up again keeps its data.
    awaitTask(f.drain->beforeSetUp());
    // The till comes first here, while setDatabaseOwner and DatabaseOwner take the organisation
    // first. Both are strings, so the compiler won't notice a swap.
    awaitTask(f.drain->afterSetUp("t1", "o1"));
    QCOMPARE(f.queued(), 12);
    QCOMPARE(f.count("SELECT count(*) AS n FROM products"), 1);
    QCOMPARE(awaitTask(f.till.drain()), std::nullopt);
    QCOMPARE(awaitTask(f.till.databaseOwner()), std::optional(DatabaseOwner{"o1", "t1"}));
    QCOMPARE(f.reports, QStringList());
  }

  void anotherTillNeverInheritsTheData_data() {
    QTest::addColumn<bool>("refused");
    // The test only looks at whether this is empty. The fixture has already recorded o1/t1, so
    // another text here would not change the owner.
    QTest::addColumn<QString>("owner");  // "org/till", or empty for none
    QTest::addColumn<QString>("tillId");
    QTest::addColumn<QString>("organisationId");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("stuck drain of another till") << true << "o1/t1"
                                                 << "t2"
                                                 << "o1" << true;
    QTest::newRow("owner is another till") << false << "o1/t1"
                                           << "t2"
                                           << "o1" << true;
    // The till id matches but the organisation doesn't: both must agree for the data to stay.
    QTest::newRow("owner is another business") << false << "o1/t1"
                                               << "t1"
                                               << "o2" << true;
    QTest::newRow("owner is this till") << false << "o1/t1"
                                        << "t1"
                                        << "o1" << false;
    // With no owner recorded, the shift's till_id of t1 tells whose data this is.
    QTest::newRow("no owner, another till's shift") << false << ""
                                                    << "t2"
                                                    << "o1" << true;
    QTest::newRow("no owner, only this till's shifts") << false << ""
                                                       << "t1"
                                                       << "o1" << false;
  }

  void anotherTillNeverInheritsTheData() {
    QFETCH(bool, refused);
    QFETCH(QString, owner);
    QFETCH(QString, tillId);
    QFETCH(QString, organisationId);
    QFETCH(bool, cleared);
    Fixture f(refused);
    // The fixture started the drain; this puts it in the stuck state without any upload being
    // tried.
    if (refused) awaitTask(f.till.markDrainStuck());
    if (owner.isEmpty()) awaitTask(f.till.forgetDatabaseOwner());
    // A basket left open belongs to the previous till too, so it has to go or stay together with
    // the database rows.
    awaitTask(f.store.writeJson("open_basket", Json{{"basket", Json::object()}}));

    awaitTask(f.drain->afterSetUp(tillId, organisationId));
    QCOMPARE(f.queued(), cleared ? 0 : 12);
    QCOMPARE(f.count("SELECT count(*) AS n FROM products"), cleared ? 0 : 1);
    QCOMPARE(awaitTask(f.store.readJson("open_basket")).has_value(), !cleared);
    // The 12 is the queue's length before clearing, as afterwards it is 0. Keeping the data
    // reports nothing.
    QCOMPARE(f.reports, cleared ? QStringList{"till set up for another till: 12 unsent changes from the previous till "
                                              "were left out"}
                                : QStringList());
    // Whether cleared or kept, the database now belongs to the till just set up, and no drain is
    // left over.
    QCOMPARE(awaitTask(f.till.databaseOwner()), std::optional(DatabaseOwner{organisationId, tillId}));
    QCOMPARE(awaitTask(f.till.drain()), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestTillDrain)
#include "tst_till_drain.moc"
