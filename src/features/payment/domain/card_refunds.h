// Gives a card leg of a refund back to the customer's card through the
// backend, without the card. The leg's reference is stable, so asking again
// after an answer that was not known cannot refund twice at the backend; and
// a leg this till has seen approved is never sent again.
#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "keelson/errors.h"

class CardRefundsApi;

enum class CardRefundOutcome { approved, unknown };

struct CardRefundResult {
  CardRefundOutcome outcome = CardRefundOutcome::unknown;
  std::optional<QString> cardType{};
  std::optional<QString> last4{};
};

// The backend or the card provider refused the refund; nothing was given back.
class CardRefundRefused final : public std::runtime_error, public UserFacingException {
 public:
  static inline const QString kCantRefund =
      QStringLiteral("This payment can’t be refunded here. Nothing was given back. Contact support.");
  explicit CardRefundRefused(QString message);
  [[nodiscard]] QString message() const override { return _message; }

 private:
  QString _message;
};

class CardRefunds {
 public:
  explicit CardRefunds(std::shared_ptr<CardRefundsApi> api);

  QCoro::Task<CardRefundResult> refund(std::int64_t amountPence, QString reason, QString reference, QString refundOf);

 private:
  std::shared_ptr<CardRefundsApi> _api;
  QSet<QString> _approved;
};

// "VISA ending 4242", "the card ending 4242" or "the card that paid".
[[nodiscard]] QString refundCardWords(const std::optional<QString>& cardType, const std::optional<QString>& last4);
