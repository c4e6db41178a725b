// Waiting for a signal inside a coroutine. Like awaiting the signal itself,
// the wait resumes from the event loop, never inside the emitter; unlike it,
// a signal that comes twice before the wait has resumed is safe: the second
// delivery finds the wait over and does nothing, where an awaiter freed by
// the first resume would be called again.
#pragma once

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>

#include <qcoro/qcorotask.h>

namespace signal_wait_detail {

struct Wait {
  bool over = false;
  std::coroutine_handle<> waiting{};
  QMetaObject::Connection connection{};
};

template <typename T, typename Signal>
class NextSignal {
 public:
  NextSignal(T* sender, Signal signal) : _sender(sender), _signal(signal), _wait(std::make_shared<Wait>()) {}
  NextSignal(NextSignal&&) noexcept = default;
  NextSignal(const NextSignal&) = delete;
  NextSignal& operator=(const NextSignal&) = delete;
  NextSignal& operator=(NextSignal&&) = delete;
  // A wait whose coroutine is destroyed before the signal came is never
  // resumed.
  ~NextSignal() {
    if (!_wait) return;
    _wait->over = true;
    QObject::disconnect(_wait->connection);
  }

  [[nodiscard]] bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    _wait->waiting = waiting;
    // The slot takes none of the signal's arguments, so a signal with a
    // private tag argument is waited for as safely as any other.
    _wait->connection = QObject::connect(
        _sender, _signal, _sender,
        [wait = _wait] {
          if (wait->over) return;
          wait->over = true;
          QObject::disconnect(wait->connection);
          wait->waiting.resume();
        },
        Qt::QueuedConnection);
  }
  void await_resume() const noexcept {}

 private:
  T* _sender;
  Signal _signal;
  std::shared_ptr<Wait> _wait;
};

}  // namespace signal_wait_detail

// Resumes after the next emission of `signal` by `sender`; at once when
// there is no sender. A sender destroyed meanwhile never resumes the wait,
// so callers hold the sender for as long as they wait.
template <typename T, typename Signal>
QCoro::Task<> nextSignal(T* sender, Signal signal) {
  if (!sender) co_return;
  co_await signal_wait_detail::NextSignal<T, Signal>(sender, signal);
}
