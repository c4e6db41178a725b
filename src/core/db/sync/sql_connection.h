// One connection of the SQLite library to a till database file, for code that
// owns the thread it runs on: the sync client's worker and the short checks
// made before the sync client opens a file. Statements are prepared once and
// kept; values are bound, never pasted into SQL.
#pragma once

#include <QHash>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "core/db/sync/sql_row.h"

struct sqlite3;
struct sqlite3_stmt;

// An error of the SQLite library. Its text is the library's message, which
// never holds the statement (so never a key).
class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), _code(code) {}
  // The extended result code.
  [[nodiscard]] int code() const { return _code; }
  [[nodiscard]] int primaryCode() const { return _code & 0xff; }

 private:
  int _code;
};

// A row of a statement as it is stepped, read in place: valid only while the
// row is visited. Each value reads as the same value of an SqlRow would.
class SteppedRow {
 public:
  explicit SteppedRow(sqlite3_stmt* statement) : _statement(statement) {}
  [[nodiscard]] bool isNull(int column) const;
  // As QVariant::toLongLong: 0 for NULL.
  [[nodiscard]] qint64 integer(int column) const;
  // As QVariant::toDouble: 0 for NULL.
  [[nodiscard]] double real(int column) const;
  // As QVariant::toString: empty for NULL.
  [[nodiscard]] QString text(int column) const;

 private:
  sqlite3_stmt* _statement;
};

class SqlConnection {
 public:
  // Opens (and, with `create`, makes) the file. Nothing is read until the
  // first statement, so a wrong key shows only then.
  explicit SqlConnection(const QString& path, bool create = true);
  ~SqlConnection();
  SqlConnection(SqlConnection&& other) noexcept;
  SqlConnection& operator=(SqlConnection&& other) noexcept;
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  // Runs one or more statements that take no values and give no rows (settings, DDL).
  void exec(const QString& sql);
  // Runs one statement and gives every row.
  SqlRows query(const QString& sql, const QVariantList& params = {});
  std::optional<SqlRow> queryOptional(const QString& sql, const QVariantList& params = {});
  // Runs one statement and hands each row to `visit` as it is stepped, for
  // a read of many rows its caller sums without keeping them.
  void forEachRow(const QString& sql, const QVariantList& params, const std::function<void(const SteppedRow&)>& visit);
  // Runs one statement for its effect.
  ExecResult execute(const QString& sql, const QVariantList& params = {});

  [[nodiscard]] sqlite3* handle() const { return _db; }
  [[nodiscard]] bool isOpen() const { return _db != nullptr; }
  [[nodiscard]] bool inTransaction() const;
  // Finalises every kept statement and closes the connection; safe to repeat.
  void close();

 private:
  struct Prepared {
    sqlite3_stmt* statement = nullptr;
    std::shared_ptr<const QStringList> columns;
  };
  Prepared& prepare(const QString& sql);
  void bind(sqlite3_stmt* statement, const QVariantList& params);
  [[noreturn]] void fail(int code);
  void clearStatements();

  sqlite3* _db = nullptr;
  QHash<QString, Prepared> _statements;
};

// Runs the cipher settings of the till's databases on a fresh connection:
// the SQLCipher version-4 scheme and then, when a key is given, the key as
// the raw-key literal x'…' (so the 32 bytes are the key itself).
void applyCipher(SqlConnection& connection, const std::optional<QString>& rawKey);

// A value written as an SQL string literal: in single quotes, every single
// quote inside doubled.
QString sqlQuote(const QString& text);
// A name written as an SQL identifier: in double quotes, every double quote doubled.
QString sqlIdentifier(const QString& name);
