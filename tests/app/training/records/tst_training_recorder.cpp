// The training records: which queued changes make a record and which number
// it carries (a table of change lists), and the recorder over a real training
// database and till database: one row per transaction, written once; a
// printed report; nothing recorded and no numbers kept for an idle
// training; the practice numbers carried on to the next training on the same
// till and not to another till's; and the once-a-second saves.
#include <QTest>

#include "app/training/container/training_database.h"
#include "app/training/records/training_recorder.h"
#include "core/db/pos_database.h"
#include "core/db/sync/sync_database.h"
#include "core/db/till_audit.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using Json = nlohmann::ordered_json;
// Exercises the recorder in two layers. The table hands lists of queued changes straight to
// trainingRecordsOf and compares the result as flat strings, while the database tests let
// sellInTraining write a real sale and then read what the recorder left in the till database and
// the local store. Both databases are opened on one in-memory store before each test, which is how
// numbers kept by one recorder can reach the next. In the tests that start a recorder, start() is
// awaited before the first sale and close() after the last, since closing also writes what has not
// been saved yet.
Q_DECLARE_METATYPE(QList<QueuedChange>)
Q_DECLARE_METATYPE(QList<TrainingRecord>)

namespace {

// With no data given, the default is a null Json, which is turned into an empty object. That
// matches what queuedChangeOf gives for a queue row without data, so the two compare equal.
QueuedChange change(qint64 queued, std::optional<qint64> group, const char* table, const char* id, Json data = {},
                    const char* op = "PUT") {
  return QueuedChange{.queued = queued,
                      .group = group,
                      .table = QString::fromUtf8(table),
                      .op = QString::fromUtf8(op),
                      .id = QString::fromUtf8(id),
                      .data = data.is_null() ? Json::object() : data};
}

// The id is the audit row's own and ends up as the record's id, while recordId names the row the
// transaction is about, which is how the record finds its changes. The amount is fixed at 300
// pence, the same as the sale total in sellInTraining.
QueuedChange audit(qint64 queued, std::optional<qint64> group, const char* id, const char* kind, const char* recordId) {
  return change(queued, group, "till_transactions", id,
                {{"kind", kind},
                 {"record_id", recordId},
                 {"staff_id", "staff-1"},
                 {"amount_pence", 300},
                 {"occurred_at", "2025-03-09T12:00:00.000Z"}});
}

// Keeps the order of the list, so the table also checks the order in which a record lists its
// changes.
QStringList idsOf(const QList<QueuedChange>& changes) {
  QStringList ids;
  for (const QueuedChange& one : changes) ids << one.id;
  return ids;
}

// The defaults give till-3, the id expected in the kept numbers document. Tests that sell call
// forTraining() on the result first.
TillIdentity shopTill(const QString& tillId = QStringLiteral("till-3")) {
  TillIdentity identity;
  identity.tillId = tillId;
  identity.tillNumber = 3;
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  return identity;
}

// A practice sale as the sale records write it: the number taken, the sale
// and its line, and the audit row, in one write transaction.
QString sellInTraining(SyncDatabase& db, const TillIdentity& identity) {
  // The coroutine captures its arguments by reference, which holds because awaitTask does not
  // return until the transaction has finished.
  return awaitTask(db.writeTransaction([&](WriteContext& tx) -> QCoro::Task<QString> {
    const qint64 seq = co_await TillAudit::take(tx, identity, TillNumber::receipt);
    // Pads the count with zeros to five digits, so a count of 2 gives P3-00002.
    const QString number = QStringLiteral("P3-%1").arg(seq, 5, 10, QLatin1Char('0'));
    // The ids come from the number taken, so two sales in one training database get different
    // keys: sale-1, then sale-2.
    const QString saleId = QStringLiteral("sale-%1").arg(seq);
    QVariantList sale{saleId, number, seq, 300};
    co_await tx.execute(
        QStringLiteral("INSERT INTO sales (id, receipt_number, receipt_seq, total_pence) VALUES (?, ?, ?, ?)"), sale);
    QVariantList line{saleId + "-line", saleId, 300};
    co_await tx.execute(QStringLiteral("INSERT INTO sale_lines (id, sale_id, total_pence) VALUES (?, ?, ?)"), line);
    const JournalEntryOptions options{.amountPence = 300};
    // The audit row names saleId as its record, which ties the sale and its line to one record.
    // Without it the recorder would have no transaction to claim them.
    co_await TillAudit::append(tx, identity, TillTransactionKind::sale, saleId, QStringLiteral("staff-1"), options);
    co_return number;
  }));
}

}  // namespace

class TestTrainingRecorder : public QObject {
  Q_OBJECT

 private slots:
  // QTest calls this before each test function and each row of a data table, so no numbers or
  // records leak from one case to the next.
  void init() {
    _folder = std::make_unique<TempAppFolder>();
    _store = std::make_shared<MemoryLocalStore>();
    _till = awaitTask(openPosDatabase(*_store)).db;
    _training = awaitTask(openTrainingDatabase(*_store));
  }

  void cleanup() {
    // The close takes the struct by move, so the member is emptied afterwards. The check on db
    // covers a test that failed between closing its training database and opening another.
    if (_training.db) awaitTask(closeTrainingDatabase(std::move(_training)));
    _training = {};
    // Both databases are closed before the store and the folder they were opened with are let go.
    awaitTask(_till->close());
    _till.reset();
    _store.reset();
    _folder.reset();
  }

  void recordsOfChanges_data() {
    QTest::addColumn<QList<QueuedChange>>("changes");
    // Per record: id, kind, number, the ids of its changes.
    QTest::addColumn<QStringList>("records");

    // The audit row tt1 gives the record its id and kind but is not listed among the changes: four
    // queued changes make one record holding three.
    QTest::newRow("a sale written in one transaction")
        << QList<QueuedChange>{change(1, 7, "sales", "s1", {{"receipt_number", "P3-00001"}}),
                               change(2, 7, "sale_lines", "l1", {{"sale_id", "s1"}}),
                               change(3, 7, "sale_payments", "p1"), audit(4, 7, "tt1", "sale", "s1")}
        << QStringList{"tt1|sale|P3-00001|s1,l1,p1"};
    // The held sale is in group 5 and its audit row in group 6, so matching by group alone would
    // miss it. The record id h1 makes the link, and the empty third part means no number.
    QTest::newRow("the audited row is claimed from another write transaction")
        << QList<QueuedChange>{change(1, 5, "held_sales", "h1"), audit(2, 6, "tt1", "park", "h1")}
        << QStringList{"tt1|park||h1"};
    // All four changes share group 9. If the first transaction simply took its whole group, tt1
    // would get m1 and m2 and leave tt2 with nothing.
    QTest::newRow("each change goes to one transaction, its own row first")
        << QList<QueuedChange>{change(1, 9, "cash_movements", "m1"), change(2, 9, "cash_movements", "m2"),
                               audit(3, 9, "tt1", "paid_out", "m1"), audit(4, 9, "tt2", "paid_out", "m2")}
        << QStringList{"tt1|paid_out||m1", "tt2|paid_out||m2"};
    // Both returns are claimed, r0 first, yet the audit row names r1. The number is therefore r1's
    // P3-R00002 and not P3-00009 from the earlier change.
    QTest::newRow("the record's own row decides its number")
        << QList<QueuedChange>{change(1, 3, "sale_returns", "r0", {{"receipt_number", "P3-00009"}}),
                               change(2, 3, "sale_returns", "r1", {{"return_number", "P3-R00002"}}),
                               audit(3, 3, "tt1", "refund", "r1")}
        << QStringList{"tt1|refund|P3-R00002|r0,r1"};
    // The report is queued first and shares group 4 with the shift close, yet it stays out of
    // tt1's changes and becomes a record of its own, listed after it. Its kind z gives z_slip.
    QTest::newRow("a printed report, never claimed by a transaction")
        << QList<QueuedChange>{change(1, 4, "shift_reports", "rep1",
                                      {{"kind", "z"},
                                       {"shift_id", "shift-1"},
                                       {"report_number", "P3-Z0004"},
                                       {"printed_by", "staff-2"},
                                       {"takings_pence", 1250},
                                       {"printed_at", "2025-03-09T18:00:00.000Z"}}),
                               change(2, 4, "shifts", "shift-1"), audit(3, 4, "tt1", "shift_close", "shift-1")}
        << QStringList{"tt1|shift_close||shift-1", "rep1|z_slip|P3-Z0004|rep1"};
    // Three ways to be left out: a sale whose group has no audit row, a change with no group at
    // all, and a report row that was patched rather than put.
    QTest::newRow("changes no transaction claims are not recorded")
        << QList<QueuedChange>{change(1, 1, "sales", "s1", {{"receipt_number", "P3-00001"}}),
                               change(2, std::nullopt, "till_journal", "j1"),
                               change(3, 2, "shift_reports", "rep1", {{"kind", "x"}}, "PATCH")}
        << QStringList{};
  }

  void recordsOfChanges() {
    QFETCH(QList<QueuedChange>, changes);
    QFETCH(QStringList, records);
    QStringList made;
    for (const TrainingRecord& record : trainingRecordsOf(changes)) {
      // A missing number is written as empty text, so tt1 with kind park and no number reads as
      // tt1|park||h1.
      made << QStringList{record.id, record.kind, record.number.value_or(QString()), idsOf(record.changes).join(',')}
                  .join('|');
    }
    QCOMPARE(made, records);
  }

  // A report has no audit row to take these fields from, so they come from its own data: the shift
  // becomes the record id, the printer the staff id and the takings the amount. No approver is
  // given, so that stays empty.
  void aReportRecordCarriesItsTakingsAndPrinter() {
    const QList<TrainingRecord> records = trainingRecordsOf({change(1, 4, "shift_reports", "rep1",
                                                                    {{"kind", "x"},
                                                                     {"shift_id", "shift-1"},
                                                                     {"printed_by", "staff-2"},
                                                                     {"takings_pence", 1250},
                                                                     {"printed_at", "2025-03-09T18:00:00.000Z"}})});
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].recordId, std::optional<QString>("shift-1"));
    QCOMPARE(records[0].staffId, std::optional<QString>("staff-2"));
    QCOMPARE(records[0].amountPence, std::optional<qint64>(1250));
    QCOMPARE(records[0].approvedBy, std::nullopt);
  }

  // The queue's JSON calls the table "type". A missing group stays missing, a row without data
  // reads as an empty object, and JSON that is not an object throws.
  void aQueueRowBecomesAChange() {
    const QueuedChange read =
        queuedChangeOf(12, std::nullopt, R"({"op":"PATCH","type":"sales","id":"s1","data":{"total_pence":5}})");
    QVERIFY(queuedChangeOf(1, 2, R"({"op":"DELETE","type":"held_sales","id":"h1"})").data == Json::object());
    QVERIFY(read == change(12, std::nullopt, "sales", "s1", {{"total_pence", 5}}, "PATCH"));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, queuedChangeOf(1, 2, "[1]"));
  }

  void aTrainingSaleIsRecordedOnceInTheTillDatabase() {
    const TillIdentity training = shopTill().forTraining();
    TrainingRecorder recorder(_training.db, _till, *_store, training.tillId, QStringLiteral("session-1"));
    awaitTask(recorder.start());
    const QString number = sellInTraining(*_training.db, training);
    // Saving by hand avoids waiting for the timer, so the row can be read straight away.
    awaitTask(recorder.save());

    const SqlRows rows = awaitTask(
        _till->getAll("SELECT training_mode, session_id, kind, record_id, number, staff_id, amount_pence, details "
                      "FROM training_records"));
    // The sale wrote three rows in training, counting its audit row, but they fold into one
    // record.
    QCOMPARE(rows.size(), std::size_t(1));
    const SqlRow& row = rows[0];
    QCOMPARE(row.integer(u"training_mode"), std::optional<qint64>(1));
    QCOMPARE(row.text(u"session_id"), std::optional<QString>("session-1"));
    QCOMPARE(row.text(u"kind"), std::optional<QString>("sale"));
    QCOMPARE(row.text(u"record_id"), std::optional<QString>("sale-1"));
    QCOMPARE(row.text(u"number"), std::optional<QString>(number));
    QCOMPARE(row.text(u"staff_id"), std::optional<QString>("staff-1"));
    QCOMPARE(row.integer(u"amount_pence"), std::optional<qint64>(300));
    const Json details = Json::parse(row.text(u"details")->toStdString());
    // Details holds the claimed changes as an array in queue order, the sale and then its line,
    // without the audit row.
    QCOMPARE(details.size(), std::size_t(2));
    QCOMPARE(details[0]["table"].get<std::string>(), "sales");
    QCOMPARE(details[1]["table"].get<std::string>(), "sale_lines");
    QCOMPARE(details[0]["data"]["receipt_number"].get<std::string>(), number.toStdString());

    // Saved again, or read again whole by a recorder that starts over, the
    // sale stays one row.
    awaitTask(recorder.save());
    // This recorder has no memory of what the first one saved and is given the same session id, so
    // the row must be recognised from what is already stored.
    TrainingRecorder again(_training.db, _till, *_store, training.tillId, QStringLiteral("session-1"));
    awaitTask(again.save());
    QCOMPARE(awaitTask(_till->get("SELECT count(*) FROM training_records")).at(0).toLongLong(), qint64(1));
    // Nothing of the training itself reached the till database.
    QCOMPARE(awaitTask(_till->get("SELECT count(*) FROM sales")).at(0).toLongLong(), qint64(0));
    awaitTask(recorder.close());
  }

  // Closing does a last save, so this also checks that the save on close writes neither a row nor
  // the numbers document when nothing was sold.
  void anIdleTrainingRecordsAndKeepsNothing() {
    TrainingRecorder recorder(_training.db, _till, *_store, QStringLiteral("till-3"), QStringLiteral("session-1"));
    awaitTask(recorder.start());
    awaitTask(recorder.close());
    QCOMPARE(awaitTask(_till->get("SELECT count(*) FROM training_records")).at(0).toLongLong(), qint64(0));
    QCOMPARE(awaitTask(_store->readJson(kTrainingNumbersDocument)), std::nullopt);
  }

  void theNextTrainingCarriesTheNumbersOn() {
    const TillIdentity training = shopTill().forTraining();
    {
      TrainingRecorder first(_training.db, _till, *_store, training.tillId, QStringLiteral("session-1"));
      awaitTask(first.start());
      sellInTraining(*_training.db, training);
      QCOMPARE(sellInTraining(*_training.db, training), QStringLiteral("P3-00002"));
      awaitTask(first.close());
    }
    const std::optional<LocalDocument> kept = awaitTask(_store->readJson(kTrainingNumbersDocument));
    QVERIFY(kept);
    QCOMPARE((*kept)["tillId"].get<std::string>(), "till-3");
    // The document keeps the last number taken, not the next one: two sales leave 2, and the
    // following training starts at 3.
    QCOMPARE((*kept)["receipt_seq"].get<qint64>(), qint64(2));

    awaitTask(closeTrainingDatabase(std::move(_training)));
    _training = awaitTask(openTrainingDatabase(*_store));
    TrainingRecorder second(_training.db, _till, *_store, training.tillId, QStringLiteral("session-2"));
    awaitTask(second.start());
    QCOMPARE(sellInTraining(*_training.db, training), QStringLiteral("P3-00003"));
    awaitTask(second.close());
    // Two sales from the first session and one from the second. No save was called by hand, so
    // these rows come from the recorders' own saving, at the latest on close.
    QCOMPARE(awaitTask(_till->get("SELECT count(*) FROM training_records")).at(0).toLongLong(), qint64(3));
  }

  void anotherTillsNumbersAreNotCarried() {
    // Planted before the recorder starts. If the 40 were carried over despite the other till id,
    // the sale below would be P3-00041.
    awaitTask(_store->writeJson(kTrainingNumbersDocument, Json{{"tillId", "till-9"}, {"receipt_seq", 40}}));
    const TillIdentity training = shopTill().forTraining();
    TrainingRecorder recorder(_training.db, _till, *_store, training.tillId, QStringLiteral("session-1"));
    awaitTask(recorder.start());
    QCOMPARE(sellInTraining(*_training.db, training), QStringLiteral("P3-00001"));
    awaitTask(recorder.close());
    // Overwritten by this till's numbers.
    QCOMPARE((*awaitTask(_store->readJson(kTrainingNumbersDocument)))["tillId"].get<std::string>(), "till-3");
  }

  void savesOnceASecond() {
    // Declared before the recorder so that the recorder's timer runs on the fake clock, which also
    // outlives it.
    FakeClock clock;
    const TillIdentity training = shopTill().forTraining();
    TrainingRecorder recorder(_training.db, _till, *_store, training.tillId, QStringLiteral("session-1"));
    awaitTask(recorder.start());
    sellInTraining(*_training.db, training);
    clock.advance(std::chrono::milliseconds(999));
    QCOMPARE(awaitTask(_till->get("SELECT count(*) FROM training_records")).at(0).toLongLong(), qint64(0));
    clock.advance(std::chrono::milliseconds(1));
    // The save set off at 1000 ms finishes asynchronously, so the count is polled instead of read
    // once.
    QTRY_COMPARE(awaitTask(_till->get("SELECT count(*) FROM training_records")).at(0).toLongLong(), qint64(1));
    awaitTask(recorder.close());
  }

 private:
  std::unique_ptr<TempAppFolder> _folder;
  std::shared_ptr<MemoryLocalStore> _store;
  std::shared_ptr<SyncDatabase> _till;
  // Its db is empty after a move, which cleanup checks before closing.
  TrainingDatabase _training;
};

// Runs the tests under a QCoreApplication, which gives the awaited tasks an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestTrainingRecorder)
#include "tst_training_recorder.moc"
