// The sale screen's steps whose screens are not in this build yet. Each says
// so over the screen in the planned words, so no key or scan does nothing
// without saying why, and the steps still to build are all found here.
#pragma once

#include <QPointer>

#include "features/sale_screen/presentation/screen/sale_screen_services.h"

class SaleScreenController;

class PlannedScreenSteps final : public WeighedGoods,
                                 public ReceiptScans,
                                 public WastageKeys,
                                 public CashbackKey,
                                 public ProductCheckStep {
 public:
  // The screen the words show on; they show nowhere once it is gone.
  void showOn(SaleScreenController* screen);

  QCoro::Task<std::optional<std::int64_t>> askWeight(Product product,
                                                     std::optional<std::int64_t> unitPricePence) override;
  void receiptScanned(QString code) override;
  void recordWastage() override;
  void stopWastage() override;
  void quickCashback() override;
  void checkProduct(QString approverId, QString productId, QString scannedCode, QString saleNote) override;
  // How many of a voided line to sell again: none yet.
  QCoro::Task<std::optional<int>> sellAgainCount(BasketLine line);

 private:
  void _planned(const QString& title);

  QPointer<SaleScreenController> _screen;
};
