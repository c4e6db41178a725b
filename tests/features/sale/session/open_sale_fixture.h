// The open sale with what it needs around it, for its tests: a session the
// test steers (who is signed in, the shift, the settings, the payment), the
// demo shop's in-memory catalogue and sale store behind a store that can hold
// or fail writes, the open basket kept in an in-memory device store, and fake
// time. Products are the test's own.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "core/demo/mock_store.h"
#include "features/sale/data/basket_store.h"
#include "features/sale/data/mock_catalogue_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale/session/open_sale_context.h"
#include "gated_sale_repository.h"
#include "keelson/storage/memory_local_store.h"
#include "support/task_wait.h"

inline StaffMember person(const QString& id, const QString& name, std::int64_t number = 0) {
  StaffMember member;
  member.id = id;
  member.name = name;
  member.staffNumber = number;
  return member;
}

class FakeOpenSaleContext final : public OpenSaleContext {
 public:
  std::optional<StaffMember> staff = person(QStringLiteral("ann"), QStringLiteral("Ann Smith"), 11);
  std::optional<QString> shiftId = QStringLiteral("shift-1");
  std::optional<TillSettings> settings = TillSettings{};
  std::optional<QList<Promotion>> promotionList = QList<Promotion>{};
  bool wastage = false;
  bool withSale = true;
  bool tenders = false;
  std::int64_t cashback = 0;
  std::int64_t onTheMachine = 0;
  int queued = 0;
  QList<SaleRecord> recorded;
  QHash<QString, QString> staffNames;

  void signInAs(std::optional<StaffMember> who) {
    staff = std::move(who);
    emit signedInChanged();
  }
  void setPromotions(std::optional<QList<Promotion>> list) {
    promotionList = std::move(list);
    emit promotionsChanged();
  }

  std::optional<StaffMember> signedIn() const override { return staff; }
  std::optional<QString> openShiftId() const override { return shiftId; }
  std::optional<TillSettings> tillSettings() const override { return settings; }
  std::optional<QList<Promotion>> promotions() const override { return promotionList; }
  bool wastageMode() const override { return wastage; }
  bool cashbackWithSale() const override { return withSale; }
  bool tendersTaken() const override { return tenders; }
  std::int64_t paymentCashbackPence() const override { return cashback; }
  void setPaymentCashback(std::int64_t pence) override { cashback = pence; }
  QCoro::Task<std::int64_t> cashbackOnTheMachine(QString) override { co_return onTheMachine; }
  void changeQueued() override { ++queued; }
  void saleRecorded(const SaleRecord& record) override { recorded << record; }
  QCoro::Task<std::optional<QString>> staffName(QString staffId) override {
    if (staffNames.contains(staffId)) co_return staffNames.value(staffId);
    co_return std::nullopt;
  }
};

inline Product item(const QString& id, std::int64_t pricePence) {
  Product product;
  product.id = id;
  product.name = QStringLiteral("Item ") + id;
  product.departmentId = QStringLiteral("grocery");
  product.pricePence = pricePence;
  product.active = true;
  product.ranged = true;
  product.inShop = true;
  return product;
}

// The sale's pieces outside the notifier, so a test can make a second
// notifier over the same stores, as a restarted till would.
// Time comes from the test's own fake clock.
struct OpenSaleWorld {
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::shared_ptr<MockCatalogueRepository> catalogue = std::make_shared<MockCatalogueRepository>(shop);
  std::shared_ptr<SaleRepository> inner;
  std::shared_ptr<GatedSaleRepository> sales;
  MemoryLocalStore device;
  std::shared_ptr<BasketStore> kept = std::make_shared<BasketStore>(device);

  explicit OpenSaleWorld(std::shared_ptr<SaleRepository> store = nullptr)
      : inner(store ? std::move(store) : std::make_shared<MockSaleRepository>(shop)),
        sales(std::make_shared<GatedSaleRepository>(inner)) {
    shop->products.clear();
    shop->promotions.clear();
  }

  // The product in the shop's catalogue, as the notifier will look it up.
  Product stock(const Product& product) {
    shop->products.insert(product.id, product);
    return product;
  }
  [[nodiscard]] std::optional<SavedBasket> saved() { return awaitTask(kept->read()); }
};

struct OpenSale {
  OpenSaleWorld& world;
  FakeOpenSaleContext context;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  BasketNotifier notifier{context, {world.sales, world.catalogue, world.kept}, cashLines, leftOpen};

  explicit OpenSale(OpenSaleWorld& w) : world(w) {}
  [[nodiscard]] const BasketPtr& basket() const { return notifier.basket(); }
  [[nodiscard]] QList<TillJournalEntry> journal() const { return world.shop->journal; }
};
