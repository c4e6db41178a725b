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
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "keelson/cash/cash_movement_type.h"
#include "keelson/cash/cash_reason.h"
#include "keelson/cash/shift_totals.h"
#include "keelson/cash/store_z_status.h"
#include "keelson/cash/till_settings.h"
#include "keelson/cash/till_supplier.h"
#include "keelson/catalogue/department.h"
#include "keelson/catalogue/product.h"
#include "keelson/catalogue/promotion.h"
#include "keelson/catalogue/wastage_line.h"
#include "keelson/json_fields.h"
#include "keelson/platform/clock.h"
#include "keelson/platform/provider_container.h"
#include "keelson/pos_template/layout_item.h"
#include "keelson/receipt/card_leg_given.h"
#include "keelson/receipt/history_receipt.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_receipt.h"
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

// A demo shift: who opened it, when and with what float.
struct DemoShift {
  QString id{};
  QString openedBy{};
  Instant openedAt{};
  std::int64_t floatPence = 0;

  bool operator==(const DemoShift&) const = default;
};

// Cash into or out of a demo drawer outside a sale, kept as the till
// database keeps it so the demo figures read it the same way.
struct DemoCashMovement {
  QString shiftId{};
  QString staffId{};
  CashMovementType type = CashMovementType::paidIn;
  std::int64_t amountPence = 0;
  std::optional<QString> reasonId{};
  std::optional<QString> reason{};
  std::optional<QString> reference{};
  std::optional<QString> expenseCategoryId{};
  std::optional<QString> supplierId{};
  Instant at{};

  bool operator==(const DemoCashMovement&) const = default;
};

// A printed X or Z report kept for printing again.
struct DemoShiftReport {
  QString shiftId{};
  bool z = false;
  std::int64_t number = 0;
  QString reportNumber{};
  Instant printedAt{};
  QString printedBy{};
  QList<nlohmann::ordered_json> lines{};
  std::int64_t takingsPence = 0;
  int width = 42;

  bool operator==(const DemoShiftReport&) const = default;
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
  // Extra barcode to the units one scan of it sells, where more than 1.
  QMap<QString, std::int64_t> extraBarcodePacks;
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
  // Card legs of refunds given back that no stored refund holds yet.
  QList<CardLegGiven> cardLegsGiven;
  // Open parked sales, newest first.
  QList<DemoHeldSale> heldSales;
  QList<TillJournalEntry> journal;
  QList<VoidSaleRecord> voidSales;
  // Sales voided after they were completed: none of them can be refunded.
  QSet<QString> voidedSaleIds;

  // The demo drawer: the shift treated as open (none until a hand-over ends
  // a shift), counts and hand-overs per shift id, cash movements and their
  // slips, X reads and kept reports.
  std::optional<DemoShift> activeShift;
  QMap<QString, QList<ShiftHandover>> handovers;
  QMap<QString, XCount> xCounts;
  QSet<QString> floatCountedShiftIds;
  QMap<QString, QString> xByShift;  // staff id of the X count that opened the shift
  QStringList endedShiftIds;        // ended by hand-over since the last Z, in ending order
  QSet<QString> closedShiftIds;     // ended by hand-over or closed by a Z
  QMap<QString, std::int64_t> floatByShift;
  QMap<QString, Instant> openedAtByShift;
  QList<DemoCashMovement> cashMovements;
  QList<CashSlipRecord> cashSlips;
  QList<Instant> xReadTimes;  // X reads that did not leave the shift open
  QList<DemoShiftReport> reports;
  std::optional<QString> lastClosedShiftId;
  std::optional<std::int64_t> floatLeftAtLastZ;
  // The shop's till settings as the demo shop runs them.
  TillSettings tillSettings;
  // The tenders the demo shop hides on this till (none).
  QSet<TenderKind> hiddenTenders;
  // Whether the demo shop prints a receipt after each sale.
  ReceiptPrint receiptPrint = ReceiptPrint::never;

  // The last slip, X and Z numbers the in-memory repositories gave out.
  std::int64_t slipSeq = 0;
  std::int64_t xNumber = 0;
  std::int64_t zNumber = 0;

  // Edits made on the till, empty at start.
  QMap<QString, std::int64_t> dayPrices;  // by product id
  // When each day price stops applying: the end of the shop day it was keyed
  // on. A day price without one applies for as long as the demo runs.
  QMap<QString, Instant> dayPricesUntil;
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
