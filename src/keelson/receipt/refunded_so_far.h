// What has been paid back so far for one sale, by how it went back, so a new
// refund never pays more to a card or voucher than the sale took that way.
#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

struct RefundedSoFar {
  std::int64_t cardPence = 0;
  std::int64_t voucherPence = 0;
  std::int64_t cashPence = 0;
  // Of cardPence, what went back to each card payment, by the provider
  // reference of the payment given back to. A stored card refund that names
  // no payment is counted in cardPence only.
  QMap<QString, std::int64_t> cardByReference{};

  bool operator==(const RefundedSoFar&) const = default;
};
