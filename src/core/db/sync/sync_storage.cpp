// Hands the schema to the client core and moves databases of our earlier
// client onto the core's storage.
#include "core/db/sync/sync_storage.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/db/sync/sql_connection.h"

using Json = nlohmann::ordered_json;

namespace {

const QString& checkedName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  if (!plain.match(name).hasMatch() || name.size() > 100) {
    throw std::invalid_argument("not a plain table or column name: " + name.toStdString());
  }
  return name;
}

const char* typeName(ColumnType type) { return type == ColumnType::integer ? "INTEGER" : "TEXT"; }

Json tableJson(const SyncTable& table) {
  Json columns = Json::array();
  for (const SyncColumn& column : table.columns) {
    columns.push_back({{"name", checkedName(column.name).toStdString()}, {"type", typeName(column.type)}});
  }
  Json indexes = Json::array();
  for (const SyncIndex& index : table.indexes) {
    Json indexed = Json::array();
    for (const QString& name : index.columns) {
      const auto found = std::find_if(table.columns.begin(), table.columns.end(),
                                      [&name](const SyncColumn& column) { return column.name == name; });
      if (found == table.columns.end()) {
        throw std::invalid_argument("index " + index.name.toStdString() + " names a column that " +
                                    table.name.toStdString() + " lacks");
      }
      indexed.push_back({{"name", name.toStdString()}, {"ascending", true}, {"type", typeName(found->type)}});
    }
    indexes.push_back({{"name", checkedName(index.name).toStdString()}, {"columns", std::move(indexed)}});
  }
  return {{"name", checkedName(table.name).toStdString()},
          {"columns", std::move(columns)},
          {"indexes", std::move(indexes)},
          {"local_only", table.isLocalOnly()},
          {"insert_only", table.isInsertOnly()},
          {"include_metadata", table.takesMetadata()}};
}

bool tableExists(SqlConnection& db, const QString& name) {
  return db.queryOptional(QStringLiteral("SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?"), {name})
      .has_value();
}

// The op id the core puts as the write target while the queue holds writes:
// no checkpoint is applied before a write checkpoint covers them.
const QString kPendingTarget = QStringLiteral("9223372036854775807");

}  // namespace

bool isBookkeepingTable(const QString& table) {
  static const QSet<QString> names{QStringLiteral("ps_tx"),           QStringLiteral("ps_kv"),
                                   QStringLiteral("sqlite_sequence"), QStringLiteral("ps_buckets"),
                                   QStringLiteral("ps_oplog"),        QStringLiteral("ps_updated_rows"),
                                   QStringLiteral("ps_sync_state"),   QStringLiteral("ps_untyped"),
                                   QStringLiteral("ps_migration"),    QStringLiteral("ps_stream_subscriptions")};
  return names.contains(table);
}

QByteArray schemaJson(const SyncSchema& schema) {
  Json tables = Json::array();
  QSet<QString> names;
  for (const SyncTable& table : schema.tables) {
    if (names.contains(table.name)) throw std::invalid_argument("table listed twice: " + table.name.toStdString());
    names.insert(table.name);
    tables.push_back(tableJson(table));
  }
  return QByteArray::fromStdString(Json{{"tables", std::move(tables)}}.dump());
}

bool hasEarlierClientStorage(SqlConnection& db) {
  return tableExists(db, QStringLiteral("ps_crud")) && !tableExists(db, QStringLiteral("ps_migration"));
}

void moveOffEarlierClientStorage(SqlConnection& db) {
  if (!hasEarlierClientStorage(db)) return;

  // What must survive: the queued writes in their order and transactions, and
  // the id this database is known by at the service.
  db.exec(
      QStringLiteral("DROP TABLE IF EXISTS temp.earlier_crud;"
                     "CREATE TEMP TABLE earlier_crud AS SELECT id, data, tx_id FROM main.ps_crud;"));
  std::optional<QString> clientId;
  if (tableExists(db, QStringLiteral("ps_kv"))) {
    if (const auto row = db.queryOptional(QStringLiteral("SELECT value FROM main.ps_kv WHERE key = 'client_id'"))) {
      clientId = row->text(u"value");
    }
  }

  // Our views and their triggers; the core makes its own from the schema.
  for (const SqlRow& row : db.query(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'trigger'"))) {
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS main.") + sqlIdentifier(row.text(u"name").value_or(QString())));
  }
  for (const SqlRow& row : db.query(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'view'"))) {
    db.exec(QStringLiteral("DROP VIEW IF EXISTS main.") + sqlIdentifier(row.text(u"name").value_or(QString())));
  }
  for (const QString& table : {QStringLiteral("ps_buckets"), QStringLiteral("ps_oplog"), QStringLiteral("ps_crud"),
                               QStringLiteral("ps_tx"), QStringLiteral("ps_kv"), QStringLiteral("ps_updated_rows")}) {
    db.exec(QStringLiteral("DROP TABLE IF EXISTS main.") + table);
  }

  db.exec(QStringLiteral("SELECT powersync_init()"));

  db.exec(QStringLiteral(
      "INSERT INTO main.ps_crud (id, data, tx_id) SELECT id, data, tx_id FROM temp.earlier_crud ORDER BY id;"
      "UPDATE main.ps_tx SET current_tx = NULL, "
      "next_tx = max(next_tx, ifnull((SELECT max(tx_id) + 1 FROM temp.earlier_crud), 1)) WHERE id = 1;"));
  if (db.queryOptional(QStringLiteral("SELECT 1 FROM temp.earlier_crud LIMIT 1"))) {
    db.execute(QStringLiteral("INSERT OR REPLACE INTO main.ps_kv (key, value) VALUES "
                              "('target_checkpoint_request_id', CAST(? AS INTEGER))"),
               {kPendingTarget});
  }
  db.exec(QStringLiteral("DROP TABLE temp.earlier_crud"));
  if (clientId && !clientId->isEmpty()) {
    db.execute(QStringLiteral("UPDATE main.ps_kv SET value = ? WHERE key = 'client_id'"), {*clientId});
  }

  // The core does not know which bucket holds the rows already stored: it
  // looks at each of them at the next complete checkpoint, keeping those the
  // buckets hold and deleting the rest.
  for (const SqlRow& row : db.query(QStringLiteral(
           "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name LIKE 'ps\\_data\\_\\_%' ESCAPE '\\'"))) {
    const QString table = row.text(u"name").value_or(QString());
    db.execute(QStringLiteral("INSERT OR IGNORE INTO main.ps_updated_rows (row_type, row_id) SELECT ?, id FROM main.") +
                   sqlIdentifier(table),
               {changedTableName(table)});
  }
}

int appliedSchemaMark(SqlConnection& db) {
  const auto row = db.queryOptional(QStringLiteral("PRAGMA user_version"));
  return row ? static_cast<int>(row->integer(u"user_version").value_or(0)) : 0;
}

int schemaMark(SqlConnection& db, const QByteArray& json) {
  // The core's version is part of the mark: a newer core may make other
  // views and triggers, or move its bookkeeping on, from the same schema.
  const auto version = db.queryOptional(QStringLiteral("SELECT powersync_rs_version() AS v"));
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(version ? version->text(u"v").value_or(QString()).toUtf8() : QByteArray());
  hash.addData(QByteArrayView("\n"));
  hash.addData(json);
  const QByteArray digest = hash.result();
  quint32 mark = 0;
  for (int i = 0; i < 4; ++i) mark = (mark << 8) | static_cast<quint8>(digest.at(i));
  // Positive, and never 0: a file no schema was applied to reads 0.
  mark &= 0x7fffffffU;
  return mark == 0 ? 1 : static_cast<int>(mark);
}

void applySchema(SqlConnection& db, const SyncSchema& schema) {
  const QByteArray json = schemaJson(schema);
  const bool movedOff = hasEarlierClientStorage(db);
  moveOffEarlierClientStorage(db);
  // Making the views and triggers again on every open is a large part of a
  // start; a file that already has this schema from this core is left alone.
  const int mark = schemaMark(db, json);
  if (!movedOff && appliedSchemaMark(db) == mark) return;
  db.execute(QStringLiteral("SELECT powersync_replace_schema(?)"), {QString::fromUtf8(json)});
  db.exec(QStringLiteral("PRAGMA user_version = %1").arg(mark));
}
