/*
 * Submits a new product's first stock count to the repository and shows notices on the sale
 * screen.
 */
#include "app/routes/quick_add_parts.h"

#include <utility>

#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/stock/data/stock_repository.h"

TillQuickAddParts::TillQuickAddParts(std::shared_ptr<StockRepository> stock, SaleScreenController* screen)
    : _stock(std::move(stock)), _screen(screen) {}

TillQuickAddParts::~TillQuickAddParts() = default;

QCoro::Task<> TillQuickAddParts::countFirstStock(Product product, std::int64_t milli, QString staffId) {
  // Goods sold in any unit other than each are flagged as such on the line.
  const QList<CountLine> lines{
      CountLine::keyed(milli, 0, product.name, product.id, product.saleUnit != SaleUnit::each)};
  auto counting = _stock->submitCount(lines, std::move(staffId));
  co_await counting;
}

void TillQuickAddParts::toast(QString message, ToastKind kind) {
  // Reads null once the screen is destroyed, and the notice is dropped.
  if (_screen) _screen->toast(message, kind);
}
