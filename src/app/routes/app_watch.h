// What the app root keeps going while it shows the till: the idle watch with
// the idle and removed-staff sign-outs, every pointer press noted as activity
// before the touch reaches a control, the dialogs on screen counted for the
// idle sign-out, the crash reports told which till this is, and the tap trace
// and slow-frame watch that tell support why a touch seemed lost.
#pragma once

#include <QObject>

#include <memory>

#include "app/idle/idle_lock.h"
#include "app/session/session_providers.h"
#include "core/hardware/slow_frame_watch.h"
#include "core/hardware/tap_trace.h"
#include "keelson/platform/provider_container.h"

class AppWatch : public QObject {
  Q_OBJECT
 public:
  // The container must outlive the watch.
  explicit AppWatch(ProviderContainer& container, QObject* parent = nullptr);
  ~AppWatch() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void tellCrashReports();

  ProviderContainer& _container;
  std::shared_ptr<IdleLock> _idle;
  std::shared_ptr<RemovedStaffLock> _removed;
  std::shared_ptr<OpenDialogs> _dialogs;
  std::shared_ptr<StaffActivity> _activity;
  std::unique_ptr<IdleWatch> _watch;
  std::shared_ptr<TapTrace> _taps;
  std::shared_ptr<SlowFrameWatch> _frames;
  quint64 _tagsRun = 0;
};
