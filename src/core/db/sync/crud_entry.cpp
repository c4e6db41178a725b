// Names of the queued operations.
#include "core/db/sync/crud_entry.h"

#include <stdexcept>

// Converts queued operations to their text and back, matching case exactly, so both functions must
// change together when an operation is added.
QString toString(CrudOp op) {
  switch (op) {
    case CrudOp::put:
      return QStringLiteral("PUT");
    case CrudOp::patch:
      return QStringLiteral("PATCH");
    case CrudOp::remove:
      return QStringLiteral("DELETE");
  }
  // A value outside the enumerators gives a null string, which crudOpFromString refuses.
  return QString();
}

CrudOp crudOpFromString(const QString& text) {
  if (text == QLatin1String("PUT")) return CrudOp::put;
  if (text == QLatin1String("PATCH")) return CrudOp::patch;
  if (text == QLatin1String("DELETE")) return CrudOp::remove;
  throw std::invalid_argument("not a queued operation: " + text.toStdString());
}
