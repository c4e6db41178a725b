// The till snapshot over a real till database: queued transactions grouped
// and labelled, what the backend refused, the last journal row that got
// through (kept when uploaded rows are deleted), the last upload problem,
// and a problem listed for each part that fails while the rest still comes.
#include <QTest>

#include "core/data/powersync_till_snapshot_repository.h"
#include "core/db/client_schema.h"
#include "core/db/connector/last_sent_journal.h"
#include "core/db/sync/sync_database.h"
#include "core/hardware/device_log.h"
#include "core/hardware/till_snapshot.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using Json = nlohmann::ordered_json;

namespace {

// The till database's facts, with one read made to fail on purpose.
class FailingFacts final : public TillSnapshotRepository {
 public:
  // The handle is shared, so this class and the fixture work on the same open database. Each read
  // first passes its part's name to failIf and then goes on to the real repository, so the parts
  // not named still give true data.
  explicit FailingFacts(std::shared_ptr<SyncDatabase> db) : _facts(std::move(db)) {}

  // The read that fails ("waiting", "waiting count", "not accepted", "last
  // sent", "database size"), and the failure's text.
  QString failing;
  QString failure;

  QCoro::Task<QList<QueuedTransaction>> waiting() override {
    // Checked inside the coroutine, so the error comes out where the read is awaited, just as a
    // failing query's would.
    failIf(QStringLiteral("waiting"));
    co_return co_await _facts.waiting();
  }
  QCoro::Task<qint64> waitingCount() override {
    failIf(QStringLiteral("waiting count"));
    co_return co_await _facts.waitingCount();
  }
  QCoro::Task<QList<RefusedUpload>> refusedUploads() override {
    failIf(QStringLiteral("not accepted"));
    co_return co_await _facts.refusedUploads();
  }
  QCoro::Task<std::optional<QString>> lastSentJournalAt() override {
    failIf(QStringLiteral("last sent"));
    co_return co_await _facts.lastSentJournalAt();
  }
  QCoro::Task<std::optional<qint64>> databaseBytes() override {
    failIf(QStringLiteral("database size"));
    co_return co_await _facts.databaseBytes();
  }

 private:
  // An empty failing matches no part, since the reads pass names that are not empty. That is how
  // the fixture starts, so nothing fails until a test asks for it.
  void failIf(const QString& part) const {
    if (part == failing) throw std::runtime_error(failure.toStdString());
  }

  PowerSyncTillSnapshotRepository _facts;
};

// Members are built in the order written: the folder before the database file in it, and db before
// facts, which is given it. The destructor first waits for the database to close; then the members
// go in reverse, so the folder is dropped last. Keep that order when adding a member.
struct Fixture {
  TempAppFolder folder;
  FakeClock clock;
  std::shared_ptr<SyncDatabase> db = awaitTask(SyncDatabase::open(SyncOpenOptions{
      folder.file("pos.db"), QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('c'))), clientSchema(), {}}));
  DeviceLog log;
  // Only st-1 has a name, so another id, such as st-9 below, leaves the staff out of the snapshot.
  QHash<QString, QString> staff{{QStringLiteral("st-1"), QStringLiteral("Priya")}};
  Json sync = Json{{"mode", "powersync"}, {"online", true}};
  Json pc = Json{{"version", "1.7.0+211"}, {"os", "windows"}};
  FailingFacts facts{db};

  ~Fixture() { awaitTask(db->close()); }

  void run(const QString& sql) { awaitTask(db->execute(sql)); }
  // Statements in one write transaction: one queued transaction.
  void transaction(QStringList statements) {
    // Both the lambda and the statements it refers to live in this function. That holds only
    // because awaitTask does not return until the transaction is finished.
    auto write = [&statements](WriteContext& tx) -> QCoro::Task<> {
      for (const QString& sql : statements) co_await tx.execute(sql);
    };
    awaitTask(db->writeTransaction(write));
  }
  // Built afresh from the current members on each call, so a test can change the data and take a
  // second snapshot.
  Json snapshot() { return awaitTask(buildTillSnapshot(log, pc, facts, staff, sync)); }
};

// ordered_json keeps keys in the order they were added, so comparing the text pins the order of
// the keys as well as the values.
QString text(const Json& json) { return QString::fromStdString(json.dump()); }

}  // namespace

// A test that needs the database makes its own Fixture on the stack, and so starts with an empty
// queue and log.
class TestTillSnapshot : public QObject {
  Q_OBJECT
 private slots:
  void init() { resetShopTimeForTests(); }

  void waitingTransactionsAreGroupedAndLabelled() {
    Fixture f;
    // Four rows in one transaction: a sale, two lines from a single INSERT, and a journal row.
    // They have to come out as one entry.
    f.transaction({
        "INSERT INTO sales (id, staff_id, receipt_number, total_pence, occurred_at) "
        "VALUES ('s1', 'st-1', 'A-12', 1250, '2025-03-09T10:00:00.000Z')",
        "INSERT INTO sale_lines (id, sale_id, name) VALUES ('l1', 's1', 'Milk'), ('l2', 's1', 'Bread')",
        "INSERT INTO till_transactions (id, seq, kind, staff_id, occurred_at) "
        "VALUES ('j7', 7, 'sale', 'st-1', '2025-03-09T10:00:01.000Z')",
    });
    f.transaction(
        {"INSERT INTO stock_movements (id, staff_id, occurred_at) "
         "VALUES ('m1', 'st-9', '2025-03-09T10:05:00.000Z')"});
    f.transaction({"INSERT INTO stock_counts (id) VALUES ('c1')"});

    const Json snapshot = f.snapshot();
    // The first entry takes its time, number and pence from the sale and journalNo from the
    // journal row's seq; the time is the sale's 10:00:00, not the journal's 10:00:01. The stock
    // entry has no staff, as st-9 has no name, and the count has no time, so its "at" is null.
    QCOMPARE(text(snapshot["waiting"]),
             QStringLiteral(R"([{"at":"2025-03-09T10:00:00.000Z","what":"Sale","number":"A-12","pence":1250,)"
                            R"("journalNo":7,"rows":4,"staff":"Priya"},)"
                            R"({"at":"2025-03-09T10:05:00.000Z","what":"Stock","rows":1},)"
                            R"({"at":null,"what":"Till record","rows":1}])"));
    // The total counts transactions, not rows: 3, although 4 + 1 + 1 = 6 rows are queued.
    QCOMPARE(snapshot["waitingTotal"].get<int>(), 3);
    QVERIFY(!snapshot.contains("problems"));
  }

  void labelsOfQueuedTypes_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("label");
    QTest::newRow("sale") << "sales"
                          << "Sale";
    QTest::newRow("refund") << "sale_returns"
                            << "Refund";
    QTest::newRow("void") << "sale_voids"
                          << "Void";
    QTest::newRow("cash") << "cash_movements"
                          << "Cash in or out";
    QTest::newRow("shift") << "shifts"
                           << "Open or close till";
    QTest::newRow("hold") << "held_sales"
                          << "Hold";
    QTest::newRow("stock") << "stock_movements"
                           << "Stock";
    QTest::newRow("journal") << "till_journal"
                             << "Till journal";
    QTest::newRow("anything else") << "stock_counts"
                                   << "Till record";
  }
  void labelsOfQueuedTypes() {
    QFETCH(QString, type);
    QFETCH(QString, label);
    QCOMPARE(waitingLabel(type), label);
  }

  void anEmptyQueueAndTheLastJournalRowThatGotThrough() {
    Fixture f;
    // A journal row that came down from the cloud, never queued.
    f.run(
        "INSERT INTO ps_data__till_transactions (id, data) "
        "VALUES ('j1', json_object('seq', 1, 'occurred_at', '2025-03-09T09:00:00.000Z'))");
    QCOMPARE(text(f.snapshot()["sync"]),
             QStringLiteral(R"({"mode":"powersync","online":true,"lastSentAt":"2025-03-09T09:00:00.000Z"})"));

    // A row of this till, uploaded and then deleted from the till: its time
    // is kept beside the deletion and still reported.
    f.transaction(
        {"INSERT INTO till_transactions (id, seq, occurred_at) "
         "VALUES ('j2', 2, '2025-03-09T10:30:00.250Z')"});
    // Plays the end of an upload: the row goes from the table behind the view, which queues no
    // delete, and ps_crud, the upload queue, is emptied. The time is kept in the same transaction,
    // so it cannot be lost between the two.
    auto forget = [](WriteContext& tx) -> QCoro::Task<> {
      co_await tx.execute(QStringLiteral("DELETE FROM ps_data__till_transactions WHERE id = 'j2'"));
      co_await tx.execute(QStringLiteral("DELETE FROM ps_crud"));
      // The later time goes in first. The second, .2, means 200 ms and is older than .250, yet as
      // plain text it sorts after it, because Z comes after 5. The times therefore have to be
      // compared as times, not as strings.
      co_await keepLastSentJournal(tx, QStringLiteral("2025-03-09T10:30:00.250Z"));
      // An older row uploaded later never moves it back.
      co_await keepLastSentJournal(tx, QStringLiteral("2025-03-09T10:30:00.2Z"));
    };
    awaitTask(f.db->writeTransaction(forget));
    const Json snapshot = f.snapshot();
    QCOMPARE(text(snapshot["waiting"]), QStringLiteral("[]"));
    QCOMPARE(snapshot["waitingTotal"].get<int>(), 0);
    // The row j1 from 09:00 is still in the database, but the kept time is later and wins.
    QCOMPARE(QString::fromStdString(snapshot["sync"]["lastSentAt"].get<std::string>()),
             QStringLiteral("2025-03-09T10:30:00.250Z"));
    QCOMPARE(awaitTask(lastSentJournal(*f.db)), std::optional<QString>("2025-03-09T10:30:00.250Z"));
  }

  void refusedRowsAndTheLastUploadProblem() {
    Fixture f;
    f.run(
        "INSERT INTO upload_errors (id, table_name, row_id, code, message, created_at) VALUES "
        "('e1', 'sales', 's1', 'invalid', 'Bad total', '2025-03-09T09:00:00.000Z'), "
        "('e2', 'shifts', 'h1', 'conflict', 'Closed', '2025-03-09T11:00:00.000Z')");
    // Of the three entries only this one is an upload problem: the second is a printer's failure,
    // and the third is an upload that worked. That later success does not clear the earlier
    // problem.
    DeviceLogEntry upload = DeviceLog::newEntry(LogSource::app, QStringLiteral("sync · upload"), false);
    upload.code = QStringLiteral("internal_error 500");
    upload.detail = QStringLiteral("request r-1");
    f.log.add(upload);
    f.log.add(DeviceLog::newEntry(LogSource::printer, QStringLiteral("print"), false));
    f.log.add(DeviceLog::newEntry(LogSource::app, QStringLiteral("sync · upload"), true));

    const Json snapshot = f.snapshot();
    // Inserted oldest first, listed newest first.
    QCOMPARE(
        text(snapshot["notAccepted"]),
        QStringLiteral(
            R"([{"at":"2025-03-09T11:00:00.000Z","table":"shifts","rowId":"h1","code":"conflict","message":"Closed"},)"
            R"({"at":"2025-03-09T09:00:00.000Z","table":"sales","rowId":"s1","code":"invalid",)"
            R"("message":"Bad total"}])"));
    // The time, 12:00, comes from the fixture's fake clock, which nothing here moves.
    QCOMPARE(text(snapshot["lastUploadProblem"]),
             QStringLiteral(R"({"at":"2025-03-09T12:00:00.000Z","op":"sync · upload","code":"internal_error 500",)"
                            R"("detail":"request r-1"})"));
    QVERIFY(snapshot["pc"]["databaseBytes"].get<qint64>() > 0);
    QStringList keys;
    for (const auto& [key, value] : snapshot.items()) keys << QString::fromStdString(key);
    QCOMPARE(keys, QStringList({"waiting", "waitingTotal", "lastUploadProblem", "notAccepted", "sync", "pc"}));
  }

  void aFailingPartIsListedAndTheRestStillComes_data() {
    QTest::addColumn<QString>("setUp");    // a statement, or empty
    QTest::addColumn<QString>("failing");  // a part whose read fails, or empty
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("reported");
    // Dropping the view makes the real query fail inside SQLite. Failing is empty in this row, so
    // the wrapper throws nothing.
    QTest::newRow("refused rows' table missing") << "DROP VIEW upload_errors"
                                                 << ""
                                                 << "not accepted: no such table: upload_errors"
                                                 << "till snapshot · not accepted";
    // The error text holds a number shaped like a card's, to show that it does not reach the
    // snapshot.
    QTest::newRow("waiting, with a card number in the error") << ""
                                                              << "waiting"
                                                              << "waiting: bad row 4111 1111 1111 1111"
                                                              << "till snapshot · waiting";
  }
  void aFailingPartIsListedAndTheRestStillComes() {
    QFETCH(QString, setUp);
    QFETCH(QString, failing);
    QFETCH(QString, problem);
    QFETCH(QString, reported);
    Fixture f;
    // Queued before the set-up statement, so one transaction is waiting in both rows.
    f.transaction({"INSERT INTO sales (id) VALUES ('s1')"});
    if (!setUp.isEmpty()) f.run(setUp);
    f.facts.failing = failing;
    f.facts.failure = QStringLiteral("bad row 4111 1111 1111 1111");
    QStringList reports;
    errorListeners().push_back(
        [&](const QString& where, const std::exception_ptr&, const ErrorStack&) { reports << where; });
    const Json snapshot = f.snapshot();
    // Taken off before the first check. QCOMPARE returns from the function when it fails, and the
    // listener would then stay in the shared list holding a reference to the dead reports.
    errorListeners().pop_back();

    QCOMPARE(reports, QStringList{reported});
    QCOMPARE(snapshot["problems"].size(), std::size_t(1));
    const QString listed = QString::fromStdString(snapshot["problems"][0].get<std::string>());
    // Both sides go through redact, so this check alone would pass if redact did nothing. The next
    // one makes sure the digits are really gone.
    QCOMPARE(listed, redact(problem));
    QVERIFY(!listed.contains(QStringLiteral("4111")));
    // The count is a read of its own, so it is still 1 when the list of waiting transactions
    // fails.
    QCOMPARE(snapshot["waitingTotal"].get<int>(), 1);
    // Still an array in the row where its own read fails, so a reader of the snapshot need not
    // handle a missing key.
    QVERIFY(snapshot["notAccepted"].is_array());
    QVERIFY(snapshot["pc"].contains("databaseBytes"));
  }

  void theCallersFacts() {
    const auto staff = staffNamesOf(Json::parse(
        R"({"staff":[{"id":"a","displayName":"Al","name":"Alan"},{"id":"b","name":"Bea"},{"id":"c"},{"id":4},"x"]})"));
    // Three of the five entries count: the numeric id and the bare string are skipped. displayName
    // wins over name, and "c", with neither, keeps an empty name.
    QCOMPARE(staff.size(), 3);
    QCOMPARE(staff.value("a"), QStringLiteral("Al"));
    QCOMPARE(staff.value("b"), QStringLiteral("Bea"));
    QCOMPARE(staff.value("c"), QString(""));
    QVERIFY(staffNamesOf(std::nullopt).isEmpty());

    SnapshotPc facts;
    facts.tillName = QStringLiteral("Front till");
    facts.database = QStringLiteral("encrypted");
    facts.clockReport = Json{{"clockDifferenceSeconds", -7}};
    const Json pc = snapshotPcMap(facts);
    QStringList keys;
    for (const auto& [key, value] : pc.items()) keys << QString::fromStdString(key);
    // The clock report's key sits beside the others, not nested under a name of its own. Version,
    // os and hostname are there although the test set none of them.
    QCOMPARE(keys, QStringList({"version", "os", "hostname", "till", "database", "clockDifferenceSeconds"}));
    QCOMPARE(QString::fromStdString(pc["os"].get<std::string>()), QStringLiteral("windows"));
  }
};

QTEST_GUILESS_MAIN(TestTillSnapshot)
#include "tst_till_snapshot.moc"
