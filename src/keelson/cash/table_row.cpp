/*
 * Typed readers over one row. A missing column, a NULL and a value of the wrong type all come back
 * as none, and the two yes/no rules then read that none in opposite ways.
 */
#include "keelson/cash/table_row.h"

#include "keelson/json_fields.h"

const TableRow* columnOf(const TableRow& row, const char* column) { return fieldOf(row, column); }

std::optional<std::int64_t> wholeColumn(const TableRow& row, const char* column) {
  const TableRow* value = columnOf(row, column);
  if (!value || !isWhole(*value)) return std::nullopt;
  return value->get<std::int64_t>();
}

std::optional<QString> textColumn(const TableRow& row, const char* column) {
  const TableRow* value = columnOf(row, column);
  if (!value || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get_ref<const std::string&>());
}

// An empty optional never equals 1, so none is off.
bool onWhenOne(const TableRow& row, const char* column) { return wholeColumn(row, column) == 1; }

// An empty optional differs from 0, so none is on, and so is "0" stored as text.
bool onUnlessZero(const TableRow& row, const char* column) { return wholeColumn(row, column) != 0; }
