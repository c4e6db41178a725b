// The system clock behind the seam, and the timer and sleep built on it.
#include "keelson/platform/clock.h"

#include <QHash>
#include <QSet>
#include <QTimer>

namespace {

QSet<const Clock*>& liveClocks() {
  static QSet<const Clock*> clocks;
  return clocks;
}

}  // namespace

Clock::Clock() { liveClocks().insert(this); }

Clock::~Clock() { liveClocks().remove(this); }

// Only compares the address and never follows it, so it can be asked about a clock that has been
// destroyed.
bool Clock::isAlive(const Clock* clock) { return clock && liveClocks().contains(clock); }

namespace {

class SystemClock final : public Clock {
public:
  Instant pcNow() const override {
    return std::chrono::time_point_cast<Micros>(std::chrono::system_clock::now());
  }

  std::chrono::steady_clock::time_point steadyNow() const override {
    return std::chrono::steady_clock::now();
  }

  TimerId schedule(Millis delay, std::function<void()> callback) override {
    const TimerId id = ++_lastId;
    auto* timer = new QTimer(&_owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The id is forgotten before the callback runs, so cancelling it from there does nothing. The
    // timer is deleted later because this lambda runs inside its signal.
    QObject::connect(timer, &QTimer::timeout, &_owner, [this, id, timer, callback = std::move(callback)] {
      _timers.remove(id);
      timer->deleteLater();
      callback();
    });
    _timers.insert(id, timer);
    timer->start(static_cast<int>(std::max<Millis::rep>(0, delay.count())));
    return id;
  }

  void cancel(TimerId id) override {
    if (QTimer* timer = _timers.take(id)) {
      timer->stop();
      timer->deleteLater();
    }
  }

private:
  QObject _owner;
  QHash<TimerId, QTimer*> _timers;
  TimerId _lastId = 0;
};

SystemClock& systemClock() {
  static SystemClock instance;
  return instance;
}

// Not owned here; null means the system clock.
Clock* installed = nullptr;

}  // namespace

Clock& clockSeam() { return installed ? *installed : systemClock(); }

void installClock(Clock* replacement) { installed = replacement; }

SeamTimer::SeamTimer(QObject* parent) : QObject(parent) {}

SeamTimer::~SeamTimer() { stop(); }

void SeamTimer::start(Millis interval) {
  _interval = interval;
  start();
}

void SeamTimer::start() {
  stop();
  _scheduledOn = &clockSeam();
  _pending = _scheduledOn->schedule(_interval, [this] { fire(); });
}

// Cancels on the clock that took the request, as another may have been installed since; a clock
// already destroyed is skipped.
void SeamTimer::stop() {
  if (_pending != 0 && Clock::isAlive(_scheduledOn)) _scheduledOn->cancel(_pending);
  _pending = 0;
  _scheduledOn = nullptr;
}

void SeamTimer::fire() {
  _pending = 0;
  // A repeating timer schedules its next tick before handlers run, so a
  // handler may stop or restart it.
  if (!_singleShot) {
    // Asks for the clock again, so a repeating timer moves to a newly installed one after its next
    // tick.
    _scheduledOn = &clockSeam();
    _pending = _scheduledOn->schedule(_interval, [this] { fire(); });
  }
  // Comes last, so no member is touched after the handlers return.
  emit timeout();
}

// An awaiter destroyed while still waiting withdraws its callback, which would otherwise run with
// a dangling `this`.
SleepAwaiter::~SleepAwaiter() {
  if (_id != 0 && Clock::isAlive(_on)) _on->cancel(_id);
}

void SleepAwaiter::await_suspend(std::coroutine_handle<> handle) {
  _on = &clockSeam();
  _id = _on->schedule(_delay, [this, handle] {
    // Cleared before resuming, because the coroutine may destroy this awaiter as it runs on, and
    // the destructor would then cancel a request that has already fired.
    _id = 0;
    handle.resume();
  });
}
