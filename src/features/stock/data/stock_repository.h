// Where the till writes its stock records: wastage rung up in the basket's
// wastage mode, and stock counts. Each record is written whole or not at all,
// with its row in the till journal.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/stock/domain/count_line.h"
#include "features/stock/domain/wastage_record.h"
#include "keelson/catalogue/wastage_line.h"
#include "keelson/platform/provider_container.h"

class StockRepository {
 public:
  virtual ~StockRepository() = default;

  // Records the lines as one wastage, approved by `approvedBy` when given, and
  // answers it with its number and slip lines.
  virtual QCoro::Task<WastageRecord> recordWastage(std::optional<QString> approvedBy, QList<WastageLine> lines,
                                                   QString staffId) = 0;
  // Records one stock count with a stock movement for every difference found.
  virtual QCoro::Task<void> submitCount(QList<CountLine> lines, QString staffId) = 0;
};

// The demo store's stock records; start-up puts the database's in their place.
std::shared_ptr<StockRepository> demoStockRepository(ProviderContainer& container);

inline const Provider<StockRepository> stockRepositoryProvider{"stockRepositoryProvider", demoStockRepository};
