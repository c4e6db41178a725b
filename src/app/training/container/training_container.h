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

class SyncDatabase;

// The bindings of the training container's repositories over the training
// database; each reads the training container's identity.
std::vector<ProviderOverride> trainingRepositories(std::shared_ptr<SyncDatabase> trainingDb);

// The bindings that make a container a training one: the exit, the training
// identity of `identity`, `signedIn` as its signed-in member, the values
// borrowed from `till`, the training devices and the offline services.
std::vector<ProviderOverride> trainingOverrides(ProviderContainer& till, std::shared_ptr<TrainingExit> exit,
                                                StaffMember signedIn, TillIdentity identity);

// A container with `training` bound, then the training data's `data`.
std::unique_ptr<ProviderContainer> makeTrainingContainer(const std::vector<ProviderOverride>& training,
                                                         const std::vector<ProviderOverride>& data);
