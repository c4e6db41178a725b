// The training container: a provider container of its own, without a parent,
// in which every screen of the till runs unchanged over training variants of
// the services. It borrows the till container's staff repository, layout in
// force, hardware settings, devices and sounds once, when it is made; its
// repositories write to the training database; nothing in it reaches the
// cloud.
#pragma once

#include <memory>
#include <vector>

#include "app/start/composition_root.h"
#include "app/training/container/training_providers.h"
#include "core/till/till_identity.h"
#include "features/auth/domain/staff_member.h"
#include "keelson/platform/provider_container.h"

#include <qcoro/qcorotask.h>

class ProductSearchIndex;
class SyncDatabase;

// The training's own product search index over the training database:
// filled in the background from the moment the catalogue is first made, and
// waited for before the training database closes, so a training ended at
// once does not close the database under the fill.
class TrainingSearch {
 public:
  explicit TrainingSearch(std::shared_ptr<SyncDatabase> trainingDb);

  // The index, its fill started on the first call.
  std::shared_ptr<ProductSearchIndex> started();
  // Completes when a started fill has ended; at once when none was started.
  QCoro::Task<> settled();

 private:
  std::shared_ptr<ProductSearchIndex> _index;
  bool _launched = false;
};

// The bindings of the training container's repositories over the training
// database; each reads the training container's identity.
std::vector<ProviderOverride> trainingRepositories(std::shared_ptr<SyncDatabase> trainingDb);
// The same, with the catalogue searching through `search`.
std::vector<ProviderOverride> trainingRepositories(std::shared_ptr<SyncDatabase> trainingDb,
                                                   std::shared_ptr<TrainingSearch> search);

// The bindings that make a container a training one: the exit, the training
// identity of `identity`, `signedIn` as its signed-in member, the values
// borrowed from `till`, the training devices and the offline services.
std::vector<ProviderOverride> trainingOverrides(ProviderContainer& till, std::shared_ptr<TrainingExit> exit,
                                                StaffMember signedIn, TillIdentity identity);

// A container with `training` bound, then the training data's `data`.
std::unique_ptr<ProviderContainer> makeTrainingContainer(const std::vector<ProviderOverride>& training,
                                                         const std::vector<ProviderOverride>& data);
