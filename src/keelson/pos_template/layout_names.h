// How the layout's enumerations are spelled: each member beside its stored
// form and its words, and the lenient reads of layout documents, where a value
// of the wrong kind reads as none instead of failing the document.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "keelson/json_fields.h"

template <class E>
struct EnumName {
  E member;
  const char* stored;           // ASCII
  const char* label = nullptr;  // UTF-8; none for enumerations without words
};

template <class E>
QString storedNameOf(std::span<const EnumName<E>> names, E member) {
  for (const auto& name : names)
    if (name.member == member) return QString::fromLatin1(name.stored);
  return {};
}

template <class E>
QString labelIn(std::span<const EnumName<E>> names, E member) {
  for (const auto& name : names)
    if (name.member == member && name.label) return QString::fromUtf8(name.label);
  return {};
}

// The member whose stored form equals the text exactly.
template <class E>
std::optional<E> memberNamed(std::span<const EnumName<E>> names, const QString& text) {
  for (const auto& name : names)
    if (text == QLatin1String(name.stored)) return name.member;
  return std::nullopt;
}

namespace layout_json {

// The field, or nullptr when it is missing or null.
inline const OrderedJson* field(const OrderedJson& object, const char* key) { return fieldOf(object, key); }

inline std::optional<QString> readText(const OrderedJson* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get_ref<const std::string&>());
}

// A whole number from `low` to `high`; anything else, 4.0 included, is none.
inline std::optional<std::int64_t> readWhole(const OrderedJson* value, std::int64_t low = INT64_MIN,
                                             std::int64_t high = INT64_MAX) {
  if (!value || !isWhole(*value)) return std::nullopt;
  const auto number = value->get<std::int64_t>();
  if (number < low || number > high) return std::nullopt;
  return number;
}

inline std::optional<bool> readFlag(const OrderedJson* value) {
  if (!value || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// The field when it is an object, else an empty object.
inline const OrderedJson& objectOr(const OrderedJson& object, const char* key) {
  static const OrderedJson empty = OrderedJson::object();
  const OrderedJson* value = field(object, key);
  return value && value->is_object() ? *value : empty;
}

template <class E>
std::optional<E> readMember(const OrderedJson* value, std::optional<E> (*fromText)(const QString&)) {
  const auto spelled = readText(value);
  return spelled ? fromText(*spelled) : std::nullopt;
}

// The first `limit` characters of the text, never splitting a character that
// takes two UTF-16 units.
inline QString cut(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  if (end > 0 && text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

// Own words of an item or key: text trimmed, none when empty, at most 24 characters.
inline std::optional<QString> readLabel(const OrderedJson* value) {
  const QString words = readText(value).value_or(QString()).trimmed();
  if (words.isEmpty()) return std::nullopt;
  return cut(words, 24);
}

}  // namespace layout_json
