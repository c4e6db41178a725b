// The session's shared services, repositories and state, each made once per
// container on first read and owned by the container until it goes. Start-up
// puts the till's real implementations in place of the in-memory defaults,
// and training mode builds a container of its own with some replaced again.
#pragma once

#include <functional>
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
    if (auto found = _values.find(key); found != _values.end()) {
      return std::static_pointer_cast<T>(found->second);
    }
    if (!_making.insert(key).second) {
      throw std::logic_error(std::string("provider reads itself: ") + provider.name());
    }
    std::shared_ptr<T> value;
    try {
      if (auto replaced = _overrides.find(key); replaced != _overrides.end()) {
        value = std::static_pointer_cast<T>(replaced->second(*this));
      } else {
        value = provider.makeDefault(*this);
      }
    } catch (...) {
      _making.erase(key);
      throw;
    }
    _making.erase(key);
    _values.emplace(key, value);
    _order.push_back(key);
    return value;
  }

  // Replaces the provider's default in this container. A value already made
  // is dropped from the container (users holding it keep theirs) and the next
  // read makes the new one.
  template <typename T>
  void overrideWith(const Provider<T>& provider, typename Provider<T>::Factory make) {
    const void* key = &provider;
    _overrides[key] = [make = std::move(make)](ProviderContainer& container) -> std::shared_ptr<void> {
      return make(container);
    };
    forget(key);
  }

  // Puts one value in place of the provider's default.
  template <typename T>
  void overrideWithValue(const Provider<T>& provider, std::shared_ptr<T> value) {
    overrideWith<T>(provider, [value = std::move(value)](ProviderContainer&) { return value; });
  }

  // Whether the provider's value has been made in this container.
  template <typename T>
  [[nodiscard]] bool has(const Provider<T>& provider) const {
    return _values.contains(&provider);
  }

 private:
  void forget(const void* key) {
    auto found = _values.find(key);
    if (found == _values.end()) {
      return;
    }
    auto value = std::move(found->second);
    _values.erase(found);
    std::erase(_order, key);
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
};
