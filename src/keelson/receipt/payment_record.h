// How a sale or a refund was paid: the payment method, what the card machine
// reported, and one payment as stored. A payment counts towards the sale with
// its amount only; cash handed over and card cashback are kept beside it.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Stored and compared by its name.
enum class PaymentMethod { cash, card, voucher };

// "cash", "card", "voucher".
QString toText(PaymentMethod method);
std::optional<PaymentMethod> paymentMethodFromText(const QString& name);

// What the card machine reported for a card payment.
struct CardDetails {
  QString provider{};  // the card provider's code, such as "dojo"
  std::optional<QString> providerRef{};
  std::optional<QString> cardType{};
  std::optional<QString> last4{};
  std::optional<QString> authCode{};

  bool operator==(const CardDetails&) const = default;
};

// One stored payment of a sale or a refund.
struct PaymentRecord {
  QString id{};
  PaymentMethod method = PaymentMethod::cash;
  std::int64_t amountPence = 0;                 // what it pays towards the sale or refund
  std::optional<std::int64_t> tenderedPence{};  // cash only: what was handed over
  std::optional<std::int64_t> changePence{};    // cash only: change given
  std::optional<CardDetails> card{};
  std::int64_t cashbackPence = 0;  // cashback with a card payment; 0 otherwise
  // Read back only: the stored name of a method this till does not know (a
  // payment written by a newer version), kept so the sale still reads back
  // and prints whole; `method` then tells nothing about the payment.
  std::optional<QString> unknownMethod{};

  // The method when this till knows it; none for a payment of a method it
  // does not, which is then neither cash nor card to any total.
  [[nodiscard]] std::optional<PaymentMethod> knownMethod() const {
    if (unknownMethod) return std::nullopt;
    return method;
  }

  bool operator==(const PaymentRecord&) const = default;
};

// How staff and receipts name a payment's method: "Cash", "Card", the shop's
// voucher name, or the stored name of a method this till does not know.
[[nodiscard]] QString paymentMethodName(const PaymentRecord& payment, const QString& voucherName);
