// Names derived from the schema.
#include "core/db/sync/sync_schema.h"

// Maps a table's name to its storage name by adding a prefix chosen by its flag, and back by
// stripping either prefix. An insert-only table gets an empty name.
QString SyncTable::storageTable() const {
  switch (flag) {
    case TableFlag::localOnly:
      return kLocalPrefix + name;
    case TableFlag::insertOnly:
      return QString();
    case TableFlag::none:
    case TableFlag::includeMetadata:
      break;
  }
  return kSyncedPrefix + name;
}

// The pointer refers into `tables`, so changing that list can invalidate it.
const SyncTable* SyncSchema::find(QStringView name) const {
  for (const SyncTable& table : tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

QString changedTableName(const QString& table) {
  if (table.startsWith(kLocalPrefix)) return table.mid(kLocalPrefix.size());
  if (table.startsWith(kSyncedPrefix)) return table.mid(kSyncedPrefix.size());
  return table;
}
