/*
 * Reads the keyed text as pence, counting text that parsePence can't read as 0.
 */
#include "features/payment/domain/payment_state.h"

#include "keelson/format/money.h"

std::optional<qint64> PaymentState::keyed() const {
  if (tendered.isEmpty()) return std::nullopt;
  return parsePence(tendered).value_or(0);
}

qint64 PaymentState::tenderedPence() const { return parsePence(tendered).value_or(0); }
