// One row of a synced table as the cash records read it: column name → value,
// integers as JSON integers, texts as strings, NULL as null. A column the row
// lacks reads as NULL. The shared column rules live here so every record reads
// a yes/no or a whole number the same way.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

using TableRow = nlohmann::ordered_json;

// The column's value, or nullptr when the row lacks it or it is NULL.
[[nodiscard]] const TableRow* columnOf(const TableRow& row, const char* column);
// The column as an integer; a number stored as text or as a real is not one.
[[nodiscard]] std::optional<std::int64_t> wholeColumn(const TableRow& row, const char* column);
// The column as text, or none when it holds anything else.
[[nodiscard]] std::optional<QString> textColumn(const TableRow& row, const char* column);
// On only when the column holds 1 (off when NULL).
[[nodiscard]] bool onWhenOne(const TableRow& row, const char* column);
// On unless the column holds 0 (on when NULL).
[[nodiscard]] bool onUnlessZero(const TableRow& row, const char* column);
