/*
 * Treats a PLU as the number behind its digits, so differently padded spellings compare equal.
 * Codes are checked through isValid, mostly by way of numberOf, and text that fails gives an empty
 * or zero result, or is passed over in a list, instead of raising an error.
 */
#include "features/sale/domain/plu_rules.h"

#include <algorithm>
#include <unordered_set>

const QRegularExpression& pluCodePattern() {
  // The end anchor \z refuses a trailing newline, which $ would let through.
  static const QRegularExpression pattern(QStringLiteral(R"(\A[0-9]{1,6}\z)"));
  return pattern;
}

bool PluRules::isValid(const QString& code) { return pluCodePattern().match(code).hasMatch(); }

std::optional<std::int64_t> PluRules::numberOf(const QString& code) {
  if (!isValid(code)) return std::nullopt;
  return code.toLongLong();
}

QString PluRules::show(const QString& code) {
  return QString::number(numberOf(code).value_or(0)).rightJustified(6, u'0');
}

QList<QString> PluRules::writtenAs(const QString& code) {
  if (!isValid(code)) return {};
  qsizetype zeros = 0;
  while (zeros < code.size() && code[zeros] == u'0') ++zeros;
  const QString digits = code.mid(zeros);
  if (digits.isEmpty()) return {};
  QList<QString> spellings{code};
  // For 042 the list is 042, 42, 0042, 00042, 000042: the given width is skipped here because it
  // already stands first.
  for (qsizetype width = digits.size(); width <= 6; ++width)
    if (width != code.size()) spellings << digits.rightJustified(width, u'0');
  return spellings;
}

std::optional<PluHolder> PluRules::clash(const QString& code, const QList<PluHolder>& holders,
                                         const std::optional<QString>& exceptId) {
  const auto number = numberOf(code);
  if (!number) return std::nullopt;
  for (const auto& holder : holders) {
    if (exceptId && holder.id == *exceptId) continue;
    // A holder without a valid PLU gives no number here, which never equals the number sought.
    if (numberOf(holder.pluCode) == number) return holder;
  }
  return std::nullopt;
}

std::optional<QString> PluRules::next(const QList<QString>& codesInUse) {
  std::unordered_set<std::int64_t> used;
  std::int64_t top = 0;
  for (const auto& code : codesInUse) {
    if (const auto number = numberOf(code)) {
      used.insert(*number);
      top = std::max(top, *number);
    }
  }
  // Numbering carries on above the highest code in use but not below 1000: a top of 42 gives 1000,
  // a top of 1500 gives 1501.
  const std::int64_t candidate = std::max<std::int64_t>(top, 999) + 1;
  if (candidate <= highest) return QString::number(candidate);
  // Reached only once 999999 is in use; the lowest gap from 101 upwards is then taken.
  for (std::int64_t number = 101; number <= highest; ++number)
    if (!used.contains(number)) return QString::number(number);
  return std::nullopt;
}
