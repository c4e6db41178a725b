// The session's shared services, repositories and state, each made once per
// container on first read and owned by the container until it goes. Start-up
// puts the till's real implementations in place of the in-memory defaults,
// and training mode builds a container of its own with some replaced again.
//
// A value made from other values is dropped with them: when a provider is
// overridden after it was read, its value and every value made from it are
// made again on the next read, and whoever watches any of them is told, so
// no reader goes on with the value that was replaced.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class ProviderContainer;

// One shared value: how to make its default. Providers are constants with
// static storage; a container tells them apart by address.
template <typename T>
class Provider {
 public:
  using Factory = std::function<std::shared_ptr<T>(ProviderContainer&)>;

  Provider(const char* name, Factory makeDefault) : _name(name), _makeDefault(std::move(makeDefault)) {}
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  [[nodiscard]] const char* name() const { return _name; }
  [[nodiscard]] std::shared_ptr<T> makeDefault(ProviderContainer& container) const { return _makeDefault(container); }

 private:
  const char* _name;
  Factory _makeDefault;
};

class ProviderContainer {
 public:
  ProviderContainer() = default;
  ProviderContainer(const ProviderContainer&) = delete;
  ProviderContainer& operator=(const ProviderContainer&) = delete;
  // Values go in the reverse order of their making, so a value outlives every
  // value made from it.
  ~ProviderContainer() { clear(); }

  // The provider's value, made now (by its override or its default) when
  // this container has none yet. A value whose making reads itself again is
  // a programming fault and throws.
  template <typename T>
  std::shared_ptr<T> read(const Provider<T>& provider) {
    const void* key = &provider;
    // A value read while another is being made is one it is made from.
    if (!_makingStack.empty()) _dependents[key].insert(_makingStack.back());
    if (auto found = _values.find(key); found != _values.end()) {
      return std::static_pointer_cast<T>(found->second);
    }
    if (!_making.insert(key).second) {
      throw std::logic_error(std::string("provider reads itself: ") + provider.name());
    }
    std::shared_ptr<T> value;
    _makingStack.push_back(key);
    try {
      if (auto replaced = _overrides.find(key); replaced != _overrides.end()) {
        value = std::static_pointer_cast<T>(replaced->second(*this));
      } else {
        value = provider.makeDefault(*this);
      }
    } catch (...) {
      _makingStack.pop_back();
      _making.erase(key);
      throw;
    }
    _makingStack.pop_back();
    _making.erase(key);
    _values.emplace(key, value);
    _order.push_back(key);
    return value;
  }

  // Replaces the provider's default in this container. A value already made
  // is dropped, with every value made from it; their watchers are told, and
  // the next read makes the new ones.
  template <typename T>
  void overrideWith(const Provider<T>& provider, typename Provider<T>::Factory make) {
    const void* key = &provider;
    _overrides[key] = [make = std::move(make)](ProviderContainer& container) -> std::shared_ptr<void> {
      return make(container);
    };
    remake(key);
  }

  // Puts one value in place of the provider's default.
  template <typename T>
  void overrideWithValue(const Provider<T>& provider, std::shared_ptr<T> value) {
    overrideWith<T>(provider, [value = std::move(value)](ProviderContainer&) { return value; });
  }

  // A watch on one provider: while it is held, `onRemade` runs each time the
  // provider's value is dropped to be made again (the watcher reads anew).
  // Letting it go, or the container going, ends it.
  class Watch {
   public:
    Watch() = default;
    Watch(Watch&& other) noexcept { *this = std::move(other); }
    Watch& operator=(Watch&& other) noexcept {
      if (this != &other) {
        release();
        _watchers = std::move(other._watchers);
        _key = other._key;
        _id = std::exchange(other._id, 0);
      }
      return *this;
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;
    ~Watch() { release(); }

   private:
    friend class ProviderContainer;
    void release() {
      if (auto watchers = _watchers.lock(); watchers && _id != 0) {
        if (auto found = watchers->find(_key); found != watchers->end()) found->second.erase(_id);
      }
      _id = 0;
    }
    std::weak_ptr<std::unordered_map<const void*, std::map<std::uint64_t, std::function<void()>>>> _watchers;
    const void* _key = nullptr;
    std::uint64_t _id = 0;
  };

  template <typename T>
  [[nodiscard]] Watch watch(const Provider<T>& provider, std::function<void()> onRemade) {
    Watch watch;
    watch._watchers = _watchers;
    watch._key = &provider;
    watch._id = ++_lastWatchId;
    (*_watchers)[&provider].emplace(watch._id, std::move(onRemade));
    return watch;
  }

  // Whether the provider's value has been made in this container.
  template <typename T>
  [[nodiscard]] bool has(const Provider<T>& provider) const {
    return _values.contains(&provider);
  }

 private:
  // Drops the value of `key` and of everything made from it, newest first,
  // then tells the watchers of each dropped value.
  void remake(const void* key) {
    std::vector<const void*> dropped;
    collect(key, dropped);
    if (dropped.empty()) return;
    std::vector<std::shared_ptr<void>> held;
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) {
      if (std::find(dropped.begin(), dropped.end(), *it) == dropped.end()) continue;
      auto found = _values.find(*it);
      held.push_back(std::move(found->second));
      _values.erase(found);
    }
    std::erase_if(_order, [&](const void* made) { return !_values.contains(made); });
    held.clear();
    for (const void* gone : dropped) {
      auto watchers = _watchers->find(gone);
      if (watchers == _watchers->end()) continue;
      // Copied: a watcher may let its watch go or add another.
      const auto callbacks = watchers->second;
      for (const auto& [id, callback] : callbacks) {
        if (_watchers->at(gone).contains(id)) callback();
      }
    }
  }

  void collect(const void* key, std::vector<const void*>& dropped) const {
    if (!_values.contains(key) || std::find(dropped.begin(), dropped.end(), key) != dropped.end()) return;
    dropped.push_back(key);
    if (auto found = _dependents.find(key); found != _dependents.end()) {
      for (const void* dependent : found->second) collect(dependent, dropped);
    }
  }

  void clear() {
    while (!_order.empty()) {
      const void* key = _order.back();
      _order.pop_back();
      auto found = _values.find(key);
      // Destroyed outside the map, so a destructor that reads the container
      // finds it consistent.
      auto value = std::move(found->second);
      _values.erase(found);
      value.reset();
    }
  }

  std::unordered_map<const void*, std::shared_ptr<void>> _values;
  std::unordered_map<const void*, std::function<std::shared_ptr<void>(ProviderContainer&)>> _overrides;
  std::vector<const void*> _order;
  std::unordered_set<const void*> _making;
  std::vector<const void*> _makingStack;
  // For each provider, the providers whose values were made reading it.
  std::unordered_map<const void*, std::unordered_set<const void*>> _dependents;
  std::shared_ptr<std::unordered_map<const void*, std::map<std::uint64_t, std::function<void()>>>> _watchers =
      std::make_shared<std::unordered_map<const void*, std::map<std::uint64_t, std::function<void()>>>>();
  std::uint64_t _lastWatchId = 0;
};
