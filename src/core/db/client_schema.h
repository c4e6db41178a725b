// The till database's client schema: the 77 tables the till and the sync
// service share, with their columns, indexes and upload flags. It is handed
// to the sync client every time the till or the training database opens.
#pragma once

#include "core/db/sync/sync_schema.h"

const SyncSchema& clientSchema();
