// A bare coroutine whose frame the test owns: it runs at once up to its first
// wait, and the test can destroy it mid-wait, as happens to a waiter whose
// owner goes away. QCoro's own tasks never free a suspended frame, so this is
// how a test reaches what an awaiter must do when its coroutine is destroyed.
//
//   DestroyableCoroutine waitFor(Thing& thing, bool& done) { co_await thing.wait(); done = true; }
//   auto waiter = waitFor(thing, done);
//   waiter.destroy();
// (A free function, not a lambda: a lambda's captures die with the lambda.)
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

class DestroyableCoroutine {
 public:
  struct promise_type {
    DestroyableCoroutine get_return_object() {
      return DestroyableCoroutine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  DestroyableCoroutine(DestroyableCoroutine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  DestroyableCoroutine& operator=(DestroyableCoroutine&&) = delete;
  ~DestroyableCoroutine() { destroy(); }

  [[nodiscard]] bool done() const { return !_handle || _handle.done(); }
  // Frees the frame, running the destructors of whatever it was awaiting.
  void destroy() {
    if (_handle) std::exchange(_handle, {}).destroy();
  }

 private:
  explicit DestroyableCoroutine(std::coroutine_handle<promise_type> handle) : _handle(handle) {}
  std::coroutine_handle<promise_type> _handle;
};
