/*
 * Builds the payments of an open sale so that amountPence holds only what pays towards it, which
 * is all that leftToPay subtracts.
 */
#include "keelson/receipt/tender.h"

#include <algorithm>
#include <utility>

Tender Tender::cash(std::int64_t duePence, std::int64_t handedPence) {
  // With 750 due, 1000 handed over pays 750, and 500 pays 500.
  return Tender{
      .method = PaymentMethod::cash, .amountPence = std::min(duePence, handedPence), .tenderedPence = handedPence};
}

Tender Tender::byCard(std::int64_t cardPence, CardDetails details, std::int64_t cashbackPence) {
  // 2500 on the card with 500 cashback pays 2000.
  return Tender{.method = PaymentMethod::card,
                .amountPence = cardPence - cashbackPence,
                .card = std::move(details),
                .cashbackPence = cashbackPence};
}

Tender Tender::byVoucher(std::int64_t amountPence) {
  return Tender{.method = PaymentMethod::voucher, .amountPence = amountPence};
}

std::int64_t leftToPay(std::int64_t totalPence, const QList<Tender>& tenders) {
  std::int64_t left = totalPence;
  for (const Tender& tender : tenders) left -= tender.amountPence;
  return left;
}
