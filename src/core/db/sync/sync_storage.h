// The sync client's storage inside a till database is the client core's: a
// raw table per table of the schema (`id` and `data`, a JSON object of the
// other columns), a view of the table's name over it whose triggers queue
// each write in "ps_crud", and the core's own bookkeeping tables. This file
// hands the schema to the core and moves databases of our earlier client,
// whose bookkeeping tables had other columns, onto the core's.
#pragma once

#include <QByteArray>
#include <QString>

#include "core/db/sync/sync_schema.h"

class SqlConnection;

// Tables of the core's own bookkeeping; changes to them are never announced
// to watchers ("ps_crud" is: the upload queue is watched).
bool isBookkeepingTable(const QString& table);

// The schema as the core takes it (JSON text). Throws std::invalid_argument
// for a name that is not a plain lower-case SQL name, a table listed twice or
// an index on a column the table lacks.
QByteArray schemaJson(const SyncSchema& schema);

// Whether the file holds the bookkeeping of our earlier client rather than
// the core's (an upload queue but no core migrations).
bool hasEarlierClientStorage(SqlConnection& db);

// Moves a database of our earlier client onto the core's storage: its views,
// triggers and bookkeeping tables go, the core sets up its own, the queued
// writes (with their transaction ids) and the client id are kept, and every
// stored synced row is marked for the core to check at the next complete
// checkpoint, so rows the service no longer holds go then. Must run inside
// the caller's write transaction. Does nothing for any other file.
void moveOffEarlierClientStorage(SqlConnection& db);

// Brings the database in line with `schema` through the core. Must run
// inside the caller's write transaction. Stored rows are kept; a column the
// schema adds reads as NULL in old rows and a column it drops is no longer seen.
// The file keeps a mark of the schema and core version last applied (in the
// header's user version) and a file whose mark matches is left as it is.
void applySchema(SqlConnection& db, const SyncSchema& schema);

// The mark of the schema last applied to the file (0: none), and the mark
// `applySchema` would leave for `json` with the core loaded into `db`.
int appliedSchemaMark(SqlConnection& db);
int schemaMark(SqlConnection& db, const QByteArray& json);
