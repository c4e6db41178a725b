// Keying an amount on the amount keypad: a count, money, a percentage or a
// weight. Money is keyed with two implied decimals ("250" is £2.50); a weight
// takes as many decimals as its unit; at most 7 characters are keyed. Each
// kind has its own range, and money over the most gets its own sentence.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/catalogue/sale_unit.h"

enum class AmountKind { number, money, percent, weight };

inline constexpr int kMostAmountKeys = 7;
inline constexpr std::int64_t kMostKeyedMoneyPence = 999'999;

// The keyed text after a key ("0".."9", "00" or "."): refused keys leave it as it was.
[[nodiscard]] QString amountAfterKey(AmountKind kind, SaleUnit unit, const QString& keyed, const QString& key);
// The keyed text's value: a count, pence, whole percent or thousandths of the unit; none when nothing is keyed.
[[nodiscard]] std::optional<std::int64_t> amountValue(AmountKind kind, const QString& keyed);
// Number 1 to 999, money 1 to 999,999 pence, percent 0 to 100, weight 1 to 9,999,000 thousandths.
[[nodiscard]] bool amountInRange(AmountKind kind, std::int64_t value);
// What the box shows: "£2.50", "12%", "1.250 kg", "3".
[[nodiscard]] QString amountShown(AmountKind kind, SaleUnit unit, const QString& keyed);
// The sentence for a value staff may not key; none when there is nothing to say.
[[nodiscard]] std::optional<QString> amountProblem(AmountKind kind, const std::optional<std::int64_t>& value);
