// A payment taken at the till while the sale is still open, before the sale
// is saved. Only `amountPence` pays towards the sale: the cash handed over and
// the cashback given with a card payment are kept beside it.
#pragma once

#include <QList>

#include <cstdint>
#include <optional>

#include "keelson/receipt/payment_record.h"

struct Tender {
  PaymentMethod method = PaymentMethod::cash;
  std::int64_t amountPence = 0;
  std::optional<std::int64_t> tenderedPence{};  // cash only: what was handed over
  std::optional<CardDetails> card{};
  std::int64_t cashbackPence = 0;  // card only

  bool operator==(const Tender&) const = default;

  // Cash towards `duePence`: it pays the smaller of what is due and what was
  // handed over, and keeps what was handed over.
  [[nodiscard]] static Tender cash(std::int64_t duePence, std::int64_t handedPence);
  // A card payment of `cardPence` in all, of which `cashbackPence` is cashback.
  [[nodiscard]] static Tender byCard(std::int64_t cardPence, CardDetails details, std::int64_t cashbackPence = 0);
  [[nodiscard]] static Tender byVoucher(std::int64_t amountPence);
};

// The total less what the tenders pay towards it.
[[nodiscard]] std::int64_t leftToPay(std::int64_t totalPence, const QList<Tender>& tenders);
