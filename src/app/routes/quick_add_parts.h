// What "Add product" asks of the running till: a first stock count keyed with
// a new product, recorded as a count of it, and notices over the sale screen.
#pragma once

#include <QPointer>

#include <memory>

#include "features/sale_ops/presentation/quick_add/quick_add_dialog.h"

class SaleScreenController;
class StockRepository;

class TillQuickAddParts final : public FirstStockCount, public StaffNotices {
 public:
  TillQuickAddParts(std::shared_ptr<StockRepository> stock, SaleScreenController* screen);
  ~TillQuickAddParts() override;

  // Weighed and measured goods keep their thousandths.
  QCoro::Task<> countFirstStock(Product product, std::int64_t milli, QString staffId) override;
  void toast(QString message, ToastKind kind) override;

 private:
  std::shared_ptr<StockRepository> _stock;
  QPointer<SaleScreenController> _screen;
};
