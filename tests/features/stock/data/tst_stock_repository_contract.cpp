// What every stock store does alike, run against the till database's and the
// demo shop's: a wastage moves the stock down by what was wasted, gives the
// lines its slip shows and journals each line to the open shift (none without
// one); a count moves the stock by each difference found and leaves the
// products counted as expected alone. What moved is read back from each
// store's own records.
#include <QMap>
#include <QTest>

#include <memory>

#include "core/db/till_db_fixture.h"
#include "core/demo/mock_store.h"
#include "features/stock/data/mock_stock_repository.h"
#include "features/stock/data/powersync_stock_repository.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/store_contract.h"
#include "support/till_fixture.h"

namespace {

using Moved = QMap<QString, std::int64_t>;  // product id to thousandths moved

// A shift-journal line a wastage leaves: its selling value and units.
struct Journalled {
  std::int64_t amountPence = 0;
  std::int64_t quantity = 0;

  bool operator==(const Journalled&) const = default;
};

class Subject {
 public:
  explicit Subject(const QString& kind) {
    if (isDatabase(kind)) {
      _till = std::make_unique<TillDbFixture>();
      stock = std::make_unique<PowerSyncStockRepository>(
          _till->db, [] { return std::optional<TillIdentity>(sampleTillIdentity()); });
    } else {
      _store = std::make_shared<MockStore>();
      _demoStock = levels();
      stock = std::make_unique<MockStockRepository>(_store);
    }
  }

  void openShift() const {
    if (_till) {
      _till->keep("shifts", "shift-1", {{"till_id", "t1"}, {"opened_at", isoNow(clock.pcNow())}});
    } else {
      _store->openShiftId = QStringLiteral("shift-1");
    }
  }

  // What the stock has moved by since the store was made.
  [[nodiscard]] Moved moved() const {
    Moved moved;
    if (_till) {
      const SqlRows rows = _till->rows(
          QStringLiteral("SELECT product_id, sum(coalesce(quantity_delta_milli, quantity_delta * 1000)) AS milli "
                         "FROM stock_movements GROUP BY product_id"));
      for (const SqlRow& row : rows) moved.insert(*row.text(u"product_id"), *row.integer(u"milli"));
    } else {
      const Moved now = levels();
      for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (const std::int64_t by = *it - _demoStock.value(it.key()); by != 0) moved.insert(it.key(), by);
      }
    }
    return moved;
  }

  [[nodiscard]] QList<Journalled> wastageJournal() const {
    QList<Journalled> lines;
    if (_till) {
      const SqlRows rows = _till->rows(QStringLiteral(
          "SELECT amount_pence, quantity FROM shift_journal WHERE event = 'wastage' AND shift_id = 'shift-1' "
          "ORDER BY amount_pence DESC"));
      for (const SqlRow& row : rows) lines << Journalled{*row.integer(u"amount_pence"), *row.integer(u"quantity")};
    } else {
      for (const DemoShiftEntry& entry : std::as_const(_store->shiftJournal)) {
        if (entry.event == QLatin1String("wastage")) lines << Journalled{entry.amountPence, entry.quantity};
      }
    }
    return lines;
  }

  FakeClock clock;
  std::unique_ptr<StockRepository> stock;

 private:
  // The demo stock in thousandths, whether held in units or thousandths.
  [[nodiscard]] Moved levels() const {
    Moved levels;
    for (auto it = _store->stockUnits.cbegin(); it != _store->stockUnits.cend(); ++it) levels[it.key()] = *it * 1000;
    for (auto it = _store->stockMilli.cbegin(); it != _store->stockMilli.cend(); ++it) levels[it.key()] = *it;
    return levels;
  }

  Moved _demoStock;
  std::unique_ptr<TillDbFixture> _till;
  std::shared_ptr<MockStore> _store;
};

WastageLine wasted(const char* productId, std::int64_t milli, std::optional<std::int64_t> sellingPence,
                   const char* name) {
  return WastageLine{QString::fromLatin1(productId),
                     milli,
                     QStringLiteral("r-damaged"),
                     QStringLiteral("Damaged"),
                     QString::fromLatin1(name),
                     sellingPence,
                     1};
}

}  // namespace

class TestStockRepositoryContract : public QObject {
  Q_OBJECT

 private slots:
  void wastageMovesStockAndJournalsTheOpenShift_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("shiftOpen");
    for (const bool open : {true, false}) {
      const char* shift = open ? "with a shift open" : "with no shift open";
      QTest::newRow(qPrintable(QStringLiteral("database %1").arg(QLatin1String(shift)))) << "database" << open;
      QTest::newRow(qPrintable(QStringLiteral("memory %1").arg(QLatin1String(shift)))) << "memory" << open;
    }
  }
  void wastageMovesStockAndJournalsTheOpenShift() {
    QFETCH(QString, kind);
    QFETCH(bool, shiftOpen);
    Subject subject(kind);
    if (shiftOpen) subject.openShift();
    const QList<WastageLine> lines{wasted("apples", 1500, 60, "Apples"), wasted("bread", 1000, std::nullopt, "Bread")};

    const WastageRecord first = awaitTask(subject.stock->recordWastage(QStringLiteral("boss"), lines, "staff-1"));
    QVERIFY(!first.id.isEmpty());
    QCOMPARE(first.occurredAt, subject.clock.pcNow());
    // The slip's lines are left out: the demo store gives them only with a
    // practice slip, and its own tests hold it to that.
    QVERIFY(!first.withCosts);
    QCOMPARE(subject.moved(), (Moved{{"apples", -1500}, {"bread", -1000}}));
    // A part unit wasted is journalled as a whole one.
    const QList<Journalled> journalled{{90, 2}, {0, 1}};
    QCOMPARE(subject.wastageJournal(), shiftOpen ? journalled : QList<Journalled>{});

    const WastageRecord second =
        awaitTask(subject.stock->recordWastage(std::nullopt, {wasted("apples", 500, 60, "Apples")}, "staff-1"));
    QVERIFY(second.id != first.id);
    QVERIFY(second.number > first.number);
    QCOMPARE(subject.moved(), (Moved{{"apples", -2000}, {"bread", -1000}}));
  }

  void countMovesStockByEachDifference_data() { addStoreKinds(); }
  void countMovesStockByEachDifference() {
    QFETCH(QString, kind);
    Subject subject(kind);

    awaitTask(subject.stock->submitCount(
        {CountLine{"bread", "Bread", 5, 5}, CountLine::keyed(7'250, 10'000, "Apples", "apples", true),
         CountLine{"milk", "Milk", 0, 3}, CountLine{"eggs", "Eggs", 12, 10}},
        "staff-1"));
    // Bread was as expected and does not move.
    QCOMPARE(subject.moved(), (Moved{{"apples", -2'750}, {"milk", 3'000}, {"eggs", -2'000}}));

    // A count that finds everything as expected moves nothing.
    awaitTask(subject.stock->submitCount({CountLine{"bread", "Bread", 5, 5}}, "staff-1"));
    QCOMPARE(subject.moved(), (Moved{{"apples", -2'750}, {"milk", 3'000}, {"eggs", -2'000}}));
  }
};

QTEST_GUILESS_MAIN(TestStockRepositoryContract)
#include "tst_stock_repository_contract.moc"
