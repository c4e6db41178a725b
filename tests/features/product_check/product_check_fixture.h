// The product check's set-up in tests: the real resolver, cloud catalogue and
// online checks over the loopback backend and the till database, a shop of
// two categories, and a host screen that records what the check asked of it.
#pragma once

#include <QTest>

#include <qcoro/qcorosignal.h>

#include "core/db/local/found_items.h"
#include "core/db/local/scan_misses.h"
#include "core/db/local/scan_stats.h"
#include "core/till/till_store.h"
#include "features/product_check/presentation/product_check_dialog.h"
#include "features/sale/data/api_shared_catalogue_repository.h"
#include "features/sale/data/catalogue_db_fixture.h"
#include "support/test_gate.h"

namespace product_check_test {

inline const QString kCode = QStringLiteral("5012345678900");
inline const QString kProductPath = QStringLiteral("/tills/me/price-check/5012345678900/product");
inline const QString kCommunityPath = QStringLiteral("/tills/me/price-check/5012345678900/community");
inline const QString kOnlinePath = QStringLiteral("/tills/me/price-check/5012345678900");

inline OrderedJson json(const char* text) {
  QByteArray quoted(text);
  quoted.replace('\'', '"');
  return OrderedJson::parse(quoted.toStdString());
}

inline const OrderedJson kFoundElsewhere = json(
    "{'found':false,'catalogue':'online','suggestedPence':130,'online':{'rrpPence':145,'confidence':90},"
    "'item':{'name':'Cola','categoryId':'c1','vatRate':20}}");

// The cloud's answer when the shop's catalogue holds the code (or the add put it there).
inline OrderedJson oursInTheCloud(bool added = true, int pricePence = 130) {
  OrderedJson answer = json(
      "{'found':true,'packQty':6,'product':{'id':'p9','name':'Cola','departmentId':'c1'},"
      "'rows':{'products':[{'id':'p9','name':'Cola','department_id':'c1','barcode':'5012345678900','active':1}]}}");
  answer["added"] = added;
  answer["product"]["pricePence"] = pricePence;
  return answer;
}

inline StaffMember person(const char* id, const char* name) {
  StaffMember member;
  member.id = QString::fromUtf8(id);
  member.name = QString::fromUtf8(name);
  return member;
}

class Host final : public ProductCheckHost {
 public:
  [[nodiscard]] std::optional<StaffMember> signedIn() const override { return cashier; }
  QCoro::Task<std::optional<StaffMember>> approveQuickAdd() override { return quickAdd.ask(); }
  [[nodiscard]] bool covered() const override { return cover; }
  void scanBehind(QString code) override { scans << code; }
  void outcomeShown() override { ++shown; }
  void toast(QString message, ToastKind) override { toasts << message; }

  std::optional<StaffMember> cashier = person("u1", "Sam Carter");
  // The quick-add question: the cashier may add products.
  HeldApproval<StaffMember> quickAdd{cashier};
  bool cover = false;
  int shown = 0;
  QStringList scans;
  QStringList toasts;
};

class CountedStock final : public StockRepository {
 public:
  QCoro::Task<WastageRecord> recordWastage(std::optional<QString>, QList<WastageLine>, QString) override {
    co_return WastageRecord{};
  }
  QCoro::Task<void> submitCount(QList<CountLine> lines, QString staffId) override {
    counts << lines;
    countedBy = staffId;
    co_return;
  }
  QList<CountLine> counts;
  QString countedBy;
};

struct Fixture : CloudCatalogueFixture {
  Fixture() {
    resetShopTimeForTests();
    tillDb.keepRows(
        parse("{'departments':["
              "{'id':'d1','name':'Drinks','active':1},"
              "{'id':'c1','name':'Soft drinks','parent_id':'d1','vat_rate':20,'active':1},"
              "{'id':'c2','name':'Snacks','parent_id':'d1','vat_rate':20,'active':1}]}"));
    shared = std::make_shared<ApiSharedCatalogueRepository>(api, rowKeeperOver(tillDb.db),
                                                            std::make_shared<LocalSharedCatalogue>(tillDb.db), till);
    container.overrideWithValue<SharedCatalogueRepository>(sharedCatalogueRepositoryProvider, shared);
    container.overrideWithValue(foundItemsProvider, std::make_shared<FoundItems>(tillDb.db));
    container.overrideWithValue(scanMissesProvider, std::make_shared<ScanMisses>(tillDb.db));
    container.overrideWithValue(scanStatsProvider, std::make_shared<ScanStats>(tillDb.db));
    resolver = container.read(notFoundResolverProvider);
    lookups = container.read(productLookupsProvider);
  }
  ~Fixture() {
    dialog.reset();
    resetShopTimeForTests();
  }

  ProductCheckServices services() {
    ProductCheckServices out{tillDb.catalogue, *shared, *resolver, stock, host, *lookups, true};
    out.country = country;
    return out;
  }

  // Opens the check for the code; the shop's categories arrive with its first look-up.
  ProductCheckDialogState& open(const QString& code = kCode) {
    dialog = std::make_unique<ProductCheckDialogState>(code, services());
    auto starting = dialog->start();
    return *dialog;
  }

  [[nodiscard]] qint64 productsWithCode(const QString& code = kCode) const {
    return tillDb.count(QStringLiteral("SELECT COUNT(*) FROM products WHERE barcode = ?"), {code});
  }
  [[nodiscard]] qint64 quickAdds() const {
    return tillDb.count(QStringLiteral("SELECT COUNT(*) FROM till_transactions WHERE kind = 'quick_add'"));
  }
  [[nodiscard]] qsizetype posts() const {
    qsizetype n = 0;
    for (const FakeRequest& request : backend.requestsTo(kProductPath)) n += request.method == "POST" ? 1 : 0;
    return n;
  }

  ReportedErrors reports;
  ProviderContainer container;
  std::shared_ptr<SharedCatalogueRepository> shared;
  std::shared_ptr<NotFoundResolver> resolver;
  std::shared_ptr<ProductLookups> lookups;
  Host host;
  CountedStock stock;
  // The shop's country as the till knows it.
  QString country = QStringLiteral("GB");
  std::unique_ptr<ProductCheckDialogState> dialog;
};

// Whether a product form offers the "Decline 09" ID check.
inline bool offersDecline09(const ProductFormController& form) {
  for (const QVariant& chip : form.ageChips()) {
    if (chip.toMap().value(QStringLiteral("key")) == QStringLiteral("pf-age-decline09")) return true;
  }
  return false;
}

inline FakeReply okReply(const OrderedJson& data) {
  return FakeReply{200, {{"Content-Type", "application/json"}}, QByteArray::fromStdString(envelopeOk(data).dump())};
}

// A GET route that answers `first`, then `later` for every further look-up.
inline void lookUps(Fixture& f, OrderedJson first, std::function<FakeReply()> later) {
  auto calls = std::make_shared<int>(0);
  f.backend.on("GET", kProductPath).handle([=](const FakeRequest&) {
    return (*calls)++ == 0 ? okReply(first) : later();
  });
}

// The cloud holds the product by the time the check asks again.
inline FakeReply oursReply() { return okReply(oursInTheCloud()); }

}  // namespace product_check_test

using namespace product_check_test;
