// What has been paid back so far for one sale, by how it went back, so a new
// refund never pays more to a card or voucher than the sale took that way.
#pragma once

#include <cstdint>

struct RefundedSoFar {
  std::int64_t cardPence = 0;
  std::int64_t voucherPence = 0;
  std::int64_t cashPence = 0;

  bool operator==(const RefundedSoFar&) const = default;
};
