/*
 * Builds the bindings that turn an empty provider container into a training one, and applies them.
 * Two lists are made apart: one of repositories over the training database, the other of identity,
 * staff, layout and devices, partly borrowed from the running till. Each entry is a function run
 * on the container, and the repositories are made later by the callbacks it registers. Those
 * callbacks share the database, and the catalogue's shares a TrainingSearch too, so whoever closes
 * the database must first await settled() on that same search.
 */
#include "app/training/container/training_container.h"

#include <QCoreApplication>

#include <qcoro/qcorotask.h>

#include "app/session/container_bindings.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "app/training/devices/training_device_overrides.h"
#include "core/data/powersync_shop_repository.h"
#include "core/db/local/product_search_index.h"
#include "core/db/sync/sync_database.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/customers/data/customer_repository.h"
#include "features/customers/data/powersync_customer_repository.h"
#include "features/pos_template/data/pos_template_repository.h"
#include "features/pos_template/data/powersync_pos_template_repository.h"
#include "features/sale/data/catalogue_repository.h"
#include "features/sale/data/powersync_catalogue_repository.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/shift/data/powersync_reconcile_repository.h"
#include "features/shift/data/powersync_shift_repository.h"
#include "features/shift/data/shift_cloud_calls.h"
#include "features/stock/data/powersync_stock_repository.h"
#include "features/stock/data/stock_repository.h"
#include "keelson/format/shop_time.h"

namespace {

// Fills the index in the background, keeping it alive until it is done.
QCoro::Task<> startIndex(std::shared_ptr<ProductSearchIndex> index) { co_await index->start(); }

// The entry registers `make` rather than calling it. `provider` is held by reference, so it must
// outlive the list and its use, while `make` is copied into the entry. Callers name T themselves,
// since it cannot be deduced from a lambda passed as a std::function.
template <typename T>
void bindMade(std::vector<ProviderOverride>& list, const Provider<T>& provider,
              std::function<std::shared_ptr<T>(ProviderContainer&)> make) {
  list.push_back([&provider, make](ProviderContainer& container) { container.overrideWith(provider, make); });
}

}  // namespace

TrainingSearch::TrainingSearch(std::shared_ptr<SyncDatabase> trainingDb)
    : _index(std::make_shared<ProductSearchIndex>(std::move(trainingDb))) {}

std::shared_ptr<ProductSearchIndex> TrainingSearch::started() {
  if (!_launched) {
    // Set before the fill starts, so a later call only hands back the same index.
    _launched = true;
    // Not awaited: the caller gets the index at once, while it may still be filling.
    QCoro::connect(startIndex(_index), qApp, [] {});
  }
  return _index;
}

QCoro::Task<> TrainingSearch::settled() {
  // The one fill is waited for, not run again.
  if (_launched) co_await _index->start();
}

std::vector<ProviderOverride> trainingRepositories(std::shared_ptr<SyncDatabase> trainingDb) {
  // The search takes its own copy of the pointer here, before the next line moves it away.
  auto search = std::make_shared<TrainingSearch>(trainingDb);
  return trainingRepositories(std::move(trainingDb), std::move(search));
}

std::vector<ProviderOverride> trainingRepositories(std::shared_ptr<SyncDatabase> trainingDb,
                                                   std::shared_ptr<TrainingSearch> search) {
  std::vector<ProviderOverride> list;
  // Each callback below copies `db`, so the bindings keep the training database object alive as
  // long as they exist.
  const auto db = std::move(trainingDb);
  // started() runs inside the callback: building the list starts no fill, and a training whose
  // catalogue is never made has none to wait for.
  bindMade<CatalogueRepository>(list, catalogueRepositoryProvider, [db, search](ProviderContainer& ref) {
    // A search index of its own, over the copied products.
    return std::make_shared<PowerSyncCatalogueRepository>(db, search->started(), identityOf(ref),
                                                          [] { return tillNow(); });
  });
  bindMade<SaleRepository>(list, saleRepositoryProvider, [db](ProviderContainer& ref) {
    // The identity is read from the container passed in, not captured with the database, so the
    // list can be built before any identity is bound.
    return std::make_shared<PowerSyncSaleRepository>(db, identityOf(ref));
  });
  bindMade<StockRepository>(list, stockRepositoryProvider, [db](ProviderContainer& ref) {
    return std::make_shared<PowerSyncStockRepository>(db, identityOf(ref));
  });
  // No cloud open shift, supplier upload or shop-wide Z in training.
  bindMade<ShiftRepository>(list, shiftRepositoryProvider, [db](ProviderContainer& ref) {
    return std::make_shared<PowerSyncShiftRepository>(db, identityOf(ref), localOnlyShiftCloud());
  });
  bindMade<PosTemplateRepository>(list, posTemplateRepositoryProvider, [db](ProviderContainer& ref) {
    return std::make_shared<PowerSyncPosTemplateRepository>(db, identityOf(ref));
  });
  bindMade<CustomerRepository>(list, customerRepositoryProvider, [db](ProviderContainer& ref) {
    return std::make_shared<PowerSyncCustomerRepository>(db, identityOf(ref));
  });
  bindMade<ReconcileRepository>(list, reconcileRepositoryProvider, [db](ProviderContainer& ref) {
    return std::make_shared<PowerSyncReconcileRepository>(db, identityOf(ref));
  });
  // The shop's settings and opening hours, as copied.
  bindMade<ShopRepository>(list, shopRepositoryProvider,
                           [db](ProviderContainer&) { return std::make_shared<PowerSyncShopRepository>(db); });
  return list;
}

std::vector<ProviderOverride> trainingOverrides(ProviderContainer& till, std::shared_ptr<TrainingExit> exit,
                                                StaffMember signedIn, TillIdentity identity) {
  std::vector<ProviderOverride> list;
  // The provider's value is itself a shared pointer, hence the pointer within a pointer.
  bindValue(list, trainingExitProvider, std::make_shared<std::shared_ptr<TrainingExit>>(std::move(exit)));
  const TillIdentity training = identity.forTraining();
  bindMade<TillIdentityHolder>(list, tillIdentityProvider, [training](ProviderContainer&) {
    return std::make_shared<TillIdentityHolder>(training);
  });
  bindMade<StaffHolder>(list, currentStaffProvider,
                        [signedIn](ProviderContainer&) { return std::make_shared<StaffHolder>(signedIn); });
  // Borrowed once: later changes in the till container do not reach a
  // running training.
  bindValue(list, staffRepositoryProvider, till.read(staffRepositoryProvider));
  // An optional of the training's own, copied from the layout in force now.
  bindValue(list, initialPosTemplateProvider,
            std::make_shared<std::optional<PosTemplate>>(till.read(activeTemplateProvider)->value()));
  for (ProviderOverride& device : trainingDeviceOverrides(till)) list.push_back(std::move(device));
  return list;
}

// Runs the entries in list order, `training` before `data`. The lists are only read, so the same
// ones can be applied to a further container.
std::unique_ptr<ProviderContainer> makeTrainingContainer(const std::vector<ProviderOverride>& training,
                                                         const std::vector<ProviderOverride>& data) {
  auto container = std::make_unique<ProviderContainer>();
  for (const ProviderOverride& bindOne : training) bindOne(*container);
  for (const ProviderOverride& bindOne : data) bindOne(*container);
  return container;
}
