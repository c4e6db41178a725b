// The till's numbers and journal chain: a number is one above the highest of
// the data, the copy kept outside the database and the counter row; a save
// that fails uses no number and leaves no row; every journal row's hash
// recomputes and chains to the row before; the Z number is never lowered;
// the counters reach the till identity kept outside the database.
#include <QTest>

#include "core/db/client_schema.h"
#include "core/db/journal_check.h"
#include "core/db/till_audit.h"
#include "core/till/till_identity.h"
#include "core/till/till_store.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"

using namespace std::chrono_literals;

namespace {

// The ids match the 'till-1' literals in the SQL of the tests below. With the default counters the
// identity stands for a till that brings no numbers of its own from outside.
TillIdentity till(TillCounters counters = {}) {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 3;
  identity.site.id = QStringLiteral("site-1");
  identity.counters = counters;
  return identity;
}

// The destructor body runs before the members go, so the database is closed while the folder is
// still there. The folder is declared first because the database opens a file in it; members are
// destroyed in reverse order.
struct Fixture {
  TempAppFolder folder;
  std::shared_ptr<SyncDatabase> db = awaitTask(SyncDatabase::open(SyncOpenOptions{
      folder.file("pos.db"), QStringLiteral("x'%1'").arg(QString(64, QLatin1Char('c'))), clientSchema(), {}}));
  ~Fixture() { awaitTask(db->close()); }

  // Waits for the statement to finish, so the rows are in place before the test goes on to its
  // next line.
  void run(const QString& sql, QVariantList params = {}) { awaitTask(db->execute(sql, std::move(params))); }
};

// Rows that use `n` of the series in this till's data.
void useInData(Fixture& f, TillNumber series, qint64 n) {
  const QString tillId = QStringLiteral("till-1");
  switch (series) {
    case TillNumber::receipt:
      f.run("INSERT INTO sales (id, till_id, receipt_seq) VALUES ('s', ?, ?)", {tillId, n});
      // A much higher number under another till id. If the lookup forgot to filter by till, the
      // next receipt would be 10000.
      f.run("INSERT INTO sales (id, till_id, receipt_seq) VALUES ('other', 'till-2', 9999)");
      break;
    case TillNumber::refund:
      f.run("INSERT INTO sale_returns (id, till_id, return_seq) VALUES ('r', ?, ?)", {tillId, n});
      break;
    case TillNumber::z:
      f.run("INSERT INTO shifts (id, till_id, z_number) VALUES ('z', ?, ?)", {tillId, n});
      break;
    case TillNumber::x:
      // X reads are stored here without a number, so the series is measured by how many rows the
      // till has: n rows stand for n numbers used.
      for (qint64 i = 0; i < n; ++i)
        f.run("INSERT INTO x_reads (id, till_id) VALUES (?, ?)", {QString::number(i), tillId});
      break;
    case TillNumber::slip:
      // Slips share one series across two tables. Cash gets n - 1 and wastage n, so the right
      // answer needs the higher of both: for 12 the rows hold 11 and 12, and the next slip is 13.
      f.run("INSERT INTO cash_movements (id, till_id, slip_seq) VALUES ('c', ?, ?)", {tillId, n - 1});
      f.run("INSERT INTO wastage_slips (id, till_id, number) VALUES ('w', ?, ?)", {tillId, n});
      break;
  }
}

// Names the column of till_counter, which is not the same as the source of the data: x_number
// exists there although useInData writes x_reads rows without a number.
const char* columnOf(TillNumber series) {
  switch (series) {
    case TillNumber::receipt:
      return "receipt_seq";
    case TillNumber::refund:
      return "return_seq";
    case TillNumber::z:
      return "z_number";
    case TillNumber::x:
      return "x_number";
    case TillNumber::slip:
      return "slip_seq";
  }
  // Reached just for a value outside the enumerators; the switch has no default, so the compiler
  // can warn when a new series is added without a case.
  return "";
}

// Sets one counter and leaves the others at their defaults, so a test can see that a series reads
// its own counter.
TillCounters keptAs(TillNumber series, qint64 n) {
  TillCounters counters;
  switch (series) {
    case TillNumber::receipt:
      counters.receiptSeq = n;
      break;
    case TillNumber::refund:
      counters.returnSeq = n;
      break;
    case TillNumber::z:
      counters.zNumber = n;
      break;
    case TillNumber::x:
      counters.xNumber = n;
      break;
    case TillNumber::slip:
      counters.slipSeq = n;
      break;
  }
  return counters;
}

// The lambda holds references to the parameters, and the coroutine itself takes references too.
// Both stay valid because callers await the task within the same expression, which also keeps a
// temporary such as till() alive until the transaction has ended.
QCoro::Task<qint64> takeIn(SyncDatabase& db, const TillIdentity& identity, TillNumber series) {
  co_return co_await db.writeTransaction(
      [&](WriteContext& tx) -> QCoro::Task<qint64> { co_return co_await TillAudit::take(tx, identity, series); });
}

}  // namespace

// Lets addColumn and QFETCH carry the enum in a QVariant. The macro specialises a global template,
// so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(TillNumber)

class TestTillAudit : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test and each data row. The shop time is shared state, and the
  // test that holds the clock an hour ahead would otherwise affect the ones after it.
  void init() { resetShopTimeForTests(); }

  // The three sources are inData for this till's rows, kept for the identity's counter and inRow
  // for till_counter; next is the highest usable one plus one.
  void nextNumberIsAboveTheHighestSource_data() {
    QTest::addColumn<TillNumber>("series");
    QTest::addColumn<qint64>("inData");
    QTest::addColumn<qint64>("kept");
    QTest::addColumn<qint64>("inRow");
    QTest::addColumn<qint64>("next");
    QTest::newRow("new till") << TillNumber::receipt << 0LL << 0LL << 0LL << 1LL;
    QTest::newRow("new database, numbers kept outside") << TillNumber::receipt << 0LL << 120LL << 0LL << 121LL;
    QTest::newRow("row behind the sales") << TillNumber::receipt << 9LL << 0LL << 5LL << 10LL;
    // Three different values, 2, 3 and 7, with the highest in the counter row, give 8.
    QTest::newRow("row ahead") << TillNumber::refund << 2LL << 3LL << 7LL << 8LL;
    QTest::newRow("z from shifts") << TillNumber::z << 41LL << 40LL << 0LL << 42LL;
    QTest::newRow("x counts the reads") << TillNumber::x << 3LL << 0LL << 0LL << 4LL;
    QTest::newRow("slip from wastage or cash") << TillNumber::slip << 12LL << 0LL << 11LL << 13LL;
    // Numbers beyond what the till can give, left by a till that took a
    // counter from outside unchecked, are passed over: the series carries on
    // from the highest number the till could have given.
    const qint64 huge = std::numeric_limits<qint64>::max();
    // The largest qint64 also has no successor, so adding one to it would overflow. It is left
    // out, and the 9 from the sales gives 10.
    QTest::newRow("kept past the end") << TillNumber::receipt << 9LL << huge << 0LL << 10LL;
    QTest::newRow("row past the end") << TillNumber::refund << 2LL << 0LL << huge << 3LL;
    QTest::newRow("row below zero") << TillNumber::slip << 0LL << 0LL << -5LL << 1LL;
    // One above the limit is the smallest number to be passed over, which pins the boundary: 41
    // from the shifts wins and the next is 42.
    QTest::newRow("kept just past the last number") << TillNumber::z << 41LL << kLastTillNumber + 1 << 0LL << 42LL;
  }
  void nextNumberIsAboveTheHighestSource() {
    QFETCH(TillNumber, series);
    QFETCH(qint64, inData);
    QFETCH(qint64, kept);
    QFETCH(qint64, inRow);
    QFETCH(qint64, next);
    Fixture f;
    if (inData > 0) useInData(f, series, inData);
    // Rows of the data that an older till numbered past the end.
    f.run("INSERT INTO sales (id, till_id, receipt_seq) VALUES ('past', 'till-1', ?)", {kLastTillNumber + 1});
    // These two rows go in for every series, though they bear on receipts and Z numbers alone. In
    // the other series' cases they are harmless extras in tables that are not their source.
    f.run("INSERT INTO shifts (id, till_id, z_number) VALUES ('past', 'till-1', ?)", {kLastTillNumber + 7});
    // Zero means no counter row at all, not a row holding zero. The test is for not equal, so that
    // the case with -5 still writes its row.
    if (inRow != 0) {
      // A column name cannot be a bound parameter, so it is put into the text; the value itself is
      // bound.
      f.run(QStringLiteral("INSERT INTO till_counter (id, %1) VALUES ('till-1', ?)").arg(columnOf(series)), {inRow});
    }
    const TillIdentity identity = till(keptAs(series, kept));
    // Peeking twice gives the same answer, which shows that looking at the next number does not
    // use it up.
    QCOMPARE(awaitTask(TillAudit::peek(*f.db, identity, series)), next);
    QCOMPARE(awaitTask(TillAudit::peek(*f.db, identity, series)), next);
    QCOMPARE(awaitTask(takeIn(*f.db, identity, series)), next);
    // Nothing was added to the data between the two takes, so the second can be higher just
    // because the first recorded its number. With three X reads the takes give 4 and then 5, while
    // the count stays 3.
    QCOMPARE(awaitTask(takeIn(*f.db, identity, series)), next + 1);
  }

  void aSeriesThatHasGivenItsLastNumberGivesNoMore() {
    Fixture f;
    // One below the limit, so exactly one receipt number is left: the first take returns the limit
    // itself and the second throws.
    f.run("INSERT INTO till_counter (id, receipt_seq) VALUES ('till-1', ?)", {kLastTillNumber - 1});
    QCOMPARE(awaitTask(takeIn(*f.db, till(), TillNumber::receipt)), kLastTillNumber);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(takeIn(*f.db, till(), TillNumber::receipt)));
    // The refused take leaves the counter at the last number given; it neither wraps nor moves on.
    QCOMPARE(awaitTask(TillAudit::state(*f.db, till())).receiptSeq, kLastTillNumber);
    // The other series go on.
    QCOMPARE(awaitTask(takeIn(*f.db, till(), TillNumber::refund)), 1);
  }

  void aJournalRowNumberedPastTheEndStartsTheChainAfterTheTillsOwn() {
    Fixture f;
    for (const qint64 seq : {qint64(1), qint64(2), qint64(3), kLastTillNumber + 1}) {
      f.run("INSERT INTO till_transactions (id, till_id, seq) VALUES (?, 'till-1', ?)", {QString::number(seq), seq});
    }
    // The hash 'h' belongs to a journal number that is passed over, so it must not become the link
    // for the next row.
    f.run("INSERT INTO till_counter (id, seq, hash) VALUES ('till-1', ?, 'h')", {std::numeric_limits<qint64>::max()});
    // The identity is taken by value, so the coroutine owns its copy. The lambda is a named local
    // because its captures must outlive the tasks it starts.
    const auto appendOne = [&](TillIdentity identity) -> QCoro::Task<qint64> {
      co_return co_await f.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<qint64> {
        co_return co_await TillAudit::append(tx, identity, TillTransactionKind::signIn, "staff-1", "staff-1");
      });
    };
    // Of the rows 1, 2, 3 and the one past the end, 3 is the highest usable, so the new row is 4.
    QCOMPARE(awaitTask(appendOne(till())), 4);
    QCOMPARE(awaitTask(f.db->get("SELECT prev_hash FROM till_transactions WHERE seq = 4")).text(u"prev_hash"),
             kChainStart);
    // From there the chain goes on as ever; a journal number kept outside
    // beyond the end is passed over too.
    QCOMPARE(awaitTask(appendOne(till(TillCounters{std::numeric_limits<qint64>::max(), 0, 0, 0, 0, 0}))), 5);
    QCOMPARE(awaitTask(f.db->get("SELECT prev_hash FROM till_transactions WHERE seq = 5")).text(u"prev_hash"),
             awaitTask(f.db->get("SELECT hash FROM till_transactions WHERE seq = 4")).text(u"hash"));
  }

  void failedSaveUsesNoNumberAndLeavesNoRow() {
    Fixture f;
    const TillIdentity identity = till();
    QCOMPARE(awaitTask(takeIn(*f.db, identity, TillNumber::receipt)), 1);
    const auto failingSale = [&]() -> QCoro::Task<void> {
      co_await f.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
        // This takes number 2 inside the transaction, after number 1 was committed above.
        const qint64 number = co_await TillAudit::take(tx, identity, TillNumber::receipt);
        QVariantList row{number};
        co_await tx.execute("INSERT INTO sales (id, till_id, receipt_seq) VALUES ('s2', 'till-1', ?)", row);
        co_await TillAudit::append(tx, identity, TillTransactionKind::sale, "s2", "staff-1");
        // Thrown after the counter, the sale and the journal row are written, so the rollback has
        // all three to undo.
        throw std::runtime_error("payments do not add up");
      });
    };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, awaitTask(failingSale()));
    // Number 2 is given out again, so the failed sale leaves no gap in the receipts.
    QCOMPARE(awaitTask(takeIn(*f.db, identity, TillNumber::receipt)), 2);
    QCOMPARE(awaitTask(f.db->getAll("SELECT id FROM till_transactions")).size(), size_t(0));
    QCOMPARE(awaitTask(f.db->getAll("SELECT id FROM sales")).size(), size_t(0));
  }

  void journalRowsChainAndRecompute() {
    FakeClock clock;
    Fixture f;
    // The till kept seq 900 outside a database that is new: the chain starts after it.
    TillIdentity identity = till(TillCounters{900, 0, 0, 0, 0, 0});
    // Two hours before the PC clock, so the time of the event and the time of saving cannot be
    // mistaken for each other in the checks below.
    const Instant past = clock.pcNow() - 2h;
    const auto appendAll = [&]() -> QCoro::Task<void> {
      co_await f.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
        const JournalEntryOptions opening{.shiftId = "shift-1", .amountPence = 10000};
        // Both rows are written in one transaction, so the second has to link to a row that is not
        // yet committed.
        co_await TillAudit::append(tx, identity, TillTransactionKind::openTill, "shift-1", "staff-1", opening);
        const JournalEntryOptions sale{.shiftId = "shift-1",
                                       .amountPence = 1250,
                                       .occurredAt = past,
                                       .contentHash = QString(64, QLatin1Char('d'))};
        co_await TillAudit::append(tx, identity, TillTransactionKind::sale, "s1", "staff-1", sale);
      });
      // Separates the last save from the first two, so that last_at can be matched to the third
      // row.
      clock.advance(1s);
      co_await f.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<void> {
        const JournalEntryOptions approved{.approvedBy = "mgr-1"};
        // Passes no staff id but an approver, so the hash is also recomputed for a row with that
        // field left out. The kind comes from its stored text.
        co_await TillAudit::append(tx, identity, tillTransactionKindOf("no_sale"), "n1", std::nullopt, approved);
      });
    };
    awaitTask(appendAll());
    const SqlRows rows =
        awaitTask(f.db->getAll("SELECT seq, prev_hash, occurred_at FROM till_transactions ORDER BY seq"));
    QCOMPARE(rows.size(), size_t(3));
    QCOMPARE(rows[0].integer(u"seq"), 901);
    // Row 900 is not in this database, so there is no hash to link to although the number carries
    // on from it.
    QCOMPARE(rows[0].text(u"prev_hash"), kChainStart);
    QCOMPARE(rows[1].text(u"occurred_at"), isoNow(past));
    QCOMPARE(chainProblem(*f.db, identity.tillId), QString());

    // last_at is when the row was saved, not the event time.
    const SqlRow counter = awaitTask(f.db->get("SELECT seq, hash, last_at FROM till_counter"));
    // Started from 900 and raised by the three appended rows.
    QCOMPARE(counter.integer(u"seq"), 903);
    QCOMPARE(counter.text(u"last_at"), isoNow(clock.pcNow()));

    // A changed amount no longer recomputes.
    awaitTask(
        f.db->execute("UPDATE ps_data__till_transactions SET data = json_set(data, '$.amount_pence', 1) "
                      "WHERE json_extract(data, '$.seq') = 902"));
    // Row 902 is the sale. Its amount was set from 1250 to 1 directly in the stored JSON while its
    // hash stayed, so the recomputed hash no longer matches.
    QCOMPARE(chainProblem(*f.db, identity.tillId), QStringLiteral("row 902 has been changed"));
    // An unknown kind is an error and is not mapped to some default kind.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, tillTransactionKindOf("refund_all"));
  }

  void rowWithoutHashStartsTheChainAgain() {
    Fixture f;
    // A counter row with a number but no hash: the number still counts, so the next is 8, but
    // there is nothing to chain to.
    f.run("INSERT INTO till_counter (id, seq) VALUES ('till-1', 7)");
    const auto appendOne = [&]() -> QCoro::Task<qint64> {
      co_return co_await f.db->writeTransaction([&](WriteContext& tx) -> QCoro::Task<qint64> {
        co_return co_await TillAudit::append(tx, till(), TillTransactionKind::signIn, "staff-1", "staff-1");
      });
    };
    QCOMPARE(awaitTask(appendOne()), 8);
    QCOMPARE(awaitTask(f.db->get("SELECT prev_hash FROM till_transactions")).text(u"prev_hash"), kChainStart);
  }

  void keepRaisesTheZNumberOnly() {
    Fixture f;
    const auto keep = [&](qint64 z) -> QCoro::Task<void> {
      co_await f.db->writeTransaction(
          [&](WriteContext& tx) -> QCoro::Task<void> { co_await TillAudit::keep(tx, till(), z); });
    };
    awaitTask(keep(5));
    // The lower number arrives after the higher one and must change nothing, or the Z numbers 4
    // and 5 could be given twice.
    awaitTask(keep(3));
    // The fourth field is the Z number; the zeros show that keeping it leaves the other series
    // alone.
    QCOMPARE(awaitTask(TillAudit::state(*f.db, till())), (TillCounterState{0, 0, 0, 5, 0}));
    QCOMPARE(awaitTask(TillAudit::peek(*f.db, till(), TillNumber::z)), 6);
  }

  void countersReachTheIdentityKeptOutside() {
    Fixture f;
    MemoryLocalStore local;
    TillStore store(local);
    TillIdentity current = till();
    // The identity has to be in the store first, because the read below dereferences what it finds
    // there.
    awaitTask(store.save(current, "credential"));
    // The callback refers to current by reference. The keeper is declared last of these locals, so
    // it is destroyed before the identity, the store and the database it works with.
    auto keeper = keepNumbersOutsideDatabase(*f.db, store, [&] { return std::optional<TillIdentity>(current); });
    awaitTask(takeIn(*f.db, current, TillNumber::receipt));
    awaitTask(takeIn(*f.db, current, TillNumber::receipt));
    const auto keptReceipt = [&] { return awaitTask(store.readIdentity())->counters.receiptSeq; };
    // The copy outside may be written after the take has returned, so the check is repeated while
    // the event loop runs. It reads the store and not current, whose counters stay as they were.
    QTRY_COMPARE(keptReceipt(), 2);
    QVERIFY(awaitTask(TillAudit::hasCounter(*f.db, current)));
  }

  void holdClockKeepsTheTillTimeAfterTheLastRow() {
    FakeClock clock;
    Fixture f;
    const Instant later = clock.pcNow() + 1h;
    // The last row was saved an hour ahead of the PC clock, as happens when the clock has since
    // been set back.
    f.run("INSERT INTO till_counter (id, last_at) VALUES ('till-1', ?)", {isoNow(later)});
    awaitTask(TillAudit::holdClock(*f.db, till()));
    QVERIFY(tillNow() >= later);
  }
};

// Gives the tests an application object and event loop without a GUI. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestTillAudit)
#include "tst_till_audit.moc"
