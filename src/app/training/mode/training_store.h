// The device document "training_mode", which marks a training as running: it
// is written before the start is journalled and deleted once the end is, so
// a till that finds it at start-up knows a training was left open by a crash
// or a closed window and journals its end.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/storage/local_store.h"

// Who trained and in which real shift, as the document holds them.
struct RunningTraining {
  std::optional<QString> shiftId{};
  QString staffId{};

  bool operator==(const RunningTraining&) const = default;
};

class TrainingStore {
 public:
  static inline const QString kDocument = QStringLiteral("training_mode");

  explicit TrainingStore(std::shared_ptr<LocalStore> store) : _store(std::move(store)) {}

  // {"staffId": …, "shiftId": … or null}.
  QCoro::Task<> save(std::optional<QString> shiftId, QString staffId);
  // None when the document is missing or names nobody.
  QCoro::Task<std::optional<RunningTraining>> read();
  QCoro::Task<> clear();

 private:
  std::shared_ptr<LocalStore> _store;
};
