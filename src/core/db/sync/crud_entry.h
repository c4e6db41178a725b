// Writes waiting in the upload queue ("ps_crud"), grouped by the write
// transaction that made them.
#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

enum class CrudOp { put, patch, remove };

// "PUT", "PATCH", "DELETE".
QString toString(CrudOp op);
// Fails with std::invalid_argument for any other text.
CrudOp crudOpFromString(const QString& text);

struct CrudEntry {
  qint64 clientId = 0;       // the queue row's id, increasing
  qint64 transactionId = 0;  // the same for every write of one transaction
  CrudOp op = CrudOp::put;
  QString table;
  QString id;
  // The written columns: the whole row for PUT, the changed columns for
  // PATCH, null for DELETE. Kept in the order the columns were written.
  nlohmann::ordered_json data;
  std::optional<QString> metadata;
  bool operator==(const CrudEntry&) const = default;
};

struct CrudTransaction {
  qint64 transactionId = 0;
  std::vector<CrudEntry> crud;
  bool operator==(const CrudTransaction&) const = default;
};
