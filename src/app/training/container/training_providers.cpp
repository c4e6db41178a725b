/*
 * Gives the training providers the values they hold until a container overrides them: no exit, and
 * training data kept in memory. Being in training is worked out from the exit, so binding an exit
 * in a container is what turns it on there. Opening the in-memory data builds no repository: it
 * returns functions that bind them once applied to the training container, and a close with
 * nothing to wait for.
 */
#include "app/training/container/training_providers.h"

#include "app/session/session_providers.h"
#include "core/demo/mock_store.h"
#include "features/pos_template/data/pos_template_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/shift/data/mock_shift_repository.h"
#include "features/stock/data/mock_stock_repository.h"
#include "features/stock/data/stock_repository.h"

namespace {

class NothingToClose final : public TrainingDataClose {
 public:
  QCoro::Task<> close() override { co_return; }
};

// The demo's training: the layouts are the till container's own, and the
// records go to the training container's own demo store.
class InMemoryTrainingData final : public TrainingDataSource {
 public:
  explicit InMemoryTrainingData(ProviderContainer& till) : _till(till) {}

  QCoro::Task<TrainingData> open(TillIdentity identity) override {
    TrainingData data{.close = std::make_shared<NothingToClose>(), .overrides = {}};
    auto layouts = _till.read(posTemplateRepositoryProvider);
    // Copied out as values because the bindings run after this call has returned and its identity
    // argument is gone.
    const QString tillId = identity.tillId;
    const int tillNumber = identity.tillNumber;
    data.overrides.push_back([layouts](ProviderContainer& container) {
      container.overrideWithValue(posTemplateRepositoryProvider, layouts);
    });
    data.overrides.push_back([tillId, tillNumber](ProviderContainer& container) {
      container.overrideWith(
          saleRepositoryProvider, [tillNumber](ProviderContainer& ref) -> std::shared_ptr<SaleRepository> {
            // Reading the store through ref, the container being resolved, and not through _till
            // keeps training sales out of the till's demo records.
            return std::make_shared<MockSaleRepository>(ref.read(mockStoreProvider), true, tillNumber);
          });
      container.overrideWith(
          shiftRepositoryProvider, [tillId, tillNumber](ProviderContainer& ref) -> std::shared_ptr<ShiftRepository> {
            return std::make_shared<MockShiftRepository>(ref.read(mockStoreProvider), true, tillId, tillNumber);
          });
      container.overrideWith(
          stockRepositoryProvider, [tillId, tillNumber](ProviderContainer& ref) -> std::shared_ptr<StockRepository> {
            return std::make_shared<MockStockRepository>(ref.read(mockStoreProvider), true, tillId, tillNumber);
          });
    });
    co_return data;
  }

 private:
  // Borrowed: the container this source was made from has to outlive it.
  ProviderContainer& _till;
};

}  // namespace

// The provided value is itself a pointer: the outer one exists, and the null inside it stands for
// no exit.
const Provider<std::shared_ptr<TrainingExit>> trainingExitProvider{
    "trainingExitProvider", [](ProviderContainer&) { return std::make_shared<std::shared_ptr<TrainingExit>>(); }};

const Provider<bool> inTrainingProvider{
    "inTrainingProvider", [](ProviderContainer& container) {
      return std::make_shared<bool>(*container.read(trainingExitProvider) != nullptr);
    }};

const Provider<TrainingDataSource> trainingDataProvider{
    "trainingDataProvider", [](ProviderContainer& container) -> std::shared_ptr<TrainingDataSource> {
      return std::make_shared<InMemoryTrainingData>(container);
    }};
