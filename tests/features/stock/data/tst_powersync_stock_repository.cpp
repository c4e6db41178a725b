// Stock records in a real till database: a wastage writes its journal row,
// slip number, movements, shift-journal lines and kept slip together and
// queues only the synced rows for upload; shops without a shop code, shift or
// slip costs get the plain forms; a failure part-way keeps nothing and uses
// no number; a count writes its lines and a movement per difference.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <chrono>

#include "core/db/connector/sync_log.h"
#include "core/db/till_audit.h"
#include "core/db/till_db_fixture.h"
#include "features/stock/data/powersync_stock_repository.h"
#include "keelson/format/shop_time.h"
#include "keelson/receipt/slip_numbering.h"
#include "support/fake_clock.h"

using namespace std::chrono_literals;

namespace {

// Runs PowerSyncStockRepository on a fixture database and reads the outcome back with SQL, so the
// checks reach the stored columns and the ps_crud upload queue as well as the returned record. The
// identity given here uses the same site-1 and till-1 ids as the rows Shop::setUp keeps. Shop ties
// database, clock and repository together; its wastage tests call setUp first to choose shop code,
// slip costs and open shift, then record, then read the tables. Each test has its own fixture,
// which is why many checks count whole tables without a filter.
TillIdentity till() {
  TillIdentity identity;
  identity.tillId = QStringLiteral("till-1");
  identity.tillNumber = 3;
  identity.organisationId = QStringLiteral("org-1");
  identity.site.id = QStringLiteral("site-1");
  return identity;
}

// The reason is the same for each line; only product, amount, price and name vary. A nullopt price
// stands for a product without a selling price.
WastageLine line(const QString& productId, std::int64_t milli, std::optional<std::int64_t> sellingPence,
                 const QString& name) {
  return WastageLine{productId, milli, QStringLiteral("r-damaged"), QStringLiteral("Damaged"), name, sellingPence, 1};
}

// Member order matters: the repository is built from till.db, so the fixture must be declared
// before it, and it is destroyed after it.
struct Shop {
  TillDbFixture till;
  FakeClock clock;
  // The leading :: is needed, as plain till inside Shop names the fixture member and not the
  // function that gives the identity.
  PowerSyncStockRepository stock{till.db, [] { return std::optional<TillIdentity>(::till()); }};

  // The shop as the cloud sends it down: never queued for upload.
  void setUp(const QString& shopCode, bool slipCosts, bool openShift) {
    till.keep("sites", "site-1", {{"name", "Corner Shop"}, {"shop_code", shopCode}});
    till.keep("site_settings", "settings-1", {{"site_id", "site-1"}, {"wastage_slip_cost", slipCosts ? 1 : 0}});
    // Only apples get an average cost, so a line for another product shows what happens when no
    // cost is known.
    till.keep("stock_levels", "level-1", {{"site_id", "site-1"}, {"product_id", "apples"}, {"avg_cost_pence", 40}});
    // This closed shift of the same till is there in each set-up. A lookup that ignored closed_at
    // would journal to it, and the tests without an open shift would then find lines.
    till.keep("shifts", "shift-old",
              {{"till_id", "till-1"}, {"opened_at", "2025-03-08T08:00:00.000Z"}, {"closed_at", "2025-03-08T20:00Z"}});
    if (openShift) till.keep("shifts", "shift-1", {{"till_id", "till-1"}, {"opened_at", "2025-03-09T08:00:00.000Z"}});
  }

  // Each ps_crud row holds its change as JSON in data, with the table name under type, so the
  // filter reads the JSON and not a column.
  [[nodiscard]] qint64 queued(const QString& table) const {
    return till.count("SELECT count(*) FROM ps_crud WHERE json_extract(data, '$.type') = ?", {table});
  }
};

}  // namespace

class TestPowerSyncStockRepository : public QObject {
  Q_OBJECT

 private slots:
  void wastageWritesTheWholeRecord() {
    Shop shop;
    shop.setUp("A1234", true, true);
    const QList<WastageLine> lines{line("apples", 1500, 60, "Apples"), line("bread", 1000, std::nullopt, "Bread")};

    const WastageRecord record = awaitTask(shop.stock.recordWastage(QStringLiteral("boss"), lines, "staff-1"));

    QCOMPARE(record.number, 1);
    // Built with the shop code from setUp and the till id and number from till(); all three must
    // agree with the set-up for the slips to match.
    const QString slip = SlipNumbering{"A1234", "till-1", 3}.slip(SlipKind::wastage, 1);
    QCOMPARE(record.slipNumber, std::optional<QString>(slip));
    QCOMPARE(record.occurredAt, shop.clock.pcNow());
    QVERIFY(record.withCosts);
    // Apples cost 40p a unit; bread has no stock level and so no cost.
    QCOMPARE(record.lines,
             (QList<WastageSlipLine>{{1500, "Apples", "Damaged", 60, 90}, {1000, "Bread", "Damaged", {}, {}}}));

    // Sorting by product_id puts apples at 0 and bread at 1, which the checks below rely on.
    const SqlRows moves = shop.till.rows("SELECT * FROM stock_movements ORDER BY product_id");
    QCOMPARE(moves.size(), size_t(2));
    const SqlRow& apples = moves.at(0);
    QCOMPARE(apples.text(u"site_id"), "site-1");
    QCOMPARE(apples.text(u"type"), "waste");
    // 1.5 units become -2 whole units, rounded away from zero; the exact amount is kept beside it
    // as -1500 thousandths.
    QCOMPARE(apples.integer(u"quantity_delta"), -2);
    QCOMPARE(apples.integer(u"quantity_delta_milli"), -1500);
    QCOMPARE(apples.text(u"staff_id"), "staff-1");
    QCOMPARE(apples.text(u"approved_by"), "boss");
    QCOMPARE(apples.text(u"reason_id"), "r-damaged");
    QCOMPARE(apples.text(u"reason"), "Damaged");
    QCOMPARE(apples.text(u"wastage_id"), record.id);
    QCOMPARE(apples.integer(u"wastage_no"), 1);
    QCOMPARE(apples.text(u"slip_number"), slip);
    QCOMPARE(apples.integer(u"selling_price_pence"), 60);
    QCOMPARE(apples.text(u"occurred_at"), isoNow(record.occurredAt));
    // A missing price stays null on the movement, while the shift journal below turns it into an
    // amount of 0.
    QVERIFY(moves.at(1).isNull(u"selling_price_pence"));

    // With the highest amount first, apples at 90 (1.5 x 60p) come before bread at 0.
    const SqlRows journal = shop.till.rows("SELECT * FROM shift_journal ORDER BY amount_pence DESC");
    QCOMPARE(journal.size(), size_t(2));
    QCOMPARE(journal.at(0).text(u"shift_id"), "shift-1");
    QCOMPARE(journal.at(0).text(u"event"), "wastage");
    QCOMPARE(journal.at(0).integer(u"amount_pence"), 90);
    QCOMPARE(journal.at(0).integer(u"quantity"), 2);
    QCOMPARE(journal.at(1).integer(u"amount_pence"), 0);

    const SqlRow kept = awaitTask(shop.till.db->get("SELECT * FROM wastage_slips WHERE id = ?", {record.id}));
    QCOMPARE(kept.text(u"till_id"), "till-1");
    QCOMPARE(kept.integer(u"number"), 1);
    QCOMPARE(kept.text(u"slip_number"), slip);
    QCOMPARE(kept.text(u"approved_by"), "boss");
    const QJsonArray keptLines = QJsonDocument::fromJson(kept.text(u"lines")->toUtf8()).array();
    QCOMPARE(keptLines.size(), 2);
    // Both money values are for the whole line, not per unit: selling 1.5 x 60 = 90, cost 1.5 x 40
    // = 60. The whole object is compared, so an added or renamed key fails here.
    QCOMPARE(keptLines.at(0).toObject(),
             (QJsonObject{
                 {"milli", 1500}, {"name", "Apples"}, {"reason", "Damaged"}, {"sellingPence", 90}, {"costPence", 60}}));
    // QJsonObject::value() gives Undefined for a missing key, and isNull() is false for that, so
    // this also proves that the key is written with an explicit null.
    QVERIFY(keptLines.at(1).toObject().value("costPence").isNull());
    QVERIFY(keptLines.at(1).toObject().contains("sellingPence"));

    const SqlRow entry = awaitTask(shop.till.db->get("SELECT * FROM till_transactions"));
    QCOMPARE(entry.text(u"kind"), toString(TillTransactionKind::wastage));
    QCOMPARE(entry.text(u"record_id"), record.id);
    QCOMPARE(entry.text(u"staff_id"), "staff-1");
    QCOMPARE(entry.text(u"approved_by"), "boss");
    // The counter row is keyed by the till id, and it moves in step with the number on the slip.
    QCOMPARE(shop.till.count("SELECT slip_seq FROM till_counter WHERE id = 'till-1'"), 1);

    // Movements and the journal row go up, in one upload transaction; the
    // slip and the shift journal stay on the till.
    QCOMPARE(shop.queued("stock_movements"), 2);
    QCOMPARE(shop.queued("till_transactions"), 1);
    QCOMPARE(shop.queued("wastage_slips"), 0);
    QCOMPARE(shop.queued("shift_journal"), 0);
    // Rows queued by one write transaction share a tx_id; a second value would mean the movements
    // and the journal row could be uploaded apart.
    QCOMPARE(shop.till.count("SELECT count(DISTINCT tx_id) FROM ps_crud"), 1);

    // The next wastage takes the next slip number.
    const WastageRecord next = awaitTask(shop.stock.recordWastage(std::nullopt, {lines.at(1)}, "staff-1"));
    QCOMPARE(next.number, 2);
    QCOMPARE(next.slipNumber, std::optional<QString>(SlipNumbering{"A1234", "till-1", 3}.slip(SlipKind::wastage, 2)));
  }

  void plainShopGetsThePlainForms() {
    Shop shop;
    // The shop code is blanks, not empty, so this also checks that a code of spaces counts as no
    // code.
    shop.setUp("  ", false, false);
    // An earlier journal row, so the wastage number is plainly the journal's.
    auto earlier = [](WriteContext& tx) -> QCoro::Task<void> {
      // This row takes journal number 1 in a transaction of its own, so the wastage below must get
      // 2.
      co_await TillAudit::append(tx, till(), TillTransactionKind::noSale, "ns-1", QStringLiteral("staff-1"));
    };
    awaitTask(shop.till.db->writeTransaction(earlier));

    const WastageRecord record =
        awaitTask(shop.stock.recordWastage(std::nullopt, {line("apples", 1000, 60, "Apples")}, "staff-1"));

    QCOMPARE(record.number, 2);
    QCOMPARE(record.slipNumber, std::nullopt);
    QVERIFY(!record.withCosts);
    // Apples do have an average cost of 40, but with slip costs off the line leaves it out and
    // keeps only the selling value, 1 x 60p.
    QCOMPARE(record.lines, (QList<WastageSlipLine>{{1000, "Apples", "Damaged", std::nullopt, 60}}));
    QCOMPARE(shop.till.count("SELECT count(*) FROM wastage_slips"), 0);
    QCOMPARE(shop.till.count("SELECT count(*) FROM shift_journal"), 0);
    const SqlRow move = awaitTask(shop.till.db->get("SELECT * FROM stock_movements"));
    QCOMPARE(move.integer(u"wastage_no"), 2);
    QVERIFY(move.isNull(u"slip_number"));
    QVERIFY(move.isNull(u"approved_by"));
    // max() over no rows is null, so coalesce lets this pass both when the counter row is absent
    // and when it is still at 0.
    QCOMPARE(shop.till.count("SELECT coalesce(max(slip_seq), 0) FROM till_counter"), 0);
  }

  void oldSlipsAreDropped() {
    Shop shop;
    shop.setUp("A1234", false, false);
    // 31 and 29 days lie on either side of the age limit. Both are counted back from the fake
    // clock, the same time the new record is stamped with, so the result does not depend on the
    // day the test runs.
    const QString old = isoNow(shop.clock.pcNow() - 31 * 24h);
    const QString recent = isoNow(shop.clock.pcNow() - 29 * 24h);
    shop.till.exec("INSERT INTO wastage_slips (id, till_id, number, occurred_at) VALUES ('old', 'till-1', 1, ?)",
                   {old});
    shop.till.exec("INSERT INTO wastage_slips (id, till_id, number, occurred_at) VALUES ('recent', 'till-1', 2, ?)",
                   {recent});

    const WastageRecord record =
        awaitTask(shop.stock.recordWastage(std::nullopt, {line("apples", 1000, 60, "Apples")}, "staff-1"));

    // setUp writes no till_counter row and no earlier wastage was recorded, so the 3 follows from
    // the inserted slips numbered 1 and 2.
    QCOMPARE(record.number, 3);
    QCOMPARE(shop.till.count("SELECT count(*) FROM wastage_slips WHERE id = 'old'"), 0);
    QCOMPARE(shop.till.count("SELECT count(*) FROM wastage_slips WHERE id IN ('recent', ?)", {record.id}), 2);
  }

  void failureKeepsNothing() {
    Shop shop;
    shop.setUp("A1234", true, true);
    // The last write of the record fails.
    const QString storage = clientSchema().find(u"wastage_slips")->storageTable();
    // The trigger goes on the storage table because PowerSync shows its tables as views, and
    // SQLite takes only INSTEAD OF triggers on a view. RAISE(ABORT) makes the insert fail with an
    // error, which must then undo the writes made before it.
    shop.till.exec(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, 'disk full'); END")
            .arg(storage));

    QVERIFY_THROWS_EXCEPTION(
        std::exception, awaitTask(shop.stock.recordWastage(std::nullopt, {line("apples", 1000, 60, "Apples")}, "s")));

    // ps_crud is in the list so that no upload is left behind for rows that were rolled back. The
    // rows from setUp do not disturb the zero, as they are never queued.
    for (const char* table : {"stock_movements", "shift_journal", "wastage_slips", "till_transactions", "ps_crud"}) {
      QCOMPARE(shop.till.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 0);
    }
    // The counter row itself must be gone, not merely hold a lower number, since it was first made
    // inside the failed transaction.
    QCOMPARE(shop.till.count("SELECT count(*) FROM till_counter"), 0);

    // Once the fault is gone the record takes the number the failed one did not use.
    shop.till.exec("DROP TRIGGER refuse");
    const WastageRecord record =
        awaitTask(shop.stock.recordWastage(std::nullopt, {line("apples", 1000, 60, "Apples")}, "s"));
    QCOMPARE(record.number, 1);
  }

  void notEnrolledWritesNothing() {
    TillDbFixture till;
    // An identity callback that returns an empty optional is how a till that is not enrolled looks
    // to the repository.
    PowerSyncStockRepository stock{till.db, [] { return std::optional<TillIdentity>(); }};
    QVERIFY_THROWS_EXCEPTION(StateError,
                             awaitTask(stock.recordWastage(std::nullopt, {line("apples", 1000, 60, "A")}, "s")));
    // The line has a difference of 1, so an accepted count would have had a movement to write as
    // well as its line.
    QVERIFY_THROWS_EXCEPTION(StateError, awaitTask(stock.submitCount({CountLine{"apples", "A", 1, 2}}, "s")));
    QCOMPARE(till.count("SELECT count(*) FROM ps_crud"), 0);
  }

  void countWritesLinesAndDifferences() {
    Shop shop;
    // The argument order differs: the plain form takes expected before counted, while keyed()
    // takes counted first. So bread is expected 5, counted 3, and cheese is counted 1600, expected
    // 1400. Swapping them would turn the sign of the difference.
    const QList<CountLine> lines{CountLine{"milk", "Milk", 6, 6},
                                 CountLine::keyed(1600, 1400, "Cheese", "cheese", true),
                                 CountLine{"bread", "Bread", 5, 3}};

    awaitTask(shop.stock.submitCount(lines, "staff-1"));

    const SqlRow count = awaitTask(shop.till.db->get("SELECT * FROM stock_counts"));
    const QString countId = *count.text(u"id");
    QCOMPARE(count.text(u"site_id"), "site-1");
    QCOMPARE(count.text(u"till_id"), "till-1");
    QCOMPARE(count.text(u"staff_id"), "staff-1");
    QVERIFY(count.isNull(u"note"));
    QCOMPARE(count.text(u"counted_at"), isoNow(shop.clock.pcNow()));

    const SqlRows counted = shop.till.rows("SELECT * FROM stock_count_lines ORDER BY product_id");
    // Milk gets a line although it matched, so there are three lines but only two movements.
    // Sorted by product, they are bread, cheese and milk.
    QCOMPARE(counted.size(), size_t(3));
    for (const SqlRow& row : counted) QCOMPARE(row.text(u"count_id"), countId);
    const SqlRow& bread = counted.at(0);
    QCOMPARE(bread.integer(u"variance"), -2);
    // Goods counted in whole units leave the thousandths columns null, so null means not weighed
    // and must not be read as a difference of zero.
    QVERIFY(bread.isNull(u"variance_milli"));
    QVERIFY(bread.isNull(u"counted_milli"));
    const SqlRow& cheese = counted.at(1);
    // Each side is rounded by itself, 1400 to 1 and 1600 to 2, so the whole-unit variance is 1
    // although the real difference is only 200 thousandths.
    QCOMPARE(cheese.integer(u"expected"), 1);
    QCOMPARE(cheese.integer(u"counted"), 2);
    QCOMPARE(cheese.integer(u"variance"), 1);
    QCOMPARE(cheese.integer(u"expected_milli"), 1400);
    QCOMPARE(cheese.integer(u"counted_milli"), 1600);
    QCOMPARE(cheese.integer(u"variance_milli"), 200);
    QCOMPARE(counted.at(2).integer(u"variance"), 0);

    // Milk was as expected: no movement.
    const SqlRows moves = shop.till.rows("SELECT * FROM stock_movements ORDER BY product_id");
    QCOMPARE(moves.size(), size_t(2));
    QCOMPARE(moves.at(0).text(u"product_id"), "bread");
    QCOMPARE(moves.at(0).integer(u"quantity_delta"), -2);
    QVERIFY(moves.at(0).isNull(u"quantity_delta_milli"));
    // The movement carries the line's variances unchanged: 1 unit next to 200 thousandths. Whoever
    // sums stock should take the thousandths where they are present.
    QCOMPARE(moves.at(1).integer(u"quantity_delta"), 1);
    QCOMPARE(moves.at(1).integer(u"quantity_delta_milli"), 200);
    for (const SqlRow& move : moves) {
      QCOMPARE(move.text(u"type"), "count");
      QCOMPARE(move.text(u"reason"), "Stock count");
      QCOMPARE(move.text(u"reference_id"), countId);
      QCOMPARE(move.text(u"staff_id"), "staff-1");
    }

    const SqlRow entry = awaitTask(shop.till.db->get("SELECT * FROM till_transactions"));
    QCOMPARE(entry.text(u"kind"), toString(TillTransactionKind::stockCount));
    QCOMPARE(entry.text(u"record_id"), countId);

    QCOMPARE(shop.queued("stock_counts"), 1);
    QCOMPARE(shop.queued("stock_count_lines"), 3);
    QCOMPARE(shop.queued("stock_movements"), 2);
    QCOMPARE(shop.queued("till_transactions"), 1);
    // All seven queued rows, one count, three lines, two movements and one journal row, must share
    // one transaction.
    QCOMPARE(shop.till.count("SELECT count(DISTINCT tx_id) FROM ps_crud"), 1);
  }
};

QTEST_GUILESS_MAIN(TestPowerSyncStockRepository)
#include "tst_powersync_stock_repository.moc"
