// The sale screen's services for a screen driven on its own: plain answers
// a test sets, and counts of the steps the screen handed on.
#pragma once

#include <QStringList>

#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/presentation/items/pay_keys_panel.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/presentation/screen/sale_screen_services.h"

class ScreenServicesFake final : public SaleScreenSession,
                                 public SaleScreenLayout,
                                 public SaleScreenOpening,
                                 public ScanRecords,
                                 public AddQuestions,
                                 public PriceEntryApproval,
                                 public DepartmentSaleApproval,
                                 public WaitingPrices,
                                 public WeighedGoods,
                                 public DayPrices,
                                 public ReceiptScans,
                                 public WastageKeys,
                                 public CashbackKey,
                                 public ProductCheckStep {
 public:
  bool inWastage = false;
  // Prices asked on the keypad answer `price`; without, a product is added waiting for its price.
  bool pricing = false;
  std::optional<std::int64_t> price{};
  int pricesAsked = 0;
  std::optional<int> addAgainCount{};
  // The steps handed on, by name ("record wastage", "receipt 123", …), and
  // each product check as its approver, product, scanned code and note.
  QStringList steps;
  QList<QStringList> checks;
  // The prices handed on to be kept for the day, by product id.
  QList<QPair<QString, std::int64_t>> kept;

  [[nodiscard]] std::optional<QString> staffId() const override { return std::nullopt; }
  [[nodiscard]] int ageLookMargin() const override { return 7; }
  [[nodiscard]] bool refundsOn() const override { return true; }
  [[nodiscard]] bool wastage() const override { return inWastage; }
  [[nodiscard]] bool paymentIdle() const override { return true; }
  [[nodiscard]] bool screenCovered() const override { return false; }

  [[nodiscard]] bool hasSearch() const override { return true; }
  [[nodiscard]] bool hasProductButtons() const override { return false; }
  [[nodiscard]] bool styledLook() const override { return false; }
  [[nodiscard]] bool hasTender() const override { return false; }
  [[nodiscard]] int chargeStep() const override { return 0; }

  QCoro::Task<> restoreBasket() override {
    if (_basket) co_await _basket->restore();
  }
  QCoro::Task<> resumeWaitingCard() override { co_return; }
  void tick() override {}
  void dropButtonLook() override {}

  void log(DeviceLogEntry) override {}
  QCoro::Task<> unknownBarcodeSound() override { co_return; }

  [[nodiscard]] bool asksPrices() const override { return pricing; }
  QCoro::Task<std::optional<std::int64_t>> askPrice(Product) override {
    ++pricesAsked;
    co_return price;
  }
  QCoro::Task<bool> mayEnterPrice() override { co_return true; }
  QCoro::Task<bool> allowDepartmentSale() override { co_return true; }
  QCoro::Task<std::optional<int>> askAddAgain(BasketLine) override { co_return addAgainCount; }
  void priceLine(QString lineId, std::int64_t pence) override {
    if (_basket) _basket->setLinePrice(lineId, pence);
  }

  QCoro::Task<std::optional<std::int64_t>> askWeight(Product, std::optional<std::int64_t>) override {
    steps << QStringLiteral("weigh");
    co_return std::nullopt;
  }
  void keepPriceForToday(Product product, std::int64_t pence) override { kept << qMakePair(product.id, pence); }
  void receiptScanned(QString code) override { steps << QStringLiteral("receipt ") + code; }
  void recordWastage() override { steps << QStringLiteral("record wastage"); }
  void stopWastage() override { steps << QStringLiteral("stop wastage"); }
  void quickCashback() override { steps << QStringLiteral("cashback"); }
  void checkProduct(QString approverId, QString productId, QString scannedCode, QString saleNote) override {
    checks << QStringList{approverId, productId, scannedCode, saleNote};
  }

  // Every service of the screen over `basket` and `catalogue`.
  [[nodiscard]] SaleScreenInputs inputs(BasketNotifier* basket, std::shared_ptr<CatalogueRepository> catalogue,
                                        CashLines* cashLines = nullptr) {
    _basket = basket;
    return SaleScreenInputs{.basket = basket,
                            .catalogue = std::move(catalogue),
                            .cashLines = cashLines,
                            .session = *this,
                            .layout = *this,
                            .opening = *this,
                            .records = *this,
                            .priceEntry = *this,
                            .departmentSales = *this,
                            .waitingPrices = *this,
                            .questions = *this,
                            .weighed = *this,
                            .dayPrices = *this,
                            .receipts = *this,
                            .wastageKeys = *this};
  }

 private:
  BasketNotifier* _basket = nullptr;
};

// What a line's edits ask, as a test sets it: Ann signed in, approvals
// answered by `approver` and noted, toasts and prices kept for the day noted,
// the price keyed in the box `keyed`, `cashLines` paid ins and outs below.
class LineEditingFake : public LineEditorSession {
 public:
  bool inWastage = false;
  std::optional<QString> approver = QStringLiteral("mgr");
  QStringList asked;
  QStringList toasts;
  std::optional<std::int64_t> keyed;
  bool mayKeyPrices = true;
  QList<QPair<QString, std::int64_t>> kept;
  int cashLines = 0;
  std::optional<int> selectedCash;

  [[nodiscard]] std::optional<QString> staffId() const override { return QStringLiteral("ann"); }
  [[nodiscard]] bool wastage() const override { return inWastage; }
  QCoro::Task<std::optional<QString>> approve(QString permission) override {
    asked << permission;
    co_return approver;
  }
  void toast(QString message, ToastKind) override { toasts << message; }
  [[nodiscard]] std::optional<std::int64_t> keyedPrice() const override { return keyed; }
  QCoro::Task<bool> mayEnterPrice() override { co_return mayKeyPrices; }
  QCoro::Task<> keepPriceForToday(QString productId, std::int64_t pence) override {
    kept << qMakePair(productId, pence);
    co_return;
  }
  [[nodiscard]] int cashLineCount() const override { return cashLines; }
  [[nodiscard]] std::optional<int> selectedCashLine() const override { return selectedCash; }
  void selectCashLine(std::optional<int> index) override { selectedCash = index; }
};

// The pay keys' session: a card may be taken, no vouchers, no warning showing.
struct PayKeysFacts final : PayKeysPanel::Facts {
  bool inWastage = false;
  [[nodiscard]] bool wastage() const override { return inWastage; }
  [[nodiscard]] bool cardPossible() const override { return true; }
  [[nodiscard]] std::optional<QString> voucherName() const override { return std::nullopt; }
  [[nodiscard]] bool shortfall() const override { return false; }
};
