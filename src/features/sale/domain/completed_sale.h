// A sale just completed, as the sale screen shows it until the next customer
// starts: the stored record and the figures worked out from its payments.
#pragma once

#include <QString>

#include <cstdint>

#include "keelson/receipt/sale_record.h"

struct CompletedSale {
  SaleRecord record{};

  bool operator==(const CompletedSale&) const = default;

  // The payments' change plus the paid-outs taken from the drawer less those paid back in.
  [[nodiscard]] std::int64_t changePence() const;
  [[nodiscard]] std::int64_t cashbackPence() const;
  // What was handed over, or the amount where nothing handed over is recorded.
  [[nodiscard]] std::int64_t tenderedPence() const;
  // Each method used once, in order of first use, joined with " + "; a
  // voucher payment goes by the shop's own name for its voucher tender.
  [[nodiscard]] QString method(const QString& voucherName = QStringLiteral("Voucher")) const;
};
