// How the card windows name a card: by its type and last four digits, the
// only digits of a card the till ever shows.
#pragma once

#include <QString>

#include <optional>

// "Visa ending 4242", "Card ending 4242" without a type; none without digits.
[[nodiscard]] std::optional<QString> paidCardWords(const std::optional<QString>& cardType,
                                                   const std::optional<QString>& last4);
// "Sent back to Visa ending 4242.", "Sent back to the card." without digits.
[[nodiscard]] QString sentBackWords(const std::optional<QString>& cardType, const std::optional<QString>& last4);
