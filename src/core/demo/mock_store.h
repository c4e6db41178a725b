// The demo shop in memory: the departments, brands, products, stock, reasons
// and suppliers that the in-memory repositories sell from when the till runs
// without a database, what they record there (sales, refunds, parked sales,
// voids, the till journal, cash movements), with one change signal, live
// reads of any part of it, stock movement, and products completed as the demo
// shop sells them now. Nothing of it is kept on disk.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "keelson/cash/cash_movement_type.h"
#include "keelson/cash/cash_reason.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/cash/till_supplier.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/catalogue/wastage_line.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"
#include "keelson/receipt/till_journal_entry.h"
#include "keelson/receipt/void_sale_record.h"

// A brand of the demo catalogue.
struct DemoBrand {
  QString id{};
  QString name{};
  bool active = true;

  bool operator==(const DemoBrand&) const = default;
};

// The shop's own settings for one product: a price of its own and when to
// order more.
struct ShopProductDraft {
  QString productId{};
  std::optional<std::int64_t> pricePence{};
  std::optional<std::int64_t> reorderLevel{};
  std::optional<std::int64_t> reorderQty{};

  bool operator==(const ShopProductDraft&) const = default;
};

// What money paid out of the drawer was spent on.
struct ExpenseCategory {
  QString id{};
  QString name{};
  int sort = 0;

  bool operator==(const ExpenseCategory&) const = default;
};

// When a product's price was last changed on the till, and by whom.
struct PriceChange {
  Instant at{};
  QString by{};

  bool operator==(const PriceChange&) const = default;
};

// One change of a demo stock level ("waste", "count", …).
struct DemoStockMove {
  QString id{};
  QString productId{};
  QString staffId{};
  std::optional<QString> approvedBy{};
  QString type{};
  std::int64_t units = 0;
  std::optional<std::int64_t> milli{};
  std::optional<QString> reasonId{};
  std::optional<QString> reason{};
  // The wastage or count the move belongs to.
  QString recordId{};
  Instant occurredAt{};

  bool operator==(const DemoStockMove&) const = default;
};

// One entry of the open demo shift's journal.
struct DemoShiftEntry {
  QString id{};
  QString shiftId{};
  QString staffId{};
  QString event{};
  std::int64_t amountPence = 0;
  std::int64_t quantity = 0;
  Instant occurredAt{};

  bool operator==(const DemoShiftEntry&) const = default;
};

// A numbered wastage slip kept for reprinting.
struct DemoWastageSlip {
  QString id{};
  std::int64_t number = 0;
  QString slipNumber{};
  QString staffId{};
  std::optional<QString> approvedBy{};
  QList<WastageSlipLine> lines{};
  Instant occurredAt{};

  bool operator==(const DemoWastageSlip&) const = default;
};

// A parked demo sale: who parked it when, what it comes to, and the held-sale
// document the basket is rebuilt from when it is recalled.
struct DemoHeldSale {
  QString id{};
  QString tillId{};
  QString staffId{};
  std::optional<QString> label{};
  std::int64_t totalPence = 0;
  std::int64_t itemCount = 0;
  Instant heldAt{};
  OrderedJson basket = OrderedJson::object();

  bool operator==(const DemoHeldSale&) const = default;
};

// Money moved in or out of the demo drawer outside a sale's own payments.
struct DemoCashMovement {
  QString shiftId{};
  CashMovementType type = CashMovementType::paidIn;
  std::int64_t amountPence = 0;
  // The reason's id when one was picked, else the reason typed.
  QString reason{};

  bool operator==(const DemoCashMovement&) const = default;
};

// A live read of the store. Destroying it stops the reads.
class MockWatch : public QObject {
 public:
  using QObject::QObject;
};

class MockStore : public QObject {
  Q_OBJECT
 public:
  MockStore();

  // The demo catalogue, keyed by id.
  QMap<QString, Department> departments;
  QMap<QString, DemoBrand> brands;
  QMap<QString, Product> products;
  QMap<QString, QString> extraBarcodes;     // barcode to product id
  QMap<QString, QList<KitComponent>> kits;  // kit id to its parts (product id and quantity)
  QMap<QString, ShopProductDraft> drafts;   // by product id
  QList<Promotion> promotions;

  // Stock per product id, in whole units and in thousandths of the sale unit.
  QMap<QString, std::int64_t> stockUnits;
  QMap<QString, std::int64_t> stockMilli;
  // Every stock change recorded on the till, oldest first.
  QList<DemoStockMove> stockMoves;

  // The open shift, when there is one, and its journal.
  std::optional<QString> openShiftId;
  QList<DemoShiftEntry> shiftJournal;
  QList<DemoWastageSlip> wastageSlips;

  QList<CashReason> paidOutReasons;
  QList<CashReason> paidInReasons;
  QList<CashReason> noFloatReasons;
  QList<CashReason> holdReasons;
  QList<CashReason> voidReasons;
  QList<CashReason> refundReasons;
  QList<CashReason> noSaleReasons;
  QList<CashReason> wastageReasons;
  QList<ExpenseCategory> expenseCategories;
  QList<TillSupplier> suppliers;

  // What the till recorded, in the order it was recorded.
  QList<SaleRecord> sales;
  QList<ReturnRecord> returns;
  // Open parked sales, newest first.
  QList<DemoHeldSale> heldSales;
  QList<TillJournalEntry> journal;
  QList<VoidSaleRecord> voidSales;
  QList<CashSlipRecord> cashSlips;
  QList<DemoCashMovement> cashMovements;
  // Sales voided after they were completed: none of them can be refunded.
  QSet<QString> voidedSaleIds;
  // The X count of each shift that can still stand for its Z count.
  QMap<QString, XCount> xCounts;

  // The last slip, X and Z numbers the in-memory repositories gave out.
  std::int64_t slipSeq = 0;
  std::int64_t xNumber = 0;
  std::int64_t zNumber = 0;

  // Edits made on the till, empty at start.
  QMap<QString, std::int64_t> dayPrices;  // by product id
  QMap<QString, PriceChange> priceChanges;
  QSet<QString> editedProductIds;
  // Products whose VAT or age rule is their own rather than their category's.
  QSet<QString> vatOwnProductIds;
  QSet<QString> ageOwnProductIds;

  // Tells every watcher that something changed, once the caller's own
  // changes are done (the signal arrives through the event loop).
  void changed();

  // Calls `listener` with `reader()` at once, and again after every change
  // signal, whatever part of the store changed, until the returned watch is
  // destroyed.
  template <typename T>
  [[nodiscard]] std::unique_ptr<MockWatch> watch(std::function<T()> reader, std::function<void(const T&)> listener);

  // Adds `milli` thousandths to the product's stock when given, else `units`
  // whole units; a product without stock starts from 0. Sends no change signal.
  void moveStock(const QString& productId, std::int64_t units, std::optional<std::int64_t> milli = std::nullopt);

  // The product as the demo shop sells it now: brand name, department colour,
  // kit parts, the shop's or the day's price, last price change, stock and
  // reorder figures.
  [[nodiscard]] Product withStock(const Product& product) const;
  // Whether withStock prices the product from a day price because it has no
  // price of its own.
  [[nodiscard]] bool pricedForDay(const Product& product) const;

 signals:
  // One signal per change, without a payload.
  void changes();

 private:
  [[nodiscard]] std::optional<std::int64_t> ownPrice(const Product& product) const;
};

template <typename T>
std::unique_ptr<MockWatch> MockStore::watch(std::function<T()> reader, std::function<void(const T&)> listener) {
  auto watch = std::make_unique<MockWatch>();
  listener(reader());
  connect(this, &MockStore::changes, watch.get(),
          [reader = std::move(reader), listener = std::move(listener)] { listener(reader()); });
  return watch;
}

// The one demo store of a provider container, shared by every in-memory
// repository made in it.
inline const Provider<MockStore> mockStoreProvider{"mockStoreProvider",
                                                   [](ProviderContainer&) { return std::make_shared<MockStore>(); }};
