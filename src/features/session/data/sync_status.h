// Whether this till is in step with the cloud, as staff and the screens see
// it: online or not, how many changes wait to be sent and how many the cloud
// refused, the last problem and the last sync time. The notifier holds the
// current value; this base is the in-memory variant the demo uses, and
// training mode has its own that never counts anything as waiting.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

struct SyncStatus {
  bool online = false;
  // The REST fall-back serves and its last run is fresh.
  bool fallback = false;
  std::optional<QString> problem;
  // Write transactions waiting to be sent, training records left out.
  int unsent = 0;
  // Uploads the cloud refused.
  int rejected = 0;
  // Connected and not downloading: the data is live.
  bool live = false;
  std::optional<Instant> storedLastSync;

  // The till's time while live, else the stored time.
  [[nodiscard]] std::optional<Instant> lastSync() const;

  struct Changes {
    std::optional<bool> online{};
    std::optional<bool> fallback{};
    std::optional<QString> problem{};
    bool clearProblem = false;
    std::optional<int> unsent{};
    std::optional<int> rejected{};
    std::optional<bool> live{};
    std::optional<Instant> storedLastSync{};
    bool clearStoredLastSync = false;
  };
  [[nodiscard]] SyncStatus copyWith(const Changes& changes) const;

  bool operator==(const SyncStatus&) const = default;
};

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

// Training mode's: nothing it records waits to be sent.
class TrainingSyncStatus : public SyncStatusNotifier {
  Q_OBJECT
 public:
  using SyncStatusNotifier::SyncStatusNotifier;
  void queued() override {}
  QCoro::Task<> queuedSendNow() override { co_return; }
};
