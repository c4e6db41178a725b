// Reading values out of a query row by column name.
#include "core/db/sync/sql_row.h"

// Reads a row's values by scanning its shared column names for an exact, case-sensitive match. The
// typed readers go through value, where a missing column and SQL NULL look the same; contains
// tells them apart.
const QStringList& SqlRow::columns() const {
  static const QStringList none;
  return _columns ? *_columns : none;
}

int SqlRow::indexOf(QStringView column) const {
  if (!_columns) return -1;
  for (qsizetype i = 0; i < _columns->size(); ++i) {
    // When two columns share a name, the first wins.
    if (_columns->at(i) == column) return static_cast<int>(i);
  }
  return -1;
}

QVariant SqlRow::value(QStringView column) const {
  const int index = indexOf(column);
  return index < 0 ? QVariant() : _values.at(index);
}

bool SqlRow::isNull(QStringView column) const {
  const QVariant v = value(column);
  return !v.isValid() || v.isNull();
}

std::optional<qint64> SqlRow::integer(QStringView column) const {
  const QVariant v = value(column);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 n = v.toLongLong(&ok);
  // Text that holds a number converts, so "12" gives 12, while "abc" gives none rather than 0.
  if (ok) return n;
  return std::nullopt;
}

std::optional<QString> SqlRow::text(QStringView column) const {
  const QVariant v = value(column);
  if (!v.isValid() || v.isNull()) return std::nullopt;
  return v.toString();
}

bool SqlRow::operator==(const SqlRow& other) const { return columns() == other.columns() && _values == other._values; }
