// A thin owner of an sqlite3 handle: statement cache, binding and reading values.
#include "core/db/sync/sql_connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sqlite3.h>

namespace {

// Statements kept per connection before the cache is emptied; the till uses
// far fewer distinct statements than this.
constexpr int kMaxKeptStatements = 400;

// Copies text and blobs out of the statement, because SQLite's pointers last only until the next
// step or reset. NULL becomes an invalid QVariant.
QVariant columnValue(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return QVariant(static_cast<qlonglong>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
      return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      // The byte count is asked for after the text, so it counts the UTF-8 form; passing it keeps
      // any zero characters inside the value.
      return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
      return QVariant(QByteArray(data, sqlite3_column_bytes(statement, column)));
    }
    default:
      return QVariant();
  }
}

// Leaves a statement reset and unbound however its use ends, so that it
// holds no read snapshot open and no values alive.
struct StatementReset {
  sqlite3_stmt* statement;
  ~StatementReset() {
    // The reset repeats the error of a failed step, so its result is ignored: the callers below
    // have already built their exception from it before unwinding gets here.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
};

}  // namespace

bool SteppedRow::isNull(int column) const { return sqlite3_column_type(_statement, column) == SQLITE_NULL; }

qint64 SteppedRow::integer(int column) const {
  // The matching type is read without making a QVariant; any other goes through columnValue, so it
  // converts as it would in an SqlRow.
  if (sqlite3_column_type(_statement, column) == SQLITE_INTEGER) return sqlite3_column_int64(_statement, column);
  return columnValue(_statement, column).toLongLong();
}

double SteppedRow::real(int column) const {
  if (sqlite3_column_type(_statement, column) == SQLITE_FLOAT) return sqlite3_column_double(_statement, column);
  return columnValue(_statement, column).toDouble();
}

QString SteppedRow::text(int column) const {
  switch (sqlite3_column_type(_statement, column)) {
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
      return QString::fromUtf8(text, sqlite3_column_bytes(_statement, column));
    }
    case SQLITE_NULL:
      return QString();
    default:
      return columnValue(_statement, column).toString();
  }
}

SqlConnection::SqlConnection(const QString& path, bool create) {
  // NOMUTEX leaves the connection without a lock of its own, so two threads must not use it at the
  // same time.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.toUtf8().constData(), &_db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still gives a handle. Its message is copied before the close frees it,
    // and the close happens here because a throwing constructor never reaches the destructor.
    const std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(rc);
    sqlite3_close_v2(_db);
    _db = nullptr;
    throw SqliteError(rc, message);
  }
  // From here on result codes carry their detail: a broken UNIQUE constraint gives 2067, and
  // primaryCode reduces it with 2067 & 0xff to 19, the general constraint error.
  sqlite3_extended_result_codes(_db, 1);
}

SqlConnection::~SqlConnection() { close(); }

// The source is left with no handle and no statements, so its destructor has nothing to finalise
// or close a second time.
SqlConnection::SqlConnection(SqlConnection&& other) noexcept
    : _db(std::exchange(other._db, nullptr)), _statements(std::move(other._statements)) {}

SqlConnection& SqlConnection::operator=(SqlConnection&& other) noexcept {
  if (this != &other) {
    close();
    _db = std::exchange(other._db, nullptr);
    _statements = std::move(other._statements);
  }
  return *this;
}

void SqlConnection::clearStatements() {
  for (auto& prepared : _statements) sqlite3_finalize(prepared.statement);
  _statements.clear();
}

void SqlConnection::close() {
  // Statements go first: sqlite3_close_v2 keeps a connection alive for as long as any of its
  // statements is not finalised.
  clearStatements();
  if (_db) {
    sqlite3_close_v2(_db);
    _db = nullptr;
  }
}

// SQLite turns autocommit off from BEGIN until COMMIT or ROLLBACK. A closed connection answers
// false.
bool SqlConnection::inTransaction() const { return _db && sqlite3_get_autocommit(_db) == 0; }

// The message is that of the connection's latest call, so call this straight after the failure,
// before anything else uses the handle.
void SqlConnection::fail(int code) { throw SqliteError(code, _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code)); }

void SqlConnection::exec(const QString& sql) {
  if (!_db) throw SqliteError(SQLITE_MISUSE, "the connection is closed");
  char* message = nullptr;
  // Statements run in turn up to the first that fails; outside a transaction the earlier ones stay
  // in effect.
  const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw SqliteError(sqlite3_extended_errcode(_db), text);
  }
}

// Finds or makes the kept statement for this exact SQL text. The reference holds only until the
// next call, which may grow or empty the cache.
SqlConnection::Prepared& SqlConnection::prepare(const QString& sql) {
  if (!_db) throw SqliteError(SQLITE_MISUSE, "the connection is closed");
  auto found = _statements.find(sql);
  if (found != _statements.end()) return *found;
  // Emptying comes before preparing, so the new statement is not finalised with the rest: with 400
  // kept, the next new text clears them all and becomes the only entry.
  if (_statements.size() >= kMaxKeptStatements) clearStatements();
  const QByteArray utf8 = sql.toUtf8();
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(_db, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                    &statement, &tail);
  if (rc != SQLITE_OK) fail(rc);
  // Text that is blank or only a comment prepares without an error but gives no statement.
  if (!statement) throw SqliteError(SQLITE_MISUSE, "the statement is empty");
  if (tail && *tail) {
    // Trailing text is allowed only when it is blank or a comment.
    const QByteArray rest = QByteArray(tail).trimmed();
    // For "SELECT 1; SELECT 2" the rest is "SELECT 2", which is refused rather than silently left
    // out.
    if (!rest.isEmpty() && !rest.startsWith("--") && !rest.startsWith("/*") && rest != ";") {
      // Not in the cache yet, so clearStatements would never reach it.
      sqlite3_finalize(statement);
      throw SqliteError(SQLITE_MISUSE, "only one statement may be run at a time");
    }
  }
  return *_statements.insert(sql, Prepared{statement, nullptr});
}

void SqlConnection::bind(sqlite3_stmt* statement, const QVariantList& params) {
  const int expected = sqlite3_bind_parameter_count(statement);
  // SQLite treats a parameter left unbound as NULL, so a short list would otherwise run with wrong
  // values instead of failing.
  if (expected != params.size()) {
    throw SqliteError(SQLITE_RANGE, "the statement takes " + std::to_string(expected) + " values, not " +
                                        std::to_string(params.size()));
  }
  for (int i = 0; i < params.size(); ++i) {
    const QVariant& v = params.at(i);
    // SQLite numbers parameters from 1, the list from 0.
    const int index = i + 1;
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
      rc = sqlite3_bind_null(statement, index);
    } else {
      switch (v.typeId()) {
        case QMetaType::Bool:
          rc = sqlite3_bind_int64(statement, index, v.toBool() ? 1 : 0);
          break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
          rc = sqlite3_bind_int64(statement, index, v.toLongLong());
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          rc = sqlite3_bind_double(statement, index, v.toDouble());
          break;
        case QMetaType::QByteArray: {
          const QByteArray bytes = v.toByteArray();
          // SQLITE_TRANSIENT makes SQLite take its own copy, needed because the local buffer is
          // gone before the statement is stepped.
          rc = sqlite3_bind_blob64(statement, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                   SQLITE_TRANSIENT);
          break;
        }
        case QMetaType::QJsonObject:
        case QMetaType::QJsonArray:
        case QMetaType::QJsonDocument:
        case QMetaType::QVariantMap:
        case QMetaType::QVariantList: {
          // Maps, lists and JSON values are stored as compact JSON text: a map with a = 1 becomes
          // {"a":1}.
          const QByteArray json = QJsonDocument::fromVariant(v).toJson(QJsonDocument::Compact);
          rc = sqlite3_bind_text64(statement, index, json.constData(), static_cast<sqlite3_uint64>(json.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        }
        // Strings come here, as does every type not named above, in the form QVariant::toString
        // gives it.
        default: {
          const QByteArray text = v.toString().toUtf8();
          rc = sqlite3_bind_text64(statement, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
          break;
        }
      }
    }
    if (rc != SQLITE_OK) fail(rc);
  }
}

SqlRows SqlConnection::query(const QString& sql, const QVariantList& params) {
  Prepared& prepared = prepare(sql);
  sqlite3_stmt* statement = prepared.statement;
  // Declared before binding, so a failed bind or step also leaves the kept statement clean for its
  // next use.
  const StatementReset reset{statement};
  bind(statement, params);
  const int count = sqlite3_column_count(statement);
  // The names are built on first use and shared by the rows of later runs. A changed column count
  // makes a new list, so rows already handed out keep theirs.
  if (!prepared.columns || prepared.columns->size() != count) {
    auto names = std::make_shared<QStringList>();
    names->reserve(count);
    for (int c = 0; c < count; ++c) names->append(QString::fromUtf8(sqlite3_column_name(statement, c)));
    prepared.columns = std::move(names);
  }
  SqlRows rows;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    QVariantList values;
    values.reserve(count);
    for (int c = 0; c < count; ++c) values.append(columnValue(statement, c));
    rows.emplace_back(prepared.columns, std::move(values));
  }
  // The loop also ends on an error; the rows gathered so far are then dropped with the exception.
  if (rc != SQLITE_DONE) fail(sqlite3_extended_errcode(_db));
  return rows;
}

void SqlConnection::forEachRow(const QString& sql, const QVariantList& params,
                               const std::function<void(const SteppedRow&)>& visit) {
  sqlite3_stmt* statement = prepare(sql).statement;
  const StatementReset reset{statement};
  bind(statement, params);
  // One object serves every row, since it reads whatever row the statement stands on. An exception
  // from visit ends the loop, and the guard still resets the statement.
  const SteppedRow row(statement);
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) visit(row);
  if (rc != SQLITE_DONE) fail(sqlite3_extended_errcode(_db));
}

std::optional<SqlRow> SqlConnection::queryOptional(const QString& sql, const QVariantList& params) {
  // Every row is read before the first is kept, so a query that can match many should carry its
  // own LIMIT.
  SqlRows rows = query(sql, params);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

ExecResult SqlConnection::execute(const QString& sql, const QVariantList& params) {
  Prepared& prepared = prepare(sql);
  sqlite3_stmt* statement = prepared.statement;
  const StatementReset reset{statement};
  bind(statement, params);
  int rc;
  // Rows, such as those of a RETURNING clause, are stepped past and dropped, so that the statement
  // runs to its end.
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(sqlite3_extended_errcode(_db));
  // Both numbers belong to the connection: after a statement that is not an INSERT, UPDATE or
  // DELETE they still tell of an earlier one.
  return ExecResult{sqlite3_changes64(_db), sqlite3_last_insert_rowid(_db)};
}

void applyCipher(SqlConnection& connection, const std::optional<QString>& rawKey) {
  // The scheme is chosen before the key because the key is set up under the scheme in force, and
  // all of it must precede the first read of the file.
  connection.exec(QStringLiteral("PRAGMA cipher = 'sqlcipher'"));
  connection.exec(QStringLiteral("PRAGMA legacy = 4"));
  if (rawKey) connection.exec(QStringLiteral("PRAGMA key = ") + sqlQuote(*rawKey));
}

// For example, it's becomes 'it''s'.
QString sqlQuote(const QString& text) {
  QString quoted = text;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// For example, a"b becomes "a""b"; the quotes also let a keyword such as order serve as a name.
QString sqlIdentifier(const QString& name) {
  QString quoted = name;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}
