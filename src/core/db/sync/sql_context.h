// Where statements of the till database run: the database itself (reads of
// committed data, and writes that are each their own transaction) or the
// context of one write transaction. Repositories take either.
#pragma once

#include <QString>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_row.h"

class SqlContext {
 public:
  virtual ~SqlContext() = default;

  // Every row of a query.
  virtual QCoro::Task<SqlRows> getAll(QString sql, QVariantList params = {}) = 0;
  // The first row, or none.
  virtual QCoro::Task<std::optional<SqlRow>> getOptional(QString sql, QVariantList params = {}) = 0;
  // The first row; fails when there is none.
  virtual QCoro::Task<SqlRow> get(QString sql, QVariantList params = {}) = 0;
  // Runs a statement for its effect.
  virtual QCoro::Task<ExecResult> execute(QString sql, QVariantList params = {}) = 0;
};

// Thrown by `get` when the query gives no row.
class NoRowError : public std::runtime_error {
 public:
  NoRowError() : std::runtime_error("the query gave no row") {}
};
