// One running training: the provider container every screen of the training
// reads, who trains and in which real shift, and how to close its data. It is
// disposed once, after the till's own screens are back, and says so through
// `closed` whether or not closing failed.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/provider_container.h"
#include "keelson/platform/value_notifier.h"

// Closes a training's data: the recorder's last save, then the training database deleted.
using TrainingClose = std::function<QCoro::Task<>()>;
// Becomes true once, when the session has been disposed.
using TrainingClosed = ValueNotifierOf<bool>;

class TrainingSession : public QObject {
  Q_OBJECT

 public:
  TrainingSession(std::unique_ptr<ProviderContainer> container, QString staffId, std::optional<QString> shiftId,
                  TrainingClose close, QObject* parent = nullptr);
  ~TrainingSession() override;

  // Valid until the session is disposed.
  [[nodiscard]] ProviderContainer& container() const { return *_container; }
  [[nodiscard]] const QString& staffId() const { return _staffId; }
  [[nodiscard]] const std::optional<QString>& shiftId() const { return _shiftId; }
  [[nodiscard]] const std::shared_ptr<TrainingClosed>& closed() const { return _closed; }
  [[nodiscard]] bool disposed() const { return _disposed; }

  // Throws the container away and closes the data; later calls do nothing.
  // A failure to close is reported, never passed on.
  QCoro::Task<> dispose();

 private:
  std::unique_ptr<ProviderContainer> _container;
  QString _staffId;
  std::optional<QString> _shiftId;
  TrainingClose _close;
  std::shared_ptr<TrainingClosed> _closed = std::make_shared<TrainingClosed>(false);
  bool _disposed = false;
};
