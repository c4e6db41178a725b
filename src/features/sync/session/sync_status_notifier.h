// The session's sync status, held for the screens: this base is the
// in-memory variant the demo uses, the till database's own counts what waits
// and what was refused, and training mode's never counts anything as waiting.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

#include "features/sync/domain/sync_status.h"
#include "keelson/platform/clock.h"

class SyncStatusNotifier : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool online READ online NOTIFY statusChanged)
  Q_PROPERTY(bool fallback READ fallback NOTIFY statusChanged)
  Q_PROPERTY(bool live READ live NOTIFY statusChanged)
  Q_PROPERTY(int unsent READ unsent NOTIFY statusChanged)
  Q_PROPERTY(int rejected READ rejected NOTIFY statusChanged)
  Q_PROPERTY(QString problem READ problem NOTIFY statusChanged)

 public:
  static constexpr Millis kDemoSendTime{600};

  explicit SyncStatusNotifier(QObject* parent = nullptr);
  ~SyncStatusNotifier() override;

  [[nodiscard]] const SyncStatus& status() const { return _status; }
  void setStatus(SyncStatus status);

  [[nodiscard]] bool online() const { return _status.online; }
  [[nodiscard]] bool fallback() const { return _status.fallback; }
  [[nodiscard]] bool live() const { return _status.live; }
  [[nodiscard]] int unsent() const { return _status.unsent; }
  [[nodiscard]] int rejected() const { return _status.rejected; }
  [[nodiscard]] QString problem() const { return _status.problem.value_or(QString()); }

  // A change was queued.
  virtual void queued();
  // A change was queued and should go now.
  virtual QCoro::Task<> queuedSendNow();
  // Sends what waits and refreshes.
  virtual QCoro::Task<> sendNow();
  // The demo's way to go on and off line.
  virtual void toggleOnline();
  // Whether staff may go on and off line by hand (the demo only).
  [[nodiscard]] virtual bool mayToggleOnline() const { return true; }

 signals:
  void statusChanged(const SyncStatus& status);

 protected:
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

 private:
  SyncStatus _status;
};

// Training mode's: online and live from the start, nothing it records waits
// to be sent, and it cannot be taken off line.
class TrainingSyncStatus : public SyncStatusNotifier {
  Q_OBJECT
 public:
  using SyncStatusNotifier::SyncStatusNotifier;
  void queued() override {}
  QCoro::Task<> queuedSendNow() override { co_return; }
  void toggleOnline() override {}
  [[nodiscard]] bool mayToggleOnline() const override { return false; }
};
