// One value shared by several screens: readers take `value()` and listen to
// `changed`, writers call `set`. Many session values are exactly this, so one
// small notifier serves them all.
#pragma once

#include <QObject>

#include <exception>
#include <functional>
#include <utility>

#include "keelson/errors.h"

// The signal half, which a template cannot declare itself.
class ValueNotifier : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

 signals:
  void changed();
};

template <typename T>
class ValueNotifierOf final : public ValueNotifier {
 public:
  explicit ValueNotifierOf(T initial, QObject* parent = nullptr) : ValueNotifier(parent), _value(std::move(initial)) {}

  [[nodiscard]] const T& value() const { return _value; }

  // Replaces the value and tells every listener, even when it is equal: a
  // writer that sets a value means it to be looked at again.
  const T& set(T value) {
    _value = std::move(value);
    emit changed();
    return _value;
  }

 private:
  T _value;
};

// The error half of a live read with its failures reported under the query's
// name and then dropped, so the listener keeps its last good value and the
// read carries on.
inline std::function<void(const std::exception_ptr&)> reported(const QString& phrase) {
  return [phrase](const std::exception_ptr& error) { reportError(error, std::nullopt, phrase); };
}
