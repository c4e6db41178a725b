// What the sale screen asks of the session it sells in, one small interface
// per concern. Each is implemented once by whoever builds the screen, so a
// step left unwritten fails to build instead of doing nothing at the till.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/hardware/device_log_entry.h"
#include "features/sale/domain/basket_line.h"

// Who is selling and whether the sale is wastage: all that most of the
// screen's parts read of the session.
class SaleSeller {
 public:
  virtual ~SaleSeller() = default;
  // The signed-in person's staff id; none when nobody is signed in.
  [[nodiscard]] virtual std::optional<QString> staffId() const = 0;
  [[nodiscard]] virtual bool wastage() const = 0;
};

// What a scan's look-up reads of the session besides the seller: a receipt's
// code is taken for one only where refunds are on.
class ScanSession : public SaleSeller {
 public:
  [[nodiscard]] virtual bool refundsOn() const = 0;
};

// The session's facts the screen reads as it decides.
class SaleScreenSession : public ScanSession {
 public:
  // The shop's years added to an age to give the age a person must look.
  [[nodiscard]] virtual int ageLookMargin() const = 0;
  // The payment has no tenders and is not busy saving or taking a card.
  [[nodiscard]] virtual bool paymentIdle() const = 0;
  // Something covers the whole screen (a sale left open by someone else, the
  // sale-not-saved gate, the Z-due lock): the arrow keys move no line then.
  [[nodiscard]] virtual bool screenCovered() const = 0;
};

// What of the layout decides where search results show.
class SearchLayout {
 public:
  virtual ~SearchLayout() = default;
  // With product grids, search results show there rather than in the dropdown.
  [[nodiscard]] virtual bool hasProductButtons() const = 0;
  // Drawn in one of the older looks.
  [[nodiscard]] virtual bool styledLook() const = 0;
};

// Whether the layout has a product box at all.
class ProductBoxLayout {
 public:
  virtual ~ProductBoxLayout() = default;
  [[nodiscard]] virtual bool hasSearch() const = 0;
};

// The layout in force, as far as the screen's own parts follow it.
class SaleScreenLayout : public SearchLayout, public ProductBoxLayout {
 public:
  // The layout has its own pay keys: the sale panel then has no Charge.
  [[nodiscard]] virtual bool hasTender() const = 0;
  // The pixels the layout's charge height adds to the Charge button.
  [[nodiscard]] virtual int chargeStep() const = 0;
};

// What opening the screen sets going.
class SaleScreenOpening {
 public:
  virtual ~SaleScreenOpening() = default;
  // Brings the open sale back.
  virtual QCoro::Task<> restoreBasket() = 0;
  // After the sale is back: resumes a card payment left waiting when the till stopped.
  virtual QCoro::Task<> resumeWaitingCard() = 0;
  // The till clock's tick, every 15 s and once when the screen opens.
  virtual void tick() = 0;
  // Forgets the kept look of the product keys, so it is read again.
  virtual void dropButtonLook() = 0;
};

// Where the scanner's records and warning go.
class ScanRecords {
 public:
  virtual ~ScanRecords() = default;
  // The device log's "scan" entries.
  virtual void log(DeviceLogEntry entry) = 0;
  // Played as an unknown barcode or scale label is met.
  virtual QCoro::Task<> unknownBarcodeSound() = 0;
};

// The questions adding a product may put to staff.
class AddQuestions {
 public:
  virtual ~AddQuestions() = default;
  // Whether a product without a price is priced on the keypad before it is
  // added; when not, it is added waiting for its price.
  [[nodiscard]] virtual bool asksPrices() const = 0;
  // The price of an open-price product sold each; none adds nothing.
  virtual QCoro::Task<std::optional<std::int64_t>> askPrice(Product product) = 0;
  // How many of a voided line to sell again; none sells nothing.
  virtual QCoro::Task<std::optional<int>> askAddAgain(BasketLine line) = 0;
};

// A price keyed for a product as it was added, kept for the rest of the shop
// day only where the person who keyed it and the product allow it.
class DayPrices {
 public:
  virtual ~DayPrices() = default;
  virtual void keepPriceForToday(Product product, std::int64_t pence) = 0;
};

// Asked before a price keyed in the product box sells a quick product.
class PriceEntryApproval {
 public:
  virtual ~PriceEntryApproval() = default;
  // Whether the signed-in person may key a price (a manager's approval when they may not).
  virtual QCoro::Task<bool> mayEnterPrice() = 0;
};

// Asked before a department key sells.
class DepartmentSaleApproval {
 public:
  virtual ~DepartmentSaleApproval() = default;
  // Whether the signed-in person may sell on a department key.
  virtual QCoro::Task<bool> allowDepartmentSale() = 0;
};

// A price keyed in the product box while a line waits for its price.
class WaitingPrices {
 public:
  virtual ~WaitingPrices() = default;
  // Prices a line that waits for its price with a keyed amount.
  virtual void priceLine(QString lineId, std::int64_t pence) = 0;
};

// Weighed goods scanned without a scale label.
class WeighedGoods {
 public:
  virtual ~WeighedGoods() = default;
  // The weight in thousandths of the product's unit; none adds nothing.
  virtual QCoro::Task<std::optional<std::int64_t>> askWeight(Product product,
                                                             std::optional<std::int64_t> unitPricePence) = 0;
};

// A receipt's barcode scanned on the sale screen.
class ReceiptScans {
 public:
  virtual ~ReceiptScans() = default;
  virtual void receiptScanned(QString code) = 0;
};

// The sale panel's wastage keys.
class WastageKeys {
 public:
  virtual ~WastageKeys() = default;
  virtual void recordWastage() = 0;
  virtual void stopWastage() = 0;
};

// The cashback key among the quick keys of a product grid.
class CashbackKey {
 public:
  virtual ~CashbackKey() = default;
  virtual void quickCashback() = 0;
};

// A product check asked for from a line's dialog, approved by `approverId`,
// with the line's scanned code and sale note ("" when it has none).
class ProductCheckStep {
 public:
  virtual ~ProductCheckStep() = default;
  virtual void checkProduct(QString approverId, QString productId, QString scannedCode, QString saleNote) = 0;
};
