// Stock records in the demo store: wastage lowers demo stock and keeps its
// movements and, with a shift open, shift-journal entries; in training it
// takes a practice slip number and keeps the slip; a count moves stock by its
// differences only.
#include <QSignalSpy>
#include <QTest>

#include "core/demo/mock_store.h"
#include "features/stock/data/mock_stock_repository.h"
#include "keelson/receipt/slip_numbering.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

namespace {

// Runs MockStockRepository over a MockStore the test also holds, then checks the store's own
// fields beside the returned record. The two wastage lines differ on purpose: apples have a
// selling price, bread has none. Each test makes its own store, and whatever a case depends on,
// such as the open shift or the slip sequence, is set before the task runs.
const QList<WastageLine> kLines{
    WastageLine{"apples", 1500, "r-damaged", "Damaged", "Apples", 60, 1},
    WastageLine{"bread", 2000, "r-date", "Out of date", "Bread", std::nullopt, 2},
};

// Units and thousandths are filled as matching pairs, 10 with 10'000 and 5 with 5'000, so both
// maps start at the same level.
std::shared_ptr<MockStore> stocked() {
  auto store = std::make_shared<MockStore>();
  store->stockUnits.insert("apples", 10);
  store->stockMilli.insert("apples", 10'000);
  store->stockUnits.insert("bread", 5);
  store->stockMilli.insert("bread", 5'000);
  return store;
}

}  // namespace

class TestMockStockRepository : public QObject {
  Q_OBJECT

 private slots:
  void wastageLowersDemoStock() {
    FakeClock clock;
    auto store = stocked();
    store->openShiftId = QStringLiteral("shift-1");
    MockStockRepository stock(store);

    const WastageRecord record = awaitTask(stock.recordWastage(QStringLiteral("boss"), kLines, "staff-1"));

    QCOMPARE(store->stockMilli.value("apples"), 8'500);
    QCOMPARE(store->stockMilli.value("bread"), 3'000);
    QCOMPARE(store->stockMoves.size(), 2);
    const DemoStockMove& apples = store->stockMoves.at(0);
    QCOMPARE(apples.type, QStringLiteral("waste"));
    // The same 1500 thousandths give -1 unit here but a quantity of 2 in the journal, so only
    // milli holds the exact amount.
    QCOMPARE(apples.units, -1);
    QCOMPARE(apples.milli, std::optional<std::int64_t>(-1500));
    QCOMPARE(apples.approvedBy, std::optional<QString>("boss"));
    QCOMPARE(apples.recordId, record.id);
    QCOMPARE(store->shiftJournal.size(), 2);
    // 1.5 units at 60p make 90p; bread has no price and is journalled as 0.
    QCOMPARE(store->shiftJournal.at(0).amountPence, 90);
    QCOMPARE(store->shiftJournal.at(0).quantity, 2);
    QCOMPARE(store->shiftJournal.at(1).amountPence, 0);

    QCOMPARE(record.number, 2);
    QCOMPARE(record.slipNumber, std::nullopt);
    QVERIFY(record.lines.isEmpty());
    QCOMPARE(record.occurredAt, clock.pcNow());
    QCOMPARE(store->slipSeq, 0);
    QVERIFY(store->wastageSlips.isEmpty());
  }

  void trainingKeepsAPracticeSlip() {
    auto store = stocked();
    store->slipSeq = 4;
    MockStockRepository stock(store, true, "till-9", 2);
    QSignalSpy changes(store.get(), &MockStore::changes);

    const WastageRecord record = awaitTask(stock.recordWastage(std::nullopt, kLines, "staff-1"));

    QCOMPARE(record.number, 5);
    QCOMPARE(store->slipSeq, 5);
    // The till id and number must be those given to the repository above, or the two slips differ.
    const QString slip = TrainingNumbering("P0000", "till-9", 2).slip(SlipKind::wastage, 5);
    QCOMPARE(record.slipNumber, std::optional<QString>(slip));
    QCOMPARE(record.lines, (QList<WastageSlipLine>{{1500, "Apples", "Damaged", std::nullopt, 90},
                                                   {2000, "Bread", "Out of date", std::nullopt, std::nullopt}}));
    QVERIFY(!record.withCosts);
    QCOMPARE(store->wastageSlips.size(), 1);
    QCOMPARE(store->wastageSlips.at(0).slipNumber, slip);
    QCOMPARE(store->wastageSlips.at(0).lines, record.lines);
    // No open shift: no journal entries.
    QVERIFY(store->shiftJournal.isEmpty());
    // QSignalSpy::wait() counts only a signal that arrives while it waits, so this passes only if
    // changes is emitted after the record is already returned.
    QVERIFY(changes.wait());
  }

  void countMovesStockByDifferences() {
    auto store = stocked();
    MockStockRepository stock(store);

    awaitTask(
        stock.submitCount({CountLine{"bread", "Bread", 5, 5}, CountLine::keyed(7'250, 10'000, "Apples", "apples", true),
                           CountLine{"milk", "Milk", 0, 3}},
                          "staff-1"));

    QCOMPARE(store->stockMilli.value("bread"), 5'000);
    QCOMPARE(store->stockMilli.value("apples"), 7'250);
    // 7'250 thousandths show as 7 whole units. Milk is not in stocked(), so its 3 come from the
    // difference 3 - 0.
    QCOMPARE(store->stockUnits.value("apples"), 7);
    QCOMPARE(store->stockUnits.value("milk"), 3);
  }
};

QTEST_GUILESS_MAIN(TestMockStockRepository)
#include "tst_mock_stock_repository.moc"
