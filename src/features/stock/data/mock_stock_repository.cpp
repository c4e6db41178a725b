/*
 * Applies wastage and stock counts straight to the shared demo store. Wastage lowers each
 * product's stock, logs the movement and, with a shift open, adds a shift-journal entry; training
 * mode then adds a numbered slip. Nothing is awaited, so each call runs to its end without giving
 * way to other code.
 */
#include "features/stock/data/mock_stock_repository.h"

#include <utility>

#include "core/demo/mock_store.h"
#include "keelson/catalogue/sale_unit.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/receipt/slip_numbering.h"

std::shared_ptr<StockRepository> demoStockRepository(ProviderContainer& container) {
  return std::make_shared<MockStockRepository>(container.read(mockStoreProvider));
}

MockStockRepository::MockStockRepository(std::shared_ptr<MockStore> store, bool training, QString tillId,
                                         int tillNumber)
    : _store(std::move(store)), _training(training), _tillId(std::move(tillId)), _tillNumber(tillNumber) {}

QCoro::Task<WastageRecord> MockStockRepository::recordWastage(std::optional<QString> approvedBy,
                                                              QList<WastageLine> lines, QString staffId) {
  MockStore& store = *_store;
  const Instant now = tillNow();
  const QString wastageId = newId();

  for (const WastageLine& line : lines) {
    // Integer division drops the part unit: 1500 thousandths moves 1 whole unit, while the exact
    // 1500 goes along beside it.
    const std::int64_t units = line.milli / 1000;
    store.moveStock(line.productId, -units, -line.milli);
    store.stockMoves.append(DemoStockMove{newId(), line.productId, staffId, approvedBy, QStringLiteral("waste"), -units,
                                          -line.milli, line.reasonId, line.reason, wastageId, now});
    if (store.openShiftId) {
      // A line without a selling price is still journalled, at amount 0.
      const std::int64_t amount = line.sellingPence ? priceOf(*line.sellingPence, line.milli) : 0;
      store.shiftJournal.append(DemoShiftEntry{newId(), *store.openShiftId, staffId, QStringLiteral("wastage"), amount,
                                               wholeUnits(line.milli), now});
    }
  }

  WastageRecord record{wastageId, store.stockMoves.size(), now, std::nullopt, {}, false};
  if (_training) {
    // The counter goes up before it is read, so the record, its slip number and the stored slip
    // share one new number.
    record.number = ++store.slipSeq;
    record.slipNumber =
        TrainingNumbering(QStringLiteral("P0000"), _tillId, _tillNumber).slip(SlipKind::wastage, record.number);
    record.lines = wastageSlipLines(lines, std::nullopt);
    store.wastageSlips.append(
        DemoWastageSlip{wastageId, record.number, *record.slipNumber, staffId, approvedBy, record.lines, now});
  }
  // Called once, after stock, journal and slip are all in place.
  store.changed();
  co_return record;
}

QCoro::Task<void> MockStockRepository::submitCount(QList<CountLine> lines, QString /*staffId*/) {
  MockStore& store = *_store;
  bool moved = false;
  for (const CountLine& line : lines) {
    // Lines that agree with the expected stock move nothing, and a count made up only of such
    // lines leaves the store unannounced.
    if (line.matches()) continue;
    store.moveStock(line.productId, line.variance(), line.varianceMilli());
    moved = true;
  }
  if (moved) store.changed();
  co_return;
}
