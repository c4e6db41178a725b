// Typed reads and writes of the fields of the till's own JSON documents
// (held sales, device-store documents): a field of the wrong type fails the
// read, while a missing or null field reads as none.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

using OrderedJson = nlohmann::ordered_json;

// A document field holds a value of the wrong type.
class JsonTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The field's value, or nullptr when it is missing or null (or `object` is no object).
const OrderedJson* fieldOf(const OrderedJson& object, const char* key);

// A whole number that fits the till's 64-bit amounts (1.0 and 1.5 are not whole here).
bool isWhole(const OrderedJson& value);
QString textOf(const OrderedJson& value);  // the value must be a string
std::optional<QString> optionalText(const OrderedJson& object, const char* key);
QString requiredText(const OrderedJson& object, const char* key);
std::optional<std::int64_t> optionalWhole(const OrderedJson& object, const char* key);
std::int64_t requiredWhole(const OrderedJson& object, const char* key);

inline std::string jsonText(const QString& text) { return text.toStdString(); }
// Writes the key only when the value is set.
void putIfSet(OrderedJson& object, const char* key, const std::optional<QString>& value);
// Writes the value, or null when it is none.
void putOrNull(OrderedJson& object, const char* key, const std::optional<QString>& value);
void putOrNull(OrderedJson& object, const char* key, const std::optional<std::int64_t>& value);
