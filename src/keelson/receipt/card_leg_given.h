// A card leg of a refund that the card side approved, kept on its own the
// moment it was approved: the money is back on the card whether or not the
// refund it belongs to is ever stored, so the sale counts it as refunded and
// no later try sends it again.
#pragma once

#include <QString>

#include "keelson/receipt/payment_record.h"

struct CardLegGiven {
  // The leg's reference, the same however often the refund is tried.
  QString reference{};
  QString saleId{};
  // The sale's card payment the money went back to.
  QString refundOf{};
  // The refund's card payment as the refund will store it (its id included).
  PaymentRecord payment{};

  bool operator==(const CardLegGiven&) const = default;
};
