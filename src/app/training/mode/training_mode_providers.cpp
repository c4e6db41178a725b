/*
 * Each factory makes its object when a container asks: the notifier is given that container by
 * reference and must not outlive it, while the document store ignores the container.
 */
#include "app/training/mode/training_mode_providers.h"

#include "keelson/storage/memory_local_store.h"

const Provider<TrainingMode> trainingProvider{
    "trainingProvider", [](ProviderContainer& container) { return std::make_shared<TrainingMode>(container); }};

const Provider<TrainingStore> trainingStoreProvider{"trainingStoreProvider", [](ProviderContainer&) {
                                                      return std::make_shared<TrainingStore>(
                                                          std::make_shared<MemoryLocalStore>());
                                                    }};
