// Counts frames that took 50 ms or more to show and writes one summary to the
// device log for each burst of them, so support can see when the till's
// screen was too busy to follow a touch.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "keelson/platform/clock.h"

class DeviceLog;
class QQuickWindow;

// One frame as the engine timed it.
struct FrameTiming {
  // From the start of the frame to the end of drawing it.
  Micros total{0};
  // Preparing the scene (animations, bindings, synchronising).
  Micros build{0};
  // Drawing it.
  Micros draw{0};
};

class SlowFrameWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr Millis kSlow{50};
  static constexpr std::chrono::seconds kQuietStart{10};
  static constexpr std::chrono::seconds kWindow{10};

  SlowFrameWatch(DeviceLog* log, std::function<QString()> page, QObject* parent = nullptr);
  ~SlowFrameWatch() override;

  // Times the window's frames from now on.
  void start(QQuickWindow* window);
  // Stops timing and drops a summary not yet written.
  void stop();

  // One batch of frame timings.
  void framesShown(const std::vector<FrameTiming>& frames);

 private:
  void summarise();
  void frameBegins();
  void frameDrawing();
  void frameEnds();

  DeviceLog* _log;
  std::function<QString()> _page;
  Instant _made;
  Clock::TimerId _timer = 0;
  Clock* _timerClock = nullptr;
  int _count = 0;
  std::optional<FrameTiming> _worst;
  QPointer<QQuickWindow> _window;
  QList<QMetaObject::Connection> _connections;
  // Steady times of the frame being drawn, written on the render thread.
  std::chrono::steady_clock::time_point _frameStart{};
  std::chrono::steady_clock::time_point _drawStart{};
};
