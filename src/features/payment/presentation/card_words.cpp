/*
 * Trims both optional fields before choosing words, so a missing, empty or blank value counts the
 * same and the phrase falls back to plainer wording.
 */
#include "features/payment/presentation/card_words.h"

namespace {

QString trimmed(const std::optional<QString>& text) { return text ? text->trimmed() : QString(); }

}  // namespace

std::optional<QString> paidCardWords(const std::optional<QString>& cardType, const std::optional<QString>& last4) {
  const QString digits = trimmed(last4);
  if (digits.isEmpty()) return std::nullopt;
  const QString type = trimmed(cardType);
  return (type.isEmpty() ? QStringLiteral("Card") : type) + QStringLiteral(" ending ") + digits;
}

QString sentBackWords(const std::optional<QString>& cardType, const std::optional<QString>& last4) {
  const QString digits = trimmed(last4);
  // The digits decide first: a type of "Visa" without digits still gives the plain sentence, and
  // the type is dropped.
  if (digits.isEmpty()) return QStringLiteral("Sent back to the card.");
  const QString type = trimmed(cardType);
  return QStringLiteral("Sent back to ") + (type.isEmpty() ? QStringLiteral("the card") : type) +
         QStringLiteral(" ending ") + digits + QLatin1Char('.');
}
