// Values bound to the sale store's SQL: optional values as NULL, money and
// counts as 64-bit integers.
#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

inline QVariant orNull(const std::optional<QString>& text) { return text ? QVariant(*text) : QVariant(); }
inline QVariant orNull(const std::optional<std::int64_t>& number) {
  return number ? QVariant::fromValue(qint64(*number)) : QVariant();
}
inline QVariant orNull(const std::optional<int>& number) {
  return number ? QVariant::fromValue(qint64(*number)) : QVariant();
}
inline QVariant whole(std::int64_t number) { return QVariant::fromValue(qint64(number)); }
inline QVariant flag(bool value) { return QVariant::fromValue(qint64(value ? 1 : 0)); }
