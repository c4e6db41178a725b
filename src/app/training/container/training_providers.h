// The providers that tell a training container from the till's own: the way
// out of a running training, whether the screens run in training, and the
// training data a new training runs over.
#pragma once

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/start/composition_root.h"
#include "core/till/till_identity.h"
#include "keelson/platform/provider_container.h"

// Ends the running training. Only the training container holds one.
class TrainingExit {
 public:
  virtual ~TrainingExit() = default;
  // Ends the training with "Exit training"; completes once the end is
  // recorded and the screens are on their way back to the till's own. An
  // exit asked for while one runs waits for that one instead of ending again.
  // Never fails: a failure is reported.
  virtual QCoro::Task<> exitTraining() = 0;
};

// None in the till container; in the training container the exit that ends
// the training it runs.
extern const Provider<std::shared_ptr<TrainingExit>> trainingExitProvider;
// Yes only in a training container: every screen that behaves differently
// in training asks this.
extern const Provider<bool> inTrainingProvider;

// Closes what one training's data holds open (the recorder's last save, the
// training database); a failure reaches the caller, who reports it.
class TrainingDataClose {
 public:
  virtual ~TrainingDataClose() = default;
  virtual QCoro::Task<> close() = 0;
};

// One training's data: how to close it and the bindings of the training
// container's repositories over it.
struct TrainingData {
  std::shared_ptr<TrainingDataClose> close;
  std::vector<ProviderOverride> overrides;
};

// Opens the data a new training runs over, for the till `identity`.
class TrainingDataSource {
 public:
  virtual ~TrainingDataSource() = default;
  // Fails when the data cannot be made; nothing is left open then.
  virtual QCoro::Task<TrainingData> open(TillIdentity identity) = 0;
};

// The default serves a till without a database (the demo): in-memory
// repositories over the training container's own demo store, numbering in
// the practice form, and a close that does nothing. Start-up binds the
// training opener over the training database.
extern const Provider<TrainingDataSource> trainingDataProvider;
