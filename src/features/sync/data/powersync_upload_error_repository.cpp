// Reading the newest refused uploads from the till database.
#include "features/sync/data/powersync_upload_error_repository.h"

#include <QVariantList>

#include "core/db/sync/sync_database.h"

namespace {

// A column's value as stored: a number stays a number, SQL NULL is null.
OrderedJson columnJson(const SqlRow& row, QStringView column) {
  if (row.isNull(column)) return nullptr;
  const QVariant value = row.value(column);
  switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
      return value.toLongLong();
    case QMetaType::Double:
      return value.toDouble();
    default:
      return value.toString().toStdString();
  }
}

}  // namespace

PowerSyncUploadErrorRepository::PowerSyncUploadErrorRepository(std::shared_ptr<SyncDatabase> db) : _db(std::move(db)) {}

QCoro::Task<std::vector<OrderedJson>> PowerSyncUploadErrorRepository::newest() {
  // The read keeps its own hold on the database, so a repository thrown away
  // while it waits leaves nothing dangling.
  const std::shared_ptr<SyncDatabase> db = _db;
  const QVariantList limits{kDataChars, kNewest};
  const SqlRows rows = co_await db->getAll(
      QStringLiteral("SELECT table_name, row_id, code, message, substr(data, 1, ?) AS data, created_at "
                     "FROM upload_errors ORDER BY created_at DESC LIMIT ?"),
      limits);
  std::vector<OrderedJson> errors;
  errors.reserve(rows.size());
  for (const SqlRow& row : rows) {
    OrderedJson error = OrderedJson::object();
    for (const QString& column : {QStringLiteral("table_name"), QStringLiteral("row_id"), QStringLiteral("code"),
                                  QStringLiteral("message"), QStringLiteral("data"), QStringLiteral("created_at")})
      error[column.toStdString()] = columnJson(row, column);
    errors.push_back(std::move(error));
  }
  co_return errors;
}
