// The upload facts read from a real till database: a waiting transaction
// summed over its rows with its values as stored, transactions counted
// rather than rows, and the refused rows newest first.
#include <QTest>

#include "core/data/powersync_till_snapshot_repository.h"
#include "support/task_wait.h"
#include "support/till_fixture.h"

namespace {

// Fills the upload queue and the table of refused rows in a real till database, then reads them
// back as the repository reports them. Rows written through transaction() share one write
// transaction and are reported as one waiting entry, while exec() writes a single statement by
// itself.
struct Facts : TillFixture {
  void exec(const QString& sql) const { awaitTask(db->execute(sql)); }
  void transaction(QStringList statements) const {
    // The coroutine reaches the statements through the lambda's capture, so both must outlive it.
    // Keeping the lambda in a local and waiting for the transaction before returning ensures that.
    auto write = [&statements](WriteContext& tx) -> QCoro::Task<> {
      for (const QString& sql : statements) co_await tx.execute(sql);
    };
    awaitTask(db->writeTransaction(write));
  }

  PowerSyncTillSnapshotRepository facts{db};
};

}  // namespace

class TestPowerSyncTillSnapshotRepository : public QObject {
  Q_OBJECT
 private slots:
  void waitingTransactionsAreSummedOverTheirRows() {
    Facts till;
    // A refund and its journal row go in together, so the first entry below mixes values from
    // both: number, pence and staff from the return, seq 8 from the journal.
    till.transaction({
        "INSERT INTO sale_returns (id, staff_id, return_number, total_pence, occurred_at) "
        "VALUES ('r1', 'st-1', 'R-3', 450, '2025-03-09T10:00:00.000Z')",
        "INSERT INTO till_transactions (id, seq, kind, occurred_at) VALUES ('j8', 8, 'refund', "
        "'2025-03-09T10:00:01.000Z')",
    });
    till.transaction(
        {"INSERT INTO cash_movements (id, type, amount_pence, occurred_at) "
         "VALUES ('c1', 'paid_in', 2000, '2025-03-09T11:00:00.000Z')"});
    till.transaction({"INSERT INTO stock_counts (id) VALUES ('k1')"});

    const QList<QueuedTransaction> queued = awaitTask(till.facts.waiting());
    // Four rows were written in three transactions, so three entries are expected, in the order
    // written.
    QCOMPARE(queued.size(), 3);
    const QueuedTransaction& refund = queued[0];
    QCOMPARE(refund.moneyType, QStringLiteral("sale_returns"));
    QCOMPARE(refund.number, QVariant(QStringLiteral("R-3")));
    QCOMPARE(refund.pence.toLongLong(), 450);
    QCOMPARE(refund.seq.toLongLong(), 8);
    // The rows are still counted inside the entry, here the return and its journal row.
    QCOMPARE(refund.rows, 2);
    QCOMPARE(refund.staffId, std::optional<QString>(QStringLiteral("st-1")));
    QCOMPARE(queued[1].pence.toLongLong(), 2000);
    QVERIFY(queued[1].number.isNull());
    // A stock count carries no money, so the money type is empty, while types still names the
    // table. It has no occurred_at either, so its time is null.
    QCOMPARE(queued[2].moneyType, QString());
    QCOMPARE(queued[2].types, QStringLiteral("stock_counts"));
    QVERIFY(queued[2].at.isNull());
    QCOMPARE(awaitTask(till.facts.waitingCount()), 3);
  }

  void refusedRowsNewestFirst() {
    Facts till;
    // The older refusal is inserted first, so reading in insertion order would put s1 in front.
    // Newest first puts h1, from 11:00, before s1, from 09:00.
    till.exec(
        "INSERT INTO upload_errors (id, table_name, row_id, code, message, created_at) VALUES "
        "('e1', 'sales', 's1', 'invalid', 'Bad total', '2025-03-09T09:00:00.000Z'), "
        "('e2', 'shifts', 'h1', 'conflict', 'Closed', '2025-03-09T11:00:00.000Z')");
    const QList<RefusedUpload> refused = awaitTask(till.facts.refusedUploads());
    QCOMPARE(refused.size(), 2);
    QCOMPARE(refused[0].rowId.toString(), QStringLiteral("h1"));
    QCOMPARE(refused[1].message.toString(), QStringLiteral("Bad total"));
    QVERIFY(awaitTask(till.facts.databaseBytes()).value_or(0) > 0);
    // No journal row has been written or sent in this test, so there is no last time to give.
    QCOMPARE(awaitTask(till.facts.lastSentJournalAt()), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncTillSnapshotRepository)
#include "tst_powersync_till_snapshot_repository.moc"
