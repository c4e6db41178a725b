/*
 * Keeps the keyed amount as text and works out from it what the keypad shows and what it is worth.
 * amountAfterKey builds the text key by key, amountValue turns it into a whole number, and
 * amountInRange and amountProblem judge that number.
 */
#include "features/sale_screen/domain/actions/amount_keying.h"

#include "keelson/format/money.h"

namespace {

bool takesPoint(AmountKind kind, SaleUnit unit) { return kind == AmountKind::weight && decimalsOf(unit) > 0; }

}  // namespace

QString amountAfterKey(AmountKind kind, SaleUnit unit, const QString& keyed, const QString& key) {
  if (key == u".") {
    if (!takesPoint(kind, unit) || keyed.contains(u'.')) return keyed;
    // A point keyed first gets a nought before it, giving "0.".
    const QString next = (keyed.isEmpty() ? QStringLiteral("0") : keyed) + key;
    return next.size() > kMostAmountKeys ? keyed : next;
  }
  if (key.isEmpty() || key.size() > 2) return keyed;
  for (const QChar c : key) {
    if (!c.isDigit()) return keyed;
  }
  QString next = keyed + key;
  const qsizetype point = next.indexOf(u'.');
  // The key is refused whole, not cut: with three decimals, "1.25" then "00" would make four, so
  // "1.25" stays.
  if (point >= 0 && next.size() - point - 1 > decimalsOf(unit)) return keyed;
  // No leading noughts: "0" then "5" is "5".
  while (next.size() > 1 && next.startsWith(u'0') && next.at(1) != u'.') next.remove(0, 1);
  // Length is checked after leading noughts are dropped, so "0" then "00" is still "0".
  return next.size() > kMostAmountKeys ? keyed : next;
}

// Weights are read as two whole numbers, so no rounding creeps in: "1.25" splits into 1 and "25",
// padded to "250", and gives 1250.
std::optional<std::int64_t> amountValue(AmountKind kind, const QString& keyed) {
  if (keyed.isEmpty()) return std::nullopt;
  if (kind != AmountKind::weight) return keyed.toLongLong();
  const qsizetype point = keyed.indexOf(u'.');
  const QString whole = point < 0 ? keyed : keyed.left(point);
  QString part = point < 0 ? QString() : keyed.mid(point + 1);
  while (part.size() < 3) part += u'0';
  // A unit without decimals (each, g, ml) is keyed in whole units.
  return whole.toLongLong() * 1000 + part.left(3).toLongLong();
}

bool amountInRange(AmountKind kind, std::int64_t value) {
  switch (kind) {
    case AmountKind::number:
      return value >= 1 && value <= 999;
    case AmountKind::money:
      return value >= 1 && value <= kMostKeyedMoneyPence;
    case AmountKind::percent:
      return value >= 0 && value <= 100;
    case AmountKind::weight:
      return value >= 1 && value <= 9'999'000;
  }
  return false;
}

QString amountShown(AmountKind kind, SaleUnit unit, const QString& keyed) {
  switch (kind) {
    case AmountKind::money:
      return formatPence(keyed.isEmpty() ? 0 : keyed.toLongLong());
    case AmountKind::percent:
      return (keyed.isEmpty() ? QStringLiteral("0") : keyed) + QStringLiteral("%");
    case AmountKind::weight:
      return (keyed.isEmpty() ? QStringLiteral("0") : keyed) + QStringLiteral(" ") + unitWord(unit);
    case AmountKind::number:
      return keyed.isEmpty() ? QStringLiteral("0") : keyed;
  }
  return keyed;
}

// Seven keys can reach 9,999,999 pence, past the most allowed, hence the sentence. Other values
// out of range, such as money of 0, get none.
std::optional<QString> amountProblem(AmountKind kind, const std::optional<std::int64_t>& value) {
  if (kind == AmountKind::money && value && *value > kMostKeyedMoneyPence) {
    return QStringLiteral("The most you can key is ") + formatPence(kMostKeyedMoneyPence) + QStringLiteral(".");
  }
  return std::nullopt;
}
