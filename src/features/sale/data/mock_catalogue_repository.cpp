/*
 * Answers the till's catalogue questions from the lists in a shared MockStore. Code look-ups go
 * through matchCode, which runs over the products once for each kind of code, and the products
 * found pass through the store's withStock before they reach the caller. The live lists of
 * departments and promotions are read afresh by a function given to the store, whose watch is then
 * owned by the CatalogueWatch returned. Asking for a department's item may add a product to the
 * store.
 */
#include "features/sale/data/mock_catalogue_repository.h"

#include <algorithm>

#include "core/demo/mock_store.h"
#include "features/sale/domain/plu_rules.h"

namespace {

const QString kDemoReductionId = QStringLiteral("reduction-1");
constexpr std::int64_t kDemoReductionLeftMilli = 3000;

// Moves ownership from the unique_ptr to the QObject tree: the inner watch becomes a child of the
// returned one and is deleted with it. Dropping the returned watch therefore ends the inner one
// too.
std::unique_ptr<CatalogueWatch> holding(std::unique_ptr<MockWatch> watch) {
  auto holder = std::make_unique<CatalogueWatch>();
  watch.release()->setParent(holder.get());
  return holder;
}

}  // namespace

MockCatalogueRepository::MockCatalogueRepository(std::shared_ptr<MockStore> store) : _store(std::move(store)) {}

std::optional<Product> MockCatalogueRepository::matchCode(const QString& code, bool forSale) const {
  const QString wanted = code.trimmed();
  if (wanted.isEmpty()) return std::nullopt;
  // Each call is a full pass with one test, so the order of the passes decides: a PLU match on the
  // last product beats a barcode match on the first. The sale state is checked within the pass, so
  // a product of the wrong state does not stop the search.
  auto first = [&](const std::function<bool(const Product&)>& test) -> std::optional<Product> {
    for (const Product& product : std::as_const(_store->products)) {
      if (product.forSale() == forSale && test(product)) return product;
    }
    return std::nullopt;
  };
  if (PluRules::isValid(wanted)) {
    if (auto found = first([&](const Product& p) { return p.pluCode == wanted; })) return found;
  }
  if (auto found = first([&](const Product& p) { return p.barcode == wanted; })) return found;
  if (const auto extra = _store->extraBarcodes.constFind(wanted); extra != _store->extraBarcodes.constEnd()) {
    if (auto found = first([&](const Product& p) { return p.id == *extra; })) return found;
  }
  for (const QString& spelling : PluRules::writtenAs(wanted)) {
    if (auto found = first([&](const Product& p) { return p.pluCode == spelling; })) return found;
  }
  return std::nullopt;
}

QCoro::Task<std::optional<Product>> MockCatalogueRepository::findByCode(QString code) {
  const std::optional<Product> found = matchCode(code, true);
  if (!found) co_return std::nullopt;
  co_return _store->withStock(*found);
}

QCoro::Task<std::optional<QString>> MockCatalogueRepository::notForSaleName(QString code) {
  const std::optional<Product> found = matchCode(code, false);
  if (!found) co_return std::nullopt;
  co_return _store->withStock(*found).displayName();
}

QCoro::Task<std::optional<ScaleScan>> MockCatalogueRepository::findScaleLabel(QString code) {
  const std::optional<ScaleLabel> label = readScaleLabel(code.trimmed());
  if (!label) co_return std::nullopt;
  // From here a scan is returned even when no product matches, with the product and the name both
  // unset. Each of them keeps its first find, so an earlier spelling wins over a later one.
  ScaleScan scan{*label};
  for (const QString& spelling : label->pluCodes()) {
    for (const Product& product : std::as_const(_store->products)) {
      if (product.pluCode != spelling) continue;
      if (product.forSale() && !scan.product) scan.product = _store->withStock(product);
      if (!product.forSale() && !scan.notForSaleName) scan.notForSaleName = _store->withStock(product).displayName();
    }
  }
  co_return scan;
}

QCoro::Task<std::optional<ReducedScan>> MockCatalogueRepository::findReduction(QString code) {
  const std::optional<std::int64_t> number = reducedLabelNumber(code, QStringLiteral("R"));
  if (!number) co_return std::nullopt;
  // Only label number 1 stands for a running reduction; any other number read from a label is
  // answered as ended, and a code without a number gives nothing.
  if (*number != 1) co_return ReducedScan{ReducedLabelEnded{}};
  for (const Product& product : std::as_const(_store->products)) {
    if (product.departmentItem || !product.active || product.saleUnit != SaleUnit::each) continue;
    const Product sold = _store->withStock(product);
    // Halving drops the odd penny, so 199 becomes 99. A price of 1 would become 0, hence only
    // prices from 2 up qualify, and a missing price counts as 0.
    if (sold.pricePence.value_or(0) <= 1) continue;
    co_return ReducedScan{ReducedLabel{kDemoReductionId, sold, *sold.pricePence / 2, kDemoReductionLeftMilli}};
  }
  co_return ReducedScan{ReducedLabelEnded{}};
}

QCoro::Task<std::int64_t> MockCatalogueRepository::reductionLeftMilli(QString) { co_return kDemoReductionLeftMilli; }

QCoro::Task<std::int64_t> MockCatalogueRepository::packSize(QString code) {
  co_return std::max<std::int64_t>(_store->extraBarcodePacks.value(code.trimmed(), 1), 1);
}

QCoro::Task<std::optional<Product>> MockCatalogueRepository::productById(QString id) {
  const auto found = _store->products.constFind(id);
  if (found == _store->products.constEnd()) co_return std::nullopt;
  co_return _store->withStock(*found);
}

QCoro::Task<std::optional<Product>> MockCatalogueRepository::departmentItem(QString departmentId) {
  const auto department = _store->departments.constFind(departmentId);
  if (department == _store->departments.constEnd() || !department->active || department->deleted) {
    co_return std::nullopt;
  }
  // The id is derived from the department, so a second call finds the item stored by the first.
  // Its name and VAT rate are copied from the department when it is made, not on later calls.
  const QString id = QStringLiteral("dept-item-") + departmentId;
  if (!_store->products.contains(id)) {
    Product item;
    item.id = id;
    item.name = department->name;
    item.departmentId = departmentId;
    item.vatRate = department->vatRate;
    item.saleUnit = SaleUnit::each;
    item.departmentItem = true;
    item.active = true;
    item.ranged = true;
    item.inShop = true;
    item.unitsPerCase = 1;
    item.trackStock = false;
    _store->products.insert(id, item);
  }
  const Product& item = _store->products[id];
  if (!item.forSale()) co_return std::nullopt;
  co_return _store->withStock(item);
}

QCoro::Task<QList<Product>> MockCatalogueRepository::searchProducts(ProductQuery query, int limit, int offset) {
  const QString wanted = query.text.trimmed().toLower();
  auto rank = [&](const Product& product) {
    // A lower rank comes first. An empty search ranks all products alike, which leaves the list in
    // name order.
    if (wanted.isEmpty() || wanted == product.barcode || wanted == product.pluCode) return 0;
    if (product.pluCode && PluRules::writtenAs(wanted).contains(*product.pluCode)) return 0;
    if (product.name.toLower().startsWith(wanted) ||
        product.customName.value_or(QString()).toLower().startsWith(wanted))
      return 1;
    // Then the products where every typed word begins one of their words.
    const QString words =
        u' ' + searchable(QStringList{product.brandName.value_or(QString()), product.name,
                                      product.customName.value_or(QString()), product.size.value_or(QString())}
                              .join(u' '));
    // The space in front of both the text and each typed word ties a match to the start of a word:
    // "ale" is found in " ale" but not in " pale".
    const QList<QString> typed = searchWords(wanted);
    const bool wordStarts = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(), [&](const QString& word) {
      return words.contains(u' ' + word);
    });
    // Rank 3 still counts as a result, because query.matches decides below what is in the list and
    // the rank only orders it.
    return wordStarts ? 2 : 3;
  };
  QList<QPair<int, Product>> found;
  for (const Product& product : std::as_const(_store->products)) {
    if (!product.departmentItem && query.matches(product)) found << qMakePair(rank(product), product);
  }
  std::stable_sort(found.begin(), found.end(), [](const QPair<int, Product>& a, const QPair<int, Product>& b) {
    return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
  });
  QList<Product> page;
  // With an offset of 20 and a limit of 10 this takes entries 20 to 29, counted from 0; a negative
  // offset starts at 0. withStock is called just for the page.
  for (qsizetype i = std::max(offset, 0); i < found.size() && page.size() < limit; ++i) {
    page << _store->withStock(found[i].second);
  }
  co_return page;
}

std::unique_ptr<CatalogueWatch> MockCatalogueRepository::watchDepartments(CatalogueListener<QList<Department>> onList,
                                                                          CatalogueErrorListener) {
  // The function holds the store itself and not this repository, so it stays usable after the
  // repository is gone.
  const std::shared_ptr<MockStore> store = _store;
  std::function<QList<Department>()> read = [store] {
    QList<Department> live;
    for (const Department& department : std::as_const(store->departments)) {
      if (department.active && !department.deleted) live << department;
    }
    std::stable_sort(live.begin(), live.end(), [](const Department& a, const Department& b) {
      return a.sort != b.sort ? a.sort < b.sort : a.name < b.name;
    });
    return live;
  };
  return holding(_store->watch(std::move(read), std::move(onList)));
}

const QList<TaxRate>& MockCatalogueRepository::taxRates() {
  static const QList<TaxRate> rates{
      TaxRate{QStringLiteral("tax-std"), QStringLiteral("std"), QStringLiteral("Standard rate"), 2000},
      TaxRate{QStringLiteral("tax-reduced"), QStringLiteral("reduced"), QStringLiteral("Reduced rate"), 500},
      TaxRate{QStringLiteral("tax-zero"), QStringLiteral("zero"), QStringLiteral("Zero rate"), 0},
      TaxRate{QStringLiteral("tax-exempt"), QStringLiteral("exempt"), QStringLiteral("Exempt"), 0},
  };
  return rates;
}

std::unique_ptr<CatalogueWatch> MockCatalogueRepository::watchTaxRates(CatalogueListener<QList<TaxRate>> onList,
                                                                       CatalogueErrorListener) {
  // The listener runs before this function returns, so the caller must be ready for the list
  // before it holds the watch.
  onList(taxRates());
  return std::make_unique<CatalogueWatch>();
}

QCoro::Task<std::optional<QString>> MockCatalogueRepository::taxRateIdByCode(QString code) {
  for (const TaxRate& rate : taxRates()) {
    if (rate.code == code) co_return rate.id;
  }
  co_return std::nullopt;
}

std::unique_ptr<CatalogueWatch> MockCatalogueRepository::watchProductChanges(std::function<void()> onChange,
                                                                             CatalogueErrorListener) {
  // The demo store's changes never fail.
  auto watch = std::make_unique<CatalogueWatch>();
  // The watch is the connection's context object: deleting it disconnects onChange. Nothing is
  // called at the start, only on the store's next change.
  QObject::connect(_store.get(), &MockStore::changes, watch.get(), std::move(onChange));
  return watch;
}

std::unique_ptr<CatalogueWatch> MockCatalogueRepository::watchPromotions(CatalogueListener<QList<Promotion>> onList,
                                                                         CatalogueErrorListener) {
  const std::shared_ptr<MockStore> store = _store;
  std::function<QList<Promotion>()> read = [store] { return store->promotions; };
  return holding(_store->watch(std::move(read), std::move(onList)));
}
