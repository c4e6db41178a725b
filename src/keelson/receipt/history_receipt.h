// One entry of the till's receipt history (a sale, a refund, a cash slip or a
// wastage slip) and the slips it can hold, with the merge of them all into
// one list in the order they happened.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/cash/cash_movement_type.h"
#include "keelson/catalogue/wastage_line.h"
#include "keelson/platform/clock.h"
#include "keelson/receipt/return_record.h"
#include "keelson/receipt/sale_record.h"

// A paid in, paid out, safe drop or float top-up as its slip is shown and reprinted.
struct CashSlipRecord {
  CashMovementType type = CashMovementType::paidIn;
  std::int64_t amountPence = 0;
  Instant at{};
  QString shiftId{};
  QString staffId{};
  std::optional<QString> approvedBy{};
  std::optional<QString> note{};  // the reason and the reference as one line
  std::optional<QString> slipNumber{};

  bool operator==(const CashSlipRecord&) const = default;
};

// A recorded wastage slip.
struct WastageSlipRecord {
  QString id{};
  int number = 0;
  QString slipNumber{};
  Instant at{};
  QList<WastageSlipLine> lines{};
  QString staffId{};
  std::optional<QString> approvedBy{};

  bool operator==(const WastageSlipRecord&) const = default;

  // True when at least one line carries a cost.
  [[nodiscard]] bool showCost() const;
};

// Exactly one of the four kinds is present.
struct HistoryReceipt {
  std::optional<SaleRecord> sale{};
  std::optional<ReturnRecord> refund{};
  std::optional<QString> originalReceipt{};  // a refund's sale's receipt number, when known
  std::optional<CashSlipRecord> cashSlip{};
  std::optional<WastageSlipRecord> wastage{};

  bool operator==(const HistoryReceipt&) const = default;

  // When it happened.
  [[nodiscard]] Instant at() const;
  // The receipt, refund or slip number.
  [[nodiscard]] std::optional<QString> number() const;
  // "Receipt", "Refund", the cash movement's label, or "Wastage".
  [[nodiscard]] QString title() const;
  // Refunds, and cash slips of movements that take money out of the drawer.
  [[nodiscard]] bool isMoneyOut() const;
};

// One entry per sale, then the refund entries and the other entries, all
// sorted by time, oldest first (entries of the same time keep that order).
[[nodiscard]] QList<HistoryReceipt> historyOf(const QList<SaleRecord>& sales, const QList<HistoryReceipt>& refunds,
                                              const QList<HistoryReceipt>& others = {});
