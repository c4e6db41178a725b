// How one refund from a receipt is paid back: to each card payment of the
// sale in turn (through the backend, or on the card machine with the
// customer's card), then as voucher, then in cash, as far as the shop's
// settings allow; what no way allows is blocked. Refunds are attributed per
// card payment, by that payment's own reference, never per card type. A pure
// calculation: nothing is stored or called.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

#include "keelson/cash/till_settings.h"
#include "keelson/receipt/payment_record.h"
#include "keelson/receipt/refund_line.h"
#include "keelson/receipt/sale_record.h"

enum class CardWay {
  // The backend refunds the card payment without the card.
  linked,
  // The customer's card is used on the card machine.
  machine,
};

struct CardLeg {
  PaymentRecord payment;
  std::int64_t pence = 0;
  // A leg keeps its reference however often it is tried and whatever lines
  // come back with it, until money given back to the sale's cards moves it
  // on, so the backend never pays one leg twice.
  QString reference;
  CardWay way = CardWay::machine;

  friend bool operator==(const CardLeg&, const CardLeg&) = default;
};

struct RefundPlan {
  QList<CardLeg> cardLegs;
  std::int64_t voucherPence = 0;
  std::int64_t cashPence = 0;
  std::int64_t blockedPence = 0;

  [[nodiscard]] std::int64_t cardPence() const;
  friend bool operator==(const RefundPlan&, const RefundPlan&) = default;
};

// Already given back from the sale by earlier refunds.
struct RefundedBefore {
  std::int64_t cardPence = 0;
  std::int64_t cashPence = 0;
  std::int64_t voucherPence = 0;
  // Of cardPence, what went back to each card payment, by its provider
  // reference. The rest of cardPence names no card payment of the sale: it
  // may have gone to any of them, so it is taken off each one's room.
  QMap<QString, std::int64_t> cardByReference{};
};

[[nodiscard]] RefundPlan planRefund(const QList<RefundLine>& lines, const RefundedBefore& before,
                                    const SaleRecord& sale, const TillSettings& settings, std::int64_t totalPence);
// A card payment the providers can refund without the till knowing the card.
[[nodiscard]] bool refundableToCard(const PaymentRecord& payment);
// A card payment of a provider the till refunds through that was approved
// without the provider's reference: the money was taken, but no refund can
// name that payment to the provider.
[[nodiscard]] bool approvedWithoutReference(const PaymentRecord& payment);
// "a1:350,a2:2000": what a refund gives back, whatever the order of its lines.
[[nodiscard]] QString refundSignature(const QList<RefundLine>& lines);
// A name-based identifier (the shape of a version 5 UUID) from SHA-256 of the text.
[[nodiscard]] QString cardRefundReference(const QString& text);
