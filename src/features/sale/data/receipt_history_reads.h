// This till's own receipts and slips read back: the receipt history of the
// shop day, the receipt list, the last receipt to reprint, and the wastage
// and cash slips the back office lists since a chosen time. Sales and refunds
// come through the batched sale reader.
#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/db/sync/sql_context.h"
#include "core/till/till_identity.h"
#include "features/sale/data/sale_read_back.h"
#include "keelson/receipt/history_receipt.h"

class ReceiptHistoryReads {
 public:
  using IdentityReader = std::function<std::optional<TillIdentity>()>;

  // `reader` must outlive this.
  ReceiptHistoryReads(std::shared_ptr<SqlContext> db, SaleReadBack& reader, IdentityReader identity);

  // Each fails with StateError "This till is not enrolled" without an identity.

  // The newest `count` sales and refunds together, newest first; with 0,
  // all of the last 24 hours.
  QCoro::Task<QList<HistoryReceipt>> recentReceipts(int count);
  // Sales and refunds since the start of the shop's day, oldest first.
  QCoro::Task<QList<HistoryReceipt>> receiptsToday();
  // The newest sale, refund, cash slip or wastage slip, or none.
  QCoro::Task<std::optional<HistoryReceipt>> latestReceiptOnTill();
  // Wastage slips at or after `since`, oldest first.
  QCoro::Task<QList<WastageSlipRecord>> wastageSlipsSince(Instant since);
  // Paid-in, paid-out, safe-drop and float top-up slips at or after
  // `since`, oldest first; never a no-sale opening.
  QCoro::Task<QList<CashSlipRecord>> cashSlipsSince(Instant since);

 private:
  [[nodiscard]] TillIdentity enrolledIdentity() const;
  // Sales and refunds at or after `since`, oldest first.
  QCoro::Task<QList<HistoryReceipt>> _receiptsSince(QString tillId, QString since);
  QCoro::Task<QList<HistoryReceipt>> _wastageSince(QString tillId, QString since, std::optional<int> newest);
  QCoro::Task<QList<HistoryReceipt>> _cashSlipsSince(QString tillId, QString since, std::optional<int> newest);

  std::shared_ptr<SqlContext> _db;
  SaleReadBack& _reader;
  IdentityReader _identity;
};

// The line a cash slip shows under its amount: the expense category or
// reason picked (only without a supplier), the reason typed (but not the
// safe drop's default one) and the reference, joined with " · ".
[[nodiscard]] std::optional<QString> cashSlipNote(CashMovementType type, const std::optional<QString>& picked,
                                                  bool hasSupplier, const std::optional<QString>& reason,
                                                  const std::optional<QString>& reference);
