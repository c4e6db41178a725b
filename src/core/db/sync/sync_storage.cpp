// Builds and updates the storage tables, views, triggers and indexes of the
// sync client from the schema.
#include "core/db/sync/sync_storage.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

#include "core/db/sync/sql_connection.h"

namespace {

const QString kBookkeeping = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS ps_crud (id INTEGER PRIMARY KEY AUTOINCREMENT, data TEXT, tx_id INTEGER);"
    "CREATE TABLE IF NOT EXISTS ps_tx (id INTEGER PRIMARY KEY NOT NULL, next_tx INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO ps_tx (id, next_tx) VALUES (1, 1);"
    "CREATE TABLE IF NOT EXISTS ps_kv (key TEXT PRIMARY KEY NOT NULL, value TEXT);");

const QString& checkedName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
  if (!plain.match(name).hasMatch() || name.size() > 100) {
    throw std::invalid_argument("not a plain table or column name: " + name.toStdString());
  }
  return name;
}

QString quoted(const QString& name) { return QLatin1Char('"') + checkedName(name) + QLatin1Char('"'); }

QString castOf(ColumnType type) {
  return type == ColumnType::integer ? QStringLiteral("INTEGER") : QStringLiteral("TEXT");
}

// The view's expression for a column: the value out of the JSON, as its type.
QString readExpression(const SyncColumn& column) {
  return QStringLiteral("CAST(json_extract(data, '$.%1') AS %2)").arg(checkedName(column.name), castOf(column.type));
}

// json_object('a', NEW."a", 'b', NEW."b", …) over the table's columns.
QString rowObject(const SyncTable& table, const QString& row) {
  QStringList parts;
  for (const SyncColumn& column : table.columns) {
    parts << QLatin1Char('\'') + checkedName(column.name) + QLatin1Char('\'')
          << row + QLatin1Char('.') + quoted(column.name);
  }
  return QStringLiteral("json_object(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The queued write: {"op", "type", "id", "data"} and, when the write carries
// one, "metadata" (a merge patch with a NULL value adds nothing).
QString crudObject(const SyncTable& table, const QString& op, const QString& idExpression, const QString& data) {
  QString object =
      QStringLiteral("json_object('op', '%1', 'type', '%2', 'id', %3").arg(op, checkedName(table.name), idExpression);
  if (!data.isEmpty()) object += QStringLiteral(", 'data', ") + data;
  object += QLatin1Char(')');
  if (table.takesMetadata() && op != QLatin1String("DELETE")) {
    object = QStringLiteral("json_patch(%1, json_object('metadata', NEW._metadata))").arg(object);
  }
  return object;
}

QString queueStatement(const QString& crud) {
  return QStringLiteral("INSERT INTO ps_crud (tx_id, data) SELECT next_tx, %1 FROM ps_tx WHERE id = 1;").arg(crud);
}

// Only the columns whose value changed, for an update's queued write.
QString changedColumns(const SyncTable& table) {
  return QStringLiteral(
             "json((SELECT json_group_object(n.key, n.value) FROM json_each(%1) AS n "
             "WHERE n.value IS NOT json_extract(%2, '$.' || n.key)))")
      .arg(rowObject(table, QStringLiteral("NEW")), rowObject(table, QStringLiteral("OLD")));
}

QString viewColumns(const SyncTable& table) {
  QStringList names{QStringLiteral("\"id\"")};
  for (const SyncColumn& column : table.columns) names << quoted(column.name);
  if (table.takesMetadata()) names << QStringLiteral("\"_metadata\"");
  return names.join(QStringLiteral(", "));
}

void addTableStatements(const SyncTable& table, QStringList& out) {
  const QString view = quoted(table.name);
  const QString name = table.name;

  if (table.isInsertOnly()) {
    // Nothing is kept: the view is always empty and only takes inserts.
    QStringList nulls{QStringLiteral("CAST(NULL AS TEXT)")};
    for (const SyncColumn& column : table.columns) nulls << QStringLiteral("CAST(NULL AS %1)").arg(castOf(column.type));
    out << QStringLiteral("CREATE VIEW %1(%2) AS SELECT %3 WHERE 0").arg(view, viewColumns(table), nulls.join(", "));
    out << QStringLiteral(
               "CREATE TRIGGER \"ps_view_insert_%1\" INSTEAD OF INSERT ON %2 FOR EACH ROW BEGIN "
               "SELECT RAISE(ABORT, 'an id is required') WHERE NEW.id IS NULL; %3 END")
               .arg(name, view,
                    queueStatement(crudObject(table, QStringLiteral("PUT"), QStringLiteral("NEW.id"),
                                              rowObject(table, QStringLiteral("NEW")))));
    return;
  }

  const QString storage = quoted(table.storageTable());
  const bool queued = !table.isLocalOnly();

  QStringList reads{QStringLiteral("id")};
  for (const SyncColumn& column : table.columns) reads << readExpression(column);
  if (table.takesMetadata()) reads << QStringLiteral("CAST(NULL AS TEXT)");
  out << QStringLiteral("CREATE VIEW %1(%2) AS SELECT %3 FROM %4")
             .arg(view, viewColumns(table), reads.join(QStringLiteral(", ")), storage);

  const QString newRow = rowObject(table, QStringLiteral("NEW"));
  QString insert = QStringLiteral(
                       "CREATE TRIGGER \"ps_view_insert_%1\" INSTEAD OF INSERT ON %2 FOR EACH ROW BEGIN "
                       "SELECT RAISE(ABORT, 'an id is required') WHERE NEW.id IS NULL; "
                       "INSERT INTO %3 (id, data) VALUES (NEW.id, %4); ")
                       .arg(name, view, storage, newRow);
  if (queued) insert += queueStatement(crudObject(table, QStringLiteral("PUT"), QStringLiteral("NEW.id"), newRow));
  out << insert + QStringLiteral(" END");

  QString update = QStringLiteral(
                       "CREATE TRIGGER \"ps_view_update_%1\" INSTEAD OF UPDATE ON %2 FOR EACH ROW BEGIN "
                       "SELECT RAISE(ABORT, 'the id of a row cannot change') WHERE OLD.id IS NOT NEW.id; "
                       "UPDATE %3 SET data = %4 WHERE id = NEW.id; ")
                       .arg(name, view, storage, newRow);
  if (queued) {
    update +=
        queueStatement(crudObject(table, QStringLiteral("PATCH"), QStringLiteral("NEW.id"), changedColumns(table)));
  }
  out << update + QStringLiteral(" END");

  QString remove = QStringLiteral(
                       "CREATE TRIGGER \"ps_view_delete_%1\" INSTEAD OF DELETE ON %2 FOR EACH ROW BEGIN "
                       "DELETE FROM %3 WHERE id = OLD.id; ")
                       .arg(name, view, storage);
  if (queued)
    remove += queueStatement(crudObject(table, QStringLiteral("DELETE"), QStringLiteral("OLD.id"), QString()));
  out << remove + QStringLiteral(" END");
}

QString indexName(const SyncTable& table, const SyncIndex& index) {
  return table.storageTable() + QStringLiteral("__") + checkedName(index.name);
}

QString indexStatement(const SyncTable& table, const SyncIndex& index) {
  QStringList expressions;
  for (const QString& columnName : index.columns) {
    ColumnType type = ColumnType::text;
    bool found = false;
    for (const SyncColumn& column : table.columns) {
      if (column.name == columnName) {
        type = column.type;
        found = true;
      }
    }
    if (!found) {
      throw std::invalid_argument("index " + index.name.toStdString() + " names a column that " +
                                  table.name.toStdString() + " lacks");
    }
    expressions << readExpression(SyncColumn{columnName, type});
  }
  return QStringLiteral("CREATE INDEX %1 ON %2(%3)")
      .arg(quoted(indexName(table, index)), quoted(table.storageTable()), expressions.join(QStringLiteral(", ")));
}

bool tableExists(SqlConnection& db, const QString& name) {
  return db.queryOptional(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {name})
      .has_value();
}

}  // namespace

bool isBookkeepingTable(const QString& table) {
  return table == QLatin1String("ps_tx") || table == QLatin1String("ps_kv") ||
         table == QLatin1String("sqlite_sequence");
}

QStringList schemaStatements(const SyncSchema& schema) {
  QStringList statements;
  QSet<QString> names;
  for (const SyncTable& table : schema.tables) {
    if (names.contains(table.name)) throw std::invalid_argument("table listed twice: " + table.name.toStdString());
    names.insert(table.name);
    addTableStatements(table, statements);
    if (!table.isInsertOnly()) {
      for (const SyncIndex& index : table.indexes) statements << indexStatement(table, index);
    }
  }
  return statements;
}

void applySchema(SqlConnection& db, const SyncSchema& schema) {
  db.exec(kBookkeeping);
  const QStringList statements = schemaStatements(schema);
  const QString fingerprint = QString::fromLatin1(
      QCryptographicHash::hash(statements.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex());
  const auto stored = db.queryOptional(QStringLiteral("SELECT value FROM ps_kv WHERE key = 'schema'"));
  if (stored && stored->text(u"value") == fingerprint) return;

  // Take down every view and trigger the client made, then build them anew.
  for (const SqlRow& row : db.query(QStringLiteral(
           "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'ps\\_view\\_%' ESCAPE '\\'"))) {
    db.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + sqlIdentifier(row.text(u"name").value_or(QString())));
  }
  QSet<QString> oldViews;
  if (const auto views = db.queryOptional(QStringLiteral("SELECT value FROM ps_kv WHERE key = 'views'"))) {
    for (const QJsonValue& name : QJsonDocument::fromJson(views->text(u"value").value_or(QString()).toUtf8()).array()) {
      oldViews.insert(name.toString());
    }
  }
  for (const SyncTable& table : schema.tables) oldViews.insert(table.name);
  for (const QString& view : oldViews) {
    if (db.queryOptional(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'view' AND name = ?"), {view})) {
      db.exec(QStringLiteral("DROP VIEW ") + sqlIdentifier(view));
    }
  }

  // Storage tables: made when missing; a table whose flag moved between
  // synced and local keeps its rows by renaming its storage.
  QStringList wantedIndexes;
  for (const SyncTable& table : schema.tables) {
    if (table.isInsertOnly()) continue;
    const QString storage = table.storageTable();
    if (!tableExists(db, storage)) {
      const QString other = (table.isLocalOnly() ? kSyncedPrefix : kLocalPrefix) + table.name;
      if (tableExists(db, other)) {
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoted(other), quoted(storage)));
      } else {
        db.exec(QStringLiteral("CREATE TABLE %1 (id TEXT PRIMARY KEY NOT NULL, data TEXT)").arg(quoted(storage)));
      }
    }
    for (const SyncIndex& index : table.indexes) wantedIndexes << indexName(table, index);
  }

  // Indexes of the storage tables: dropped when no longer wanted or changed.
  QHash<QString, QString> existingIndexes;
  for (const SqlRow& row :
       db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                               "AND name LIKE 'ps\\_data%' ESCAPE '\\'"))) {
    existingIndexes.insert(row.text(u"name").value_or(QString()), row.text(u"sql").value_or(QString()));
  }
  QJsonArray views;
  for (const QString& statement : statements) {
    if (statement.startsWith(QLatin1String("CREATE INDEX "))) {
      const QString name = statement.section(QLatin1Char('"'), 1, 1);
      const auto found = existingIndexes.constFind(name);
      if (found != existingIndexes.constEnd() && *found == statement) continue;
      if (found != existingIndexes.constEnd()) db.exec(QStringLiteral("DROP INDEX ") + sqlIdentifier(name));
      db.exec(statement);
      continue;
    }
    if (statement.startsWith(QLatin1String("CREATE VIEW "))) views.append(statement.section(QLatin1Char('"'), 1, 1));
    db.exec(statement);
  }
  for (auto it = existingIndexes.constBegin(); it != existingIndexes.constEnd(); ++it) {
    if (!wantedIndexes.contains(it.key())) db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + sqlIdentifier(it.key()));
  }

  db.execute(QStringLiteral("INSERT OR REPLACE INTO ps_kv (key, value) VALUES ('views', ?)"),
             {QString::fromUtf8(QJsonDocument(views).toJson(QJsonDocument::Compact))});
  db.execute(QStringLiteral("INSERT OR REPLACE INTO ps_kv (key, value) VALUES ('schema', ?)"), {fingerprint});
}
