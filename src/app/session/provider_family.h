// Values made one per argument (a product id, a quick-key page), each kept
// only while someone holds it: the last holder letting go drops it, and the
// next to ask gets one built afresh. Screens hold an entry for as long as they
// show what it holds, so nothing is kept for a product or page no longer on
// show.
#pragma once

#include <QList>

#include <functional>
#include <memory>
#include <utility>

template <typename Key, typename T>
class ProviderFamily {
 public:
  using Make = std::function<std::shared_ptr<T>(const Key&)>;

  explicit ProviderFamily(Make make) : _make(std::move(make)) {}
  ProviderFamily(const ProviderFamily&) = delete;
  ProviderFamily& operator=(const ProviderFamily&) = delete;

  // The entry for `key`: the one still held by someone, or a new one.
  std::shared_ptr<T> watch(const Key& key) {
    // Entries nobody holds any more are forgotten on the way.
    _entries.removeIf([](const Entry& entry) { return entry.second.expired(); });
    for (const Entry& entry : _entries) {
      if (entry.first == key) return entry.second.lock();
    }
    std::shared_ptr<T> made = _make(key);
    _entries.append(Entry{key, made});
    return made;
  }

  // Whether someone holds the entry for `key` now.
  [[nodiscard]] bool has(const Key& key) const {
    for (const Entry& entry : _entries) {
      if (entry.first == key && !entry.second.expired()) return true;
    }
    return false;
  }

 private:
  using Entry = std::pair<Key, std::weak_ptr<T>>;
  Make _make;
  QList<Entry> _entries;
};
