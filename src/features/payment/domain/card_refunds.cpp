/*
 * Sends one card leg of a refund to the backend and sorts the answer into three: an approval comes
 * back with the card's details, a refusal is thrown as CardRefundRefused, and anything unclear
 * comes back as unknown. Approved references are held in memory by the CardRefunds object and stop
 * a repeat before the backend is asked.
 */
#include "features/payment/domain/card_refunds.h"

#include <utility>

#include "core/hardware/card_terminal.h"
#include "features/payment/data/card_payments_api.h"
#include "keelson/api/api_exception.h"

namespace {

// None for a missing key and for a value that isn't text, so a numeric "status" ends as an unknown
// outcome.
std::optional<QString> textIn(const OrderedJson& answer, const char* key) {
  const OrderedJson* value = fieldOf(answer, key);
  if (!value || !value->is_string()) return std::nullopt;
  return textOf(*value);
}

}  // namespace

CardRefundRefused::CardRefundRefused(QString message)
    : std::runtime_error(message.toStdString()), _message(std::move(message)) {}

CardRefunds::CardRefunds(std::shared_ptr<CardRefundsApi> api) : _api(std::move(api)) {}

QCoro::Task<CardRefundResult> CardRefunds::refund(std::int64_t amountPence, QString reason, QString reference,
                                                  QString refundOf) {
  // Given back already: sending the leg again could only pay it twice.
  if (_approved.contains(reference)) throw CardRefundRefused(CardRefundRefused::kCantRefund);
  OrderedJson answer;
  bool known = true;
  try {
    auto sending = _api->refund(
        CardRefundRequest{.reference = reference, .refundOf = refundOf, .amountPence = amountPence, .reason = reason});
    answer = co_await sending;
  } catch (const ApiException& error) {
    // An error without a status counts as 500. Only 400 to 499 outside a network error is taken as
    // a refusal; after a 503 the refund may still have gone through, so the outcome stays unknown.
    const int status = error.status().value_or(500);
    if (!error.isNetwork() && status >= 400 && status <= 499) throw CardRefundRefused(error.message());
    known = false;
  }
  if (!known) co_return CardRefundResult{};
  const QString status = textIn(answer, "status").value_or(QString());
  if (status == QLatin1String("approved")) {
    _approved.insert(reference);
    co_return CardRefundResult{.outcome = CardRefundOutcome::approved,
                               .cardType = card_answer::words(textIn(answer, "cardType"), card_answer::kMostCardType),
                               .last4 = card_answer::last4(textIn(answer, "cardLast4"))};
  }
  if (status == QLatin1String("failed")) {
    throw CardRefundRefused(card_answer::words(textIn(answer, "message"), card_answer::kMostMessage)
                                .value_or(CardRefundRefused::kCantRefund));
  }
  // Any other status, "pending" say, is unknown too. The reference isn't added to _approved, so
  // the same leg can be sent again.
  co_return CardRefundResult{};
}

// The type is used only beside digits: "VISA" without last4 gives "the card that paid".
QString refundCardWords(const std::optional<QString>& cardType, const std::optional<QString>& last4) {
  const QString digits = last4.value_or(QString()).trimmed();
  if (digits.isEmpty()) return QStringLiteral("the card that paid");
  QString type = cardType.value_or(QString()).trimmed();
  if (type.isEmpty()) type = QStringLiteral("the card");
  return type + QStringLiteral(" ending ") + digits;
}
