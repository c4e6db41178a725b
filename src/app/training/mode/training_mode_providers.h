// The till container's hold on training mode: the notifier of the running
// training and the store of the "training_mode" document.
#pragma once

#include "app/training/mode/training_mode.h"
#include "app/training/mode/training_store.h"
#include "keelson/platform/provider_container.h"

// Never overridden; state the running session or none.
extern const Provider<TrainingMode> trainingProvider;
// Over an in-memory store until start-up binds the device store.
extern const Provider<TrainingStore> trainingStoreProvider;
