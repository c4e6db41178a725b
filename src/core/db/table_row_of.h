// A row of the till database as the records of keelson read it (column name →
// JSON value): integers stay integers, reals reals, texts strings, NULL null;
// a blob, which no such record reads, becomes its text.
#pragma once

#include "core/db/sync/sql_row.h"
#include "keelson/cash/table_row.h"

[[nodiscard]] TableRow tableRowOf(const SqlRow& row);
