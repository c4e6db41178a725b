/*
 * Converts quantities held as whole thousandths of a unit to and from text, prices and whole
 * units. One constant table holds the code, word and decimals of the units, and the lookups scan
 * it by unit or by stored code. Typed text first passes a pattern that limits its digits, and a
 * shared helper then turns the captured parts into thousandths. Formatting goes the other way: it
 * works on the magnitude and puts the sign back last.
 */
#include "keelson/catalogue/sale_unit.h"

#include <QRegularExpression>

#include "keelson/rounding.h"

namespace {
struct UnitFacts {
  SaleUnit unit;
  const char* code;
  const char* word;
  int decimals;
};

constexpr UnitFacts kUnits[] = {
    {SaleUnit::each, "ea", "each", 0}, {SaleUnit::kg, "kg", "kg", 3}, {SaleUnit::g, "g", "g", 0},
    {SaleUnit::litre, "l", "l", 3},    {SaleUnit::ml, "ml", "ml", 0},
};

const UnitFacts& factsOf(SaleUnit unit) {
  for (const auto& facts : kUnits)
    if (facts.unit == unit) return facts;
  // The table has a row for all five units, so only a value outside the enum gets here and is
  // treated as each.
  return kUnits[0];
}

// Whole part times 1,000 plus the decimals read as thousandths ("5" is 500).
std::int64_t thousandths(const QString& whole, const QString& decimals) {
  const std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong();
  // Padding on the right makes "5" 500 and "05" 50. Longer text is not cut, so callers must pass
  // at most three decimals.
  const std::int64_t fraction = decimals.isEmpty() ? 0 : decimals.leftJustified(3, u'0').toLongLong();
  return units * 1000 + fraction;
}
}  // namespace

QString toText(SaleUnit unit) { return QString::fromLatin1(factsOf(unit).code); }

SaleUnit saleUnitOf(const std::optional<QString>& code) {
  if (!code) return SaleUnit::each;
  for (const auto& facts : kUnits)
    if (*code == QLatin1String(facts.code)) return facts.unit;
  return SaleUnit::each;
}

QString unitWord(SaleUnit unit) { return QString::fromLatin1(factsOf(unit).word); }

int decimalsOf(SaleUnit unit) { return factsOf(unit).decimals; }

std::int64_t priceOf(std::int64_t unitPricePence, std::int64_t milli) {
  // The first factor is widened before multiplying, so the product is not formed in 64 bits. At
  // 199 pence, 1,250 thousandths make 248,750 / 1,000, which rounds to 249.
  return roundedDiv(WideInt(unitPricePence) * milli, 1000);
}

std::int64_t wholeUnits(std::int64_t milli) { return roundedDiv(milli, 1000); }

QString formatMilli(std::int64_t milli, int decimals) {
  const bool negative = milli < 0;
  // Negating as unsigned gives even the smallest 64-bit value a magnitude; a signed minus would
  // overflow on it.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(milli) : static_cast<std::uint64_t>(milli);
  QString text;
  if (decimals <= 0) {
    // Without decimals the amount is rounded, not cut: 1,500 gives "2" and 1,499 gives "1".
    text = QString::number((magnitude + 500) / 1000);
  } else {
    // The remainder needs its leading zeros before the cut: 1,050 with two decimals is "050", then
    // "05", so "1.05" and not "1.50".
    const QString fraction = QString::number(magnitude % 1000).rightJustified(3, u'0');
    text = QString::number(magnitude / 1000) + u'.' + fraction.left(decimals);
  }
  return negative ? u'-' + text : text;
}

std::optional<std::int64_t> keyedMilli(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^([0-9]{0,6})(?:\.([0-9]{0,3}))?$)"));
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  const QString whole = match.captured(1);
  const QString decimals = match.captured(2);
  // Both parts are optional in the pattern, so an empty text and a lone "." match it and are
  // refused here.
  if (whole.isEmpty() && decimals.isEmpty()) return std::nullopt;
  return thousandths(whole, decimals);
}

std::optional<std::int64_t> parseQuantity(SaleUnit unit, const QString& text) {
  // Here a digit must stand before the point, unlike in keyedMilli. The decimals are left open
  // because the unit sets their limit below: for each, "1." passes and "1.0" does not.
  static const QRegularExpression pattern(QStringLiteral(R"(^([0-9]{1,6})(?:\.([0-9]*))?$)"));
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  const QString decimals = match.captured(2);
  if (decimals.size() > decimalsOf(unit)) return std::nullopt;
  const std::int64_t value = thousandths(match.captured(1), decimals);
  if (value <= 0) return std::nullopt;
  return value;
}

QString formatQuantity(SaleUnit unit, std::int64_t milli) {
  const QString amount = formatMilli(milli, decimalsOf(unit));
  return unit == SaleUnit::each ? amount : amount + u' ' + unitWord(unit);
}
