// Helpers for the copyWith operations of immutable records: a given value
// replaces a field, and a clear flag sets an optional field back to none.
#pragma once

#include <optional>

template <class T>
void takeChange(T& field, const std::optional<T>& change) {
  if (change) field = *change;
}

template <class T>
void takeChange(std::optional<T>& field, const std::optional<T>& change, bool clear) {
  if (clear)
    field.reset();
  else if (change)
    field = change;
}
