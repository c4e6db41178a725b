// One row of a query on the till database: the column names (shared by every
// row of one result) and the values. Integers read back as qint64, texts as
// QString, blobs as QByteArray and SQL NULL as an invalid QVariant.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class SqlRow {
 public:
  SqlRow() = default;
  SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
      : _columns(std::move(columns)), _values(std::move(values)) {}

  [[nodiscard]] int size() const { return static_cast<int>(_values.size()); }
  [[nodiscard]] bool isEmpty() const { return _values.isEmpty(); }
  [[nodiscard]] const QStringList& columns() const;
  [[nodiscard]] const QVariantList& values() const { return _values; }
  [[nodiscard]] const QVariant& at(int index) const { return _values.at(index); }

  [[nodiscard]] bool contains(QStringView column) const { return indexOf(column) >= 0; }
  // The value of a column; an invalid QVariant when the column is missing or NULL.
  [[nodiscard]] QVariant value(QStringView column) const;
  [[nodiscard]] QVariant operator[](QStringView column) const { return value(column); }
  [[nodiscard]] bool isNull(QStringView column) const;
  // The column as an integer, or none when it is missing or NULL.
  [[nodiscard]] std::optional<qint64> integer(QStringView column) const;
  // The column as text, or none when it is missing or NULL.
  [[nodiscard]] std::optional<QString> text(QStringView column) const;

  // Rows are equal when they have the same columns holding the same values.
  bool operator==(const SqlRow& other) const;

 private:
  [[nodiscard]] int indexOf(QStringView column) const;

  std::shared_ptr<const QStringList> _columns;
  QVariantList _values;
};

using SqlRows = std::vector<SqlRow>;

// What a write statement did.
struct ExecResult {
  qint64 rowsAffected = 0;
  qint64 lastInsertId = 0;
  bool operator==(const ExecResult&) const = default;
};
