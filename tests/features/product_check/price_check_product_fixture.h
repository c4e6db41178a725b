// A shop's till database, encrypted, with one product to edit from the price
// check ("Baked beans", £1.20, 10 on hand, in "Tins" of "Grocery"), the
// catalogues and stock records over it, and fakes for the till and the
// dialog around the card that record what they are told.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <stdexcept>

#include "core/db/client_schema.h"
#include "core/db/local/online_checks.h"
#include "features/product_check/domain/check_rules.h"
#include "features/product_check/presentation/edit/price_check_product.h"
#include "features/product_check/presentation/online_add/price_check_online_product.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "features/stock/data/powersync_stock_repository.h"
#include "support/task_wait.h"
#include "support/test_gate.h"
#include "support/till_fixture.h"

namespace price_check_product {

// Builds what a PriceCheckProduct card needs to run in a test, and lets the test read back what
// the card did. Shop writes rows into the till database, puts the real catalogue and stock
// repositories over it, and hands them to the card together with the fakes through services(). The
// fakes keep their calls in public lists and counters, while count(), journalled() and queued()
// query the database itself. A test sets up rows, failures and country first and calls card()
// last, because the product and the country are read at that moment.
const QString kBarcode = QStringLiteral("5012345678900");

// Both texts are read as Latin-1, so keep them to plain ASCII: a UTF-8 "é" would come out as two
// characters.
inline StaffMember person(const char* id, const char* name) {
  StaffMember out;
  out.id = QString::fromLatin1(id);
  out.name = QString::fromLatin1(name);
  return out;
}

// The till around the card: who is signed in, who approves, and what it was told.
class FakeEditTill final : public ProductEditTill {
 public:
  // Not the u1 who approves edits, so a stored staff id shows which of the two people it came
  // from.
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return person("u2", "Sam Carter"); }
  QCoro::Task<std::optional<StaffMember>> approveEditProduct() override { return editApproval.ask(); }
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override { co_return std::nullopt; }
  void toast(QString message, ToastKind) override { toasts << message; }
  // The two lists grow together: pricesChanged[i] belongs to saved[i].
  void productSaved(const Product& product, bool priceChanged) override {
    saved << product;
    pricesChanged << priceChanged;
  }
  void editableChanged(const QString& productId) override { forgotten << productId; }

  HeldApproval<StaffMember> editApproval{person("u1", "Jo Manager")};
  QStringList toasts;
  QList<Product> saved;
  QList<bool> pricesChanged;
  QStringList forgotten;
};

class FakeDialog final : public PriceCheckProductHost, public PriceCheckOnlineHost {
 public:
  // A count instead of a flag, so closing twice shows as 2.
  void closeCheck() override { ++closes; }
  void onlineSaved(const OnlineProductSaved&) override {}
  // The parameter hides the member of the same name, so the list is reached through this->.
  void productSaved(const Product& saved) override { this->saved << saved; }
  int closes = 0;
  QList<Product> saved;
};

// The till's stock records, failing as many times as asked before writing.
class FlakyStock final : public StockRepository {
 public:
  // Keeps only a reference, so the real repository must outlive this one.
  explicit FlakyStock(StockRepository& real) : _real(real) {}
  QCoro::Task<WastageRecord> recordWastage(std::optional<QString> approvedBy, QList<WastageLine> lines,
                                           QString staffId) override {
    // Wastage goes straight through: it neither raises asked nor uses up a failure.
    return _real.recordWastage(std::move(approvedBy), std::move(lines), std::move(staffId));
  }
  // Counts the attempt before deciding whether to fail, so refused attempts are in asked too. With
  // failures = 1, the first call leaves asked 1 and failures 0 and throws without writing; the
  // second makes asked 2 and reaches the real repository.
  QCoro::Task<void> submitCount(QList<CountLine> lines, QString staffId) override {
    ++asked;
    if (failures > 0) {
      --failures;
      throw std::runtime_error("the database is busy");
    }
    co_await _real.submitCount(std::move(lines), std::move(staffId));
  }
  int failures = 0;
  int asked = 0;

 private:
  StockRepository& _real;
};

// The backend's catalogues: the online answer given, and categories made.
class FakeCatalogues final : public SharedCatalogueRepository {
 public:
  QCoro::Task<std::optional<SharedItem>> findShared(QString) override { co_return std::nullopt; }
  QCoro::Task<std::optional<PriceCheckLookup>> lookUpForPriceCheck(QString) override { co_return std::nullopt; }
  QCoro::Task<OnlinePrice> checkPriceOnline(QString) override { co_return online; }
  // Without a co_await or co_return this is an ordinary function, so the exception leaves the call
  // itself instead of waiting in the task.
  QCoro::Task<AddedProduct> addFromPriceCheck(PriceCheckAdd) override {
    throw std::logic_error("not asked when editing");
  }
  // The request is noted before the refusal, so made holds refused ones as well. A success gives
  // the same id each time and writes no department row.
  QCoro::Task<QString> makeCategory(QString code, QString actorId, QString categoryName,
                                    QString departmentName) override {
    made << QStringList{code, actorId, categoryName, departmentName};
    if (refuseCategories) throw std::runtime_error("categories are not made in training");
    co_return QStringLiteral("c-made");
  }
  QCoro::Task<OnlinePrice> checkCommunity(QString) override { co_return community; }
  OnlinePrice online;
  OnlinePrice community;
  QList<QStringList> made;
  bool refuseCategories = false;
};

struct Shop : TillFixture {
  // The base and the repositories declared below are built before this body runs, so the rows
  // arrive in a database the repositories already hold.
  Shop()
      : TillFixture(
            {.databaseKey = QStringLiteral("x'7A1C3E5F0B2D4F6A8C0E1B3D5F7A9C1E3B5D7F9A1C3E5F7B9D1F3A5C7E9B1D3F'")}) {
    keep("departments", "d1", {{"name", "Grocery"}, {"active", 1}});
    // Categories live in the same table as departments; parent_id is what places this one under
    // Grocery.
    keep("departments", "c1", {{"name", "Tins"}, {"parent_id", "d1"}, {"active", 1}, {"vat_rate", 20}});
    keep("departments", "c2", {{"name", "Soups"}, {"parent_id", "d1"}, {"active", 1}, {"vat_rate", 5}});
    // Rates here are in hundredths of a percent: 2000 is the 20 that Tins carries as vat_rate, and
    // 500 is the 5 of Soups.
    keep("tax_rates", "tr-std", {{"code", "std"}, {"name", "Standard"}, {"rate_bp", 2000}});
    keep("tax_rates", "tr-red", {{"code", "reduced"}, {"name", "Reduced"}, {"rate_bp", 500}});
    keep("products", "p1",
         {{"name", "Baked beans"},
          {"active", 1},
          {"price_pence", 120},
          {"sale_unit", "ea"},
          {"barcode", kBarcode},
          {"department_id", "c1"},
          {"vat_rate", 20}});
    keep("stock_levels", "sl1", {{"site_id", "s1"}, {"product_id", "p1"}, {"on_hand", 10}});
  }

  // Writes the whole row as JSON into the table's storage, past the PowerSync view whose triggers
  // queue uploads, so set-up rows do not add to queued(). A second call with the same id replaces
  // the row, and fields left out are gone. The table must be in the client schema, since the
  // result of find() is used unchecked.
  void keep(const QString& table, const QString& id, const QJsonObject& data) const {
    const QString sql = QStringLiteral("INSERT OR REPLACE INTO %1 (id, data) VALUES (?, ?)")
                            .arg(clientSchema().find(table)->storageTable());
    const QVariantList values{id, QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact))};
    awaitTask(db->execute(sql, values));
  }
  // The query must give a row whose first column is the number.
  [[nodiscard]] qint64 count(const QString& sql) const { return awaitTask(db->get(sql)).at(0).toLongLong(); }
  [[nodiscard]] qint64 journalled(const char* kind) const {
    return count(QStringLiteral("SELECT count(*) FROM till_transactions WHERE kind = '%1'").arg(kind));
  }
  // Counts queue entries, not distinct rows; the table's name is read from the type field of each
  // entry's JSON.
  [[nodiscard]] qint64 queued(const char* table) const {
    return count(QStringLiteral("SELECT count(*) FROM ps_crud WHERE json_extract(data, '$.type') = '%1'").arg(table));
  }
  // Read from the database on each call, so earlier changes show. The p1 row must exist, as the
  // optional is dereferenced unchecked.
  [[nodiscard]] Product product() { return *awaitTask(catalogue.productById(QStringLiteral("p1"))); }

  PowerSyncCatalogueRepository catalogue{db, nullptr, [] { return std::optional(sampleTillIdentity()); }};
  PowerSyncStockRepository realStock{db, [] { return std::optional(sampleTillIdentity()); }};
  // Must stay below realStock: members are built in the order they are declared, and this one
  // takes a reference to it.
  FlakyStock stock{realStock};
  std::shared_ptr<FakeCatalogues> catalogues = std::make_shared<FakeCatalogues>();
  OnlinePriceCheck onlineCheck{nullptr, true};
  FakeEditTill editTill;
  FakeDialog dialog;
  // The shop's country as the till knows it.
  QString country = QStringLiteral("GB");

  // Each call makes a new ProductLookups and OnlineChecks, so two cards do not share them. Both
  // the lookups and the services use the one FakeCatalogues, so an answer set there reaches either
  // path.
  PriceCheckProductServices services() {
    PriceCheckProductServices out{
        catalogue,
        *catalogues,
        stock,
        onlineCheck,
        editTill,
        std::make_shared<ProductLookups>(catalogues, std::make_shared<OnlineChecks>(), [] { return tillNow(); })};
    out.country = country;
    return out;
  }

  // Waits for start() to finish, so the test gets a card that is already started. Keep the Shop
  // alive as long as the card, which is handed the Shop's own dialog.
  std::unique_ptr<PriceCheckProduct> card() {
    PriceCheckProductServices services = this->services();
    auto out = std::make_unique<PriceCheckProduct>(PriceCheckProductInput{product(), {}, kBarcode}, services, dialog);
    awaitTask(out->start());
    return out;
  }
};

}  // namespace price_check_product
