// The shape of a database the sync client keeps: its tables, their columns
// and indexes, and how each table takes part in upload. The client core turns
// it into raw tables, views and triggers (sync_storage.h hands it over).
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

enum class ColumnType { text, integer };

struct SyncColumn {
  QString name;
  ColumnType type = ColumnType::text;
  bool operator==(const SyncColumn&) const = default;
};

struct SyncIndex {
  QString name;
  QStringList columns;
  bool operator==(const SyncIndex&) const = default;
};

// How a table takes part in upload; a table has at most one flag.
enum class TableFlag {
  none,             // every write queued for upload; rows kept and replaced by downloads
  localOnly,        // never queued; kept on this PC only
  insertOnly,       // inserts queued; nothing kept
  includeMetadata,  // as none, and a write-only `_metadata` column travels with the queued write
};

struct SyncTable {
  QString name;
  TableFlag flag = TableFlag::none;
  std::vector<SyncColumn> columns;
  std::vector<SyncIndex> indexes;

  [[nodiscard]] bool isLocalOnly() const { return flag == TableFlag::localOnly; }
  [[nodiscard]] bool isInsertOnly() const { return flag == TableFlag::insertOnly; }
  [[nodiscard]] bool takesMetadata() const { return flag == TableFlag::includeMetadata; }
  // The table that holds the rows: "ps_data__" + name, or "ps_data_local__" +
  // name for a local-only table; an insert-only table has none (empty).
  [[nodiscard]] QString storageTable() const;
  bool operator==(const SyncTable&) const = default;
};

struct SyncSchema {
  std::vector<SyncTable> tables;

  [[nodiscard]] const SyncTable* find(QStringView name) const;
  bool operator==(const SyncSchema&) const = default;
};

inline const QString kSyncedPrefix = QStringLiteral("ps_data__");
inline const QString kLocalPrefix = QStringLiteral("ps_data_local__");

// The name under which a change to `table` is announced: the storage tables
// of a synced or local table announce the table's own name.
QString changedTableName(const QString& table);
