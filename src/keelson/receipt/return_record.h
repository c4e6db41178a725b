// A refund as it is stored: its number, reason and money, one item per
// refunded line (a kit's parts as items of their own under the kit's item),
// and how the money went back.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/platform/clock.h"
#include "keelson/receipt/payment_record.h"
#include "keelson/receipt/refund_line.h"

struct ReturnItemRecord {
  QString id{};
  RefundLine line{};
  std::optional<QString> parentItemId{};  // a kit part's kit item

  bool operator==(const ReturnItemRecord&) const = default;
};

struct ReturnRecord {
  QString id{};
  QString shiftId{};
  QString staffId{};
  std::optional<QString> originalSaleId{};  // none for a refund without a receipt
  std::int64_t returnSeq = 0;
  QString returnNumber{};
  QString reason{};
  std::int64_t subtotalPence = 0;
  std::int64_t vatPence = 0;
  std::int64_t totalPence = 0;
  Instant occurredAt{};
  QList<ReturnItemRecord> items{};
  QList<PaymentRecord> payments{};

  bool operator==(const ReturnRecord&) const = default;
};
