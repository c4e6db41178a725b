/*
 * Keeps timers in a map sorted by due time, which advance() works through from the front, moving
 * the steady and PC clocks by equal steps.
 */
#include "support/fake_clock.h"

FakeClock::FakeClock(Instant start) : _pcNow(start) { installClock(this); }

FakeClock::~FakeClock() {
  // Leaves a clock installed later in place.
  if (&clockSeam() == this) installClock(nullptr);
}

Clock::TimerId FakeClock::schedule(Millis delay, std::function<void()> callback) {
  const TimerId id = ++_lastId;
  const auto due = _steady + std::max(Millis(0), delay);
  _timers.emplace(std::make_pair(due, id), std::move(callback));
  return id;
}

void FakeClock::cancel(TimerId id) {
  for (auto it = _timers.begin(); it != _timers.end(); ++it) {
    if (it->first.second == id) {
      _timers.erase(it);
      return;
    }
  }
}

void FakeClock::advance(Micros span) {
  const auto end = _steady + span;
  while (!_timers.empty() && _timers.begin()->first.first <= end) {
    // Taken out of the map before it runs, so its callback can schedule or cancel timers freely.
    auto node = _timers.extract(_timers.begin());
    const auto step = node.key().first - _steady;
    if (step.count() > 0) {
      _steady += step;
      _pcNow += std::chrono::duration_cast<Micros>(step);
    }
    node.mapped()();
  }
  // With timers at 3 and 7 ms, advancing 10 ms leaves 3 ms to add here.
  const auto rest = end - _steady;
  _steady = end;
  _pcNow += std::chrono::duration_cast<Micros>(rest);
}

Micros FakeClock::nextDueIn() const {
  if (_timers.empty()) return Micros(-1);
  return std::chrono::duration_cast<Micros>(_timers.begin()->first.first - _steady);
}
