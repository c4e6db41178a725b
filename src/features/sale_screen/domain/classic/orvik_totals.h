// The figures of the orvik totals block: what the sale comes to, the change
// (or what is left to pay), how many items and what was handed over, from
// the basket, the cash lines beside it, the payment and the last sale while
// its change is still on show.
#pragma once

#include <cstdint>
#include <optional>

#include "features/payment/session/payment_controller.h"
#include "features/sale/domain/cash_line.h"
#include "features/sale/domain/completed_sale.h"

struct OrvikTotalsInputs {
  // The goods after the basket's own discount.
  std::int64_t goodsPence = 0;
  int itemCount = 0;
  bool basketEmpty = true;
  std::optional<CashLine> firstCashLine{};
  // The paid outs set against the sale, when there are any.
  std::optional<std::int64_t> winnings{};
  std::int64_t winningsCredit = 0;
  PaymentState payment{};
  // The last sale while its change is on show.
  std::optional<CompletedSale> endedOnShow{};
};

struct OrvikTotalsFigures {
  std::int64_t totalPence = 0;
  std::int64_t changePence = 0;
  int items = 0;
  std::int64_t tenderedPence = 0;
  // Given while money is still owed.
  std::optional<std::int64_t> leftPence{};

  bool operator==(const OrvikTotalsFigures&) const = default;
};

[[nodiscard]] OrvikTotalsFigures orvikTotals(const OrvikTotalsInputs& in);
