/*
 * Builds one JSON object from a query row, cell by cell, choosing each value's JSON type from the
 * Qt type the cell carries.
 */
#include "core/db/table_row_of.h"

#include <QMetaType>

TableRow tableRowOf(const SqlRow& row) {
  TableRow json = TableRow::object();
  const QStringList& columns = row.columns();
  for (int i = 0; i < row.size(); ++i) {
    const QVariant& value = row.at(i);
    const std::string name = columns.at(i).toStdString();
    // A null QVariant can still carry a type, so null is tested first; otherwise a null integer
    // would come out as 0.
    switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
      case QMetaType::UnknownType:
        json[name] = nullptr;
        break;
      case QMetaType::LongLong:
      case QMetaType::Int:
        json[name] = value.toLongLong();
        break;
      case QMetaType::Double:
        json[name] = value.toDouble();
        break;
      case QMetaType::QByteArray:
        json[name] = value.toByteArray().toStdString();
        break;
      default:
        json[name] = value.toString().toStdString();
        break;
    }
  }
  return json;
}
