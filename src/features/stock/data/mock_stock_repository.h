// Stock records kept in the demo store, for demos and training mode: wastage
// lowers the demo stock and keeps its movements, shift-journal entries and,
// in training, a practice-numbered slip; a count moves the demo stock by its
// differences.
#pragma once

#include <QString>

#include <memory>

#include "features/stock/data/stock_repository.h"

class MockStore;

class MockStockRepository final : public StockRepository {
 public:
  // `training` numbers wastage slips with the practice numbering of the till
  // `tillId` / `tillNumber`.
  explicit MockStockRepository(std::shared_ptr<MockStore> store, bool training = false,
                               QString tillId = QStringLiteral("demo-till"), int tillNumber = 1);

  QCoro::Task<WastageRecord> recordWastage(std::optional<QString> approvedBy, QList<WastageLine> lines,
                                           QString staffId) override;
  QCoro::Task<void> submitCount(QList<CountLine> lines, QString staffId) override;

 private:
  std::shared_ptr<MockStore> _store;
  bool _training;
  QString _tillId;
  int _tillNumber;
};
