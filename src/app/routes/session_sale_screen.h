// The sale screen's services over the session: what it reads of the signed-in
// person, the settings, the layout and the payment, what opening it sets
// going, where its scans are logged, how adding a product asks staff for
// its price or weight and keeps a keyed price for the day, and how many of a
// voided line to sell again. Made with the screen's controller and handed to
// it as its services.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include "features/sale_screen/presentation/screen/sale_screen_services.h"
#include "keelson/platform/provider_container.h"

class SaleScreenController;

// Where the sale screen is shown, for what it asks over the screen.
class SaleScreenHost {
 public:
  virtual ~SaleScreenHost() = default;
  // Whether questions are asked over a screen at all; when not, a product
  // without a price is added waiting for its price and a keyed price needs
  // nobody's approval.
  [[nodiscard]] virtual bool asksOverScreen() const = 0;
  // The item the price keypad opens over; none while the screen is not shown.
  [[nodiscard]] virtual QQuickItem* over() const = 0;
  // Once the open sale is back: finishes a card payment the till stopped in
  // the middle of.
  virtual QCoro::Task<> resumeWaitingCard() = 0;
};

// A sale screen in no window, such as a test's desk: nothing is asked over
// it, and no card payment is resumed there.
class WindowlessSaleScreen final : public SaleScreenHost {
 public:
  [[nodiscard]] bool asksOverScreen() const override { return false; }
  [[nodiscard]] QQuickItem* over() const override { return nullptr; }
  QCoro::Task<> resumeWaitingCard() override { co_return; }
};

class SessionSaleScreen final : public QObject,
                                public SaleScreenSession,
                                public SaleScreenLayout,
                                public SaleScreenOpening,
                                public ScanRecords,
                                public AddQuestions,
                                public PriceEntryApproval,
                                public DepartmentSaleApproval,
                                public WaitingPrices,
                                public WeighedGoods,
                                public DayPrices {
  Q_OBJECT

 public:
  // `host` is where the screen is shown; it outlives the screen.
  SessionSaleScreen(ProviderContainer& container, SaleScreenHost& host);

  // The screen its warnings show on.
  void showOn(SaleScreenController* screen);

  [[nodiscard]] std::optional<QString> staffId() const override;
  [[nodiscard]] int ageLookMargin() const override;
  [[nodiscard]] bool refundsOn() const override;
  [[nodiscard]] bool wastage() const override;
  [[nodiscard]] bool paymentIdle() const override;
  [[nodiscard]] bool screenCovered() const override;

  [[nodiscard]] bool hasSearch() const override;
  [[nodiscard]] bool hasProductButtons() const override;
  [[nodiscard]] bool styledLook() const override;
  [[nodiscard]] bool hasTender() const override;
  [[nodiscard]] int chargeStep() const override;

  QCoro::Task<> restoreBasket() override;
  QCoro::Task<> resumeWaitingCard() override;
  void tick() override;
  void dropButtonLook() override;

  void log(DeviceLogEntry entry) override;
  QCoro::Task<> unknownBarcodeSound() override;

  [[nodiscard]] bool asksPrices() const override { return _host.asksOverScreen(); }
  QCoro::Task<std::optional<std::int64_t>> askPrice(Product product) override;
  QCoro::Task<bool> mayEnterPrice() override;
  QCoro::Task<bool> allowDepartmentSale() override;
  QCoro::Task<std::optional<int>> askAddAgain(BasketLine line) override;
  void priceLine(QString lineId, std::int64_t pence) override;
  QCoro::Task<std::optional<std::int64_t>> askWeight(Product product,
                                                     std::optional<std::int64_t> unitPricePence) override;
  void keepPriceForToday(Product product, std::int64_t pence) override;

 private:
  void _warn(const QString& message);

  ProviderContainer& _container;
  SaleScreenHost& _host;
  QPointer<SaleScreenController> _screen;
};
