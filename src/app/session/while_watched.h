// A session value kept only while someone watches it: the first watcher has
// it made, every later one shares it, and it goes when the last lets go. For
// values that keep asking (the cloud, the shift's figures) for as long as
// they live, so nothing asks while nothing shows the answer.
#pragma once

#include <functional>
#include <memory>
#include <utility>

template <typename T>
class WhileWatched {
 public:
  using Make = std::function<std::shared_ptr<T>()>;

  explicit WhileWatched(Make make) : _make(std::move(make)) {}
  WhileWatched(const WhileWatched&) = delete;
  WhileWatched& operator=(const WhileWatched&) = delete;

  // The value, made now when nobody holds it.
  [[nodiscard]] std::shared_ptr<T> watch() {
    if (std::shared_ptr<T> held = _held.lock()) return held;
    std::shared_ptr<T> made = _make();
    _held = made;
    return made;
  }

  [[nodiscard]] bool watched() const { return !_held.expired(); }

 private:
  Make _make;
  std::weak_ptr<T> _held;
};
