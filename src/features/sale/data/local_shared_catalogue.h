// The till's own copy of the shared product catalogue, kept by sync: names a
// barcode the shop has not set up yet, with its VAT code and age rule,
// without asking the backend.
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/shared_item.h"

class SqlContext;

class LocalSharedCatalogue {
 public:
  explicit LocalSharedCatalogue(std::shared_ptr<SqlContext> db);

  // The verified item whose own barcode, or else one of whose extra (or
  // case) barcodes, matches a spelling of the code; none when there is none.
  // Database errors, and a row without text in its barcode or name, reach
  // the caller.
  QCoro::Task<std::optional<SharedItem>> find(QString code);

 private:
  std::shared_ptr<SqlContext> _db;
};
