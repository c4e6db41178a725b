/*
 * Times the frames a window draws and logs one line for a whole run of slow ones. The three frame
 * handlers run on the render thread and share two start times; each finished timing is queued to
 * the UI thread, where the count, the worst frame and the timer are kept. The first slow frame
 * starts the timer, and the summary clears the tally when it fires, so a smooth screen logs
 * nothing.
 */
#include "core/hardware/slow_frame_watch.h"

#include <QMetaObject>
#include <QQuickWindow>

#include "core/hardware/device_log.h"

SlowFrameWatch::SlowFrameWatch(DeviceLog* log, std::function<QString()> page, QObject* parent)
    : QObject(parent), _log(log), _page(std::move(page)), _made(clockSeam().pcNow()) {}

SlowFrameWatch::~SlowFrameWatch() { stop(); }

void SlowFrameWatch::start(QQuickWindow* window) {
  // A repeated start would otherwise connect the signals twice; a null window just stops the
  // watch.
  stop();
  _window = window;
  if (!window) return;
  // The frame signals come on the render thread; the timing of each frame is
  // handed to the UI thread as a batch of one.
  _connections << connect(window, &QQuickWindow::beforeFrameBegin, this, &SlowFrameWatch::frameBegins,
                          Qt::DirectConnection);
  _connections << connect(window, &QQuickWindow::beforeRendering, this, &SlowFrameWatch::frameDrawing,
                          Qt::DirectConnection);
  _connections << connect(window, &QQuickWindow::afterFrameEnd, this, &SlowFrameWatch::frameEnds, Qt::DirectConnection);
}

void SlowFrameWatch::stop() {
  for (const auto& connection : std::as_const(_connections)) disconnect(connection);
  _connections.clear();
  _window.clear();
  // The id belongs to the clock that issued it, which may no longer be the current seam, or may be
  // gone.
  if (_timer != 0 && Clock::isAlive(_timerClock)) _timerClock->cancel(_timer);
  _timer = 0;
}

void SlowFrameWatch::frameBegins() { _frameStart = std::chrono::steady_clock::now(); }

void SlowFrameWatch::frameDrawing() { _drawStart = std::chrono::steady_clock::now(); }

void SlowFrameWatch::frameEnds() {
  const auto end = std::chrono::steady_clock::now();
  // No frame start has been seen yet, as when timing begins in the middle of a frame.
  if (_frameStart == std::chrono::steady_clock::time_point{}) return;
  // A draw start older than the frame start is left from an earlier frame; this frame then counts
  // as all drawing, with a build of zero.
  const auto drawStart = _drawStart < _frameStart ? _frameStart : _drawStart;
  FrameTiming frame{std::chrono::duration_cast<Micros>(end - _frameStart),
                    std::chrono::duration_cast<Micros>(drawStart - _frameStart),
                    std::chrono::duration_cast<Micros>(end - drawStart)};
  QMetaObject::invokeMethod(
      this, [this, frame] { framesShown({frame}); }, Qt::QueuedConnection);
}

void SlowFrameWatch::framesShown(const std::vector<FrameTiming>& frames) {
  try {
    if (clockSeam().pcNow() - _made < kQuietStart) return;
    for (const FrameTiming& frame : frames) {
      if (frame.total < kSlow) continue;
      ++_count;
      // Of two equally slow frames the earlier stays the worst.
      if (!_worst || frame.total > _worst->total) _worst = frame;
    }
    // The window runs from the first slow frame; later ones add to the count but do not extend it.
    if (_count > 0 && _timer == 0) {
      _timerClock = &clockSeam();
      _timer = _timerClock->schedule(kWindow, [this] { summarise(); });
    }
  } catch (...) {
    // Watching frames never disturbs them.
  }
}

void SlowFrameWatch::summarise() {
  _timer = 0;
  const int count = std::exchange(_count, 0);
  const auto worst = std::exchange(_worst, std::nullopt);
  if (!worst || count == 0 || !_log) return;
  auto entry = DeviceLog::newEntry(LogSource::app, QStringLiteral("slow frames"), true);
  const auto ms = [](Micros span) { return std::chrono::duration_cast<Millis>(span).count(); };
  entry.ms = ms(worst->total);
  entry.detail = QStringLiteral("%1 over %2 ms in %3 s; worst: build %4 ms, draw %5 ms; page %6")
                     .arg(count)
                     .arg(kSlow.count())
                     .arg(std::chrono::seconds(kWindow).count())
                     .arg(ms(worst->build))
                     .arg(ms(worst->draw))
                     .arg(_page ? _page() : QString());
  _log->add(std::move(entry));
}
