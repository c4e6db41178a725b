// The sync client's storage inside a till database: a storage table per table
// of the schema (`id` and `data`, a JSON object of the other columns), a view
// of the table's name over it whose triggers write the storage table and queue
// each write in "ps_crud", and the client's own bookkeeping tables.
#pragma once

#include <QString>
#include <QStringList>

#include "core/db/sync/sync_schema.h"

class SqlConnection;

// The client's own tables; changes to them are never announced to watchers.
bool isBookkeepingTable(const QString& table);

// Every statement that builds the views, triggers and indexes of `schema`, in
// order. Throws std::invalid_argument for a name that is not a plain
// lower-case SQL name, so nothing but such names ever reaches the SQL.
QStringList schemaStatements(const SyncSchema& schema);

// Brings the database in line with `schema`. Must run inside the caller's
// write transaction. Stored rows are kept; a column the schema adds reads as
// NULL in old rows and a column it drops is no longer seen.
void applySchema(SqlConnection& db, const SyncSchema& schema);

// The statement that moves the queue to a new transaction id; run once, just
// before committing, by every write transaction that queued a write.
inline const QString kNextTransactionSql = QStringLiteral("UPDATE ps_tx SET next_tx = next_tx + 1 WHERE id = 1");
