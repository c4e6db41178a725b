// Money formatting, parsing and keying, and the notes and coins of each
// currency.
#include "keelson/format/money.h"

#include <array>
#include <limits>

namespace {

// The pound must stay first, since pound() takes entry 0 as the default. The space in the LKR
// symbol separates it from the figure.
const std::array<TillCurrency, 5>& knownCurrencies() {
  static const std::array<TillCurrency, 5> known{{
      {QStringLiteral("GBP"), QStringLiteral("£"), QStringLiteral("p")},
      {QStringLiteral("EUR"), QStringLiteral("€"), std::nullopt},
      {QStringLiteral("USD"), QStringLiteral("$"), std::nullopt},
      {QStringLiteral("INR"), QStringLiteral("₹"), std::nullopt},
      {QStringLiteral("LKR"), QStringLiteral("Rs "), std::nullopt},
  }};
  return known;
}

const TillCurrency& pound() { return knownCurrencies()[0]; }

// One currency for the whole process, the pound until useCurrency changes it; the formatting
// functions read it on each call.
TillCurrency& current() {
  static TillCurrency value = pound();
  return value;
}

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' in
// parsePence gives wrong values.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString digitsOnly(const QString& text) {
  QString digits;
  digits.reserve(text.size());
  for (QChar c : text) {
    if (isAsciiDigit(c)) digits.append(c);
  }
  return digits;
}

// Whole units with a "," before every group of three digits from the right.
QString groupedThousands(quint64 units) {
  const QString plain = QString::number(units);
  QString grouped;
  grouped.reserve(plain.size() + plain.size() / 3);
  for (qsizetype i = 0; i < plain.size(); ++i) {
    // 1234567 gets a comma where six and three digits remain, giving 1,234,567; the test on i
    // keeps one from leading.
    if (i > 0 && (plain.size() - i) % 3 == 0) grouped.append(u',');
    grouped.append(plain[i]);
  }
  return grouped;
}

// |pence| without overflow, also for the most negative amount.
quint64 magnitude(qint64 pence) { return pence < 0 ? 0 - static_cast<quint64>(pence) : static_cast<quint64>(pence); }

}  // namespace

TillCurrency currency() { return current(); }

// Starts from the pound so that an unknown code does not leave the previous currency in place. The
// match is exact: "eur" gives the pound.
TillCurrency useCurrency(const QString& code) {
  current() = pound();
  for (const TillCurrency& known : knownCurrencies()) {
    if (known.code == code) current() = known;
  }
  return current();
}

QString currencySymbol() { return current().symbol.trimmed(); }

void resetCurrencyForTests() { current() = pound(); }

QString formatPence(qint64 pence) {
  const quint64 m = magnitude(pence);
  // The sign goes before the symbol and the pence are padded: -123456 is -£1,234.56 and 5 is
  // £0.05.
  return (pence < 0 ? QStringLiteral("-") : QString()) + current().symbol + groupedThousands(m / 100) + u'.' +
         QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
}

QString formatMinor(qint64 pence) {
  const TillCurrency& cur = current();
  // In pounds -45 gives -45p and 100 gives £1.00; a currency without a suffix shows decimals even
  // for small amounts.
  if (magnitude(pence) < 100 && cur.minorSuffix) return QString::number(pence) + *cur.minorSuffix;
  return formatPence(pence);
}

std::optional<qint64> parsePence(const QString& text) {
  const QString trimmed = text.trimmed();
  const qsizetype point = trimmed.indexOf(u'.');
  const QString whole = point < 0 ? trimmed : trimmed.left(point);
  const QString fraction = point < 0 ? QString() : trimmed.mid(point + 1);
  // "12." is accepted as 1200, but ".50" is refused for lack of a whole part. Signs, commas and a
  // second point fail the digit check below.
  if (whole.isEmpty() || fraction.size() > 2) return std::nullopt;
  for (QChar c : whole + fraction) {
    if (!isAsciiDigit(c)) return std::nullopt;
  }
  constexpr qint64 maxWhole = std::numeric_limits<qint64>::max() / 100;
  qint64 units = 0;
  for (QChar c : whole) {
    const int digit = c.unicode() - u'0';
    // Tested before multiplying, because signed overflow is undefined behaviour.
    if (units > (maxWhole - digit) / 10) return std::nullopt;
    units = units * 10 + digit;
  }
  // Padded on the right, so "1.5" means 50 pence and "1.05" means 5.
  const qint64 cents = fraction.isEmpty() ? 0 : fraction.leftJustified(2, u'0').toLongLong();
  // At the largest whole part only 7 more pence fit in a qint64.
  if (units == maxWhole && cents > std::numeric_limits<qint64>::max() % 100) return std::nullopt;
  return units * 100 + cents;
}

// Dropping leading zeros lets a field be fed its own output: "0.12" with a 3 typed after it
// becomes 0123, then 123, then "1.23".
QString moneyFromDigits(const QString& text) {
  QString digits = digitsOnly(text);
  qsizetype zeros = 0;
  while (zeros < digits.size() && digits[zeros] == u'0') ++zeros;
  // Keeps the first eight significant digits, so further typing is ignored and the most a field
  // can hold is 999999.99.
  digits = digits.mid(zeros, 8);
  if (digits.isEmpty()) return {};
  // Three digits leave at least one before the point: "5" becomes "005" and then "0.05".
  digits = digits.rightJustified(3, u'0');
  return digits.left(digits.size() - 2) + u'.' + digits.right(2);
}

// Edits the bare digits and formats them again: "del" turns "1.23" into "0.12". A key of several
// digits such as "00" works too; an unknown key returns the text untouched.
QString keyMoney(const QString& current, const QString& key) {
  QString digits = digitsOnly(current);
  if (key == QLatin1String("del")) {
    digits.chop(1);
  } else if (key == QLatin1String("clear")) {
    digits.clear();
  } else if (!key.isEmpty() && digitsOnly(key).size() == key.size()) {
    digits += key;
  } else {
    return current;
  }
  return moneyFromDigits(digits);
}

// Values are in minor units, largest first. An unknown code gets the pound's list, in line with
// useCurrency.
QList<qint64> denominationsFor(const QString& code) {
  if (code == QLatin1String("EUR")) {
    return {50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
  }
  if (code == QLatin1String("USD")) return {10000, 5000, 2000, 1000, 500, 200, 100, 50, 25, 10, 5, 1};
  if (code == QLatin1String("INR")) return {50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100, 50};
  if (code == QLatin1String("LKR")) return {500000, 100000, 50000, 20000, 10000, 5000, 2000, 1000, 500, 200, 100};
  return {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
}

QList<qint64> countedDenominations(const QString& code, const std::optional<QList<qint64>>& chosen) {
  const QList<qint64> all = denominationsFor(code);
  if (!chosen) return all;
  QList<qint64> counted;
  // Walking the full list keeps the order and drops repeats and unknown values: 20, 5000 and 3
  // chosen for GBP give 5000 and 20. If nothing remains, the full list is used.
  for (qint64 value : all) {
    if (chosen->contains(value)) counted.append(value);
  }
  return counted.isEmpty() ? all : counted;
}

// A value equal to the threshold is a note, so 500 is a note in GBP but a coin in INR.
bool isNote(const QString& code, qint64 pence) {
  qint64 threshold = 500;
  if (code == QLatin1String("USD")) threshold = 100;
  if (code == QLatin1String("INR")) threshold = 1000;
  if (code == QLatin1String("LKR")) threshold = 2000;
  return pence >= threshold;
}

QString denominationLabel(qint64 pence) {
  const TillCurrency& cur = current();
  // Whole units are shown without decimals or grouping: 500000 in LKR is "Rs 5000".
  if (pence >= 100 && pence % 100 == 0) return cur.symbol + QString::number(pence / 100);
  std::optional<QString> suffix = cur.minorSuffix;
  // These suffixes serve labels only: 20 in EUR is "20c" here but €0.20 from formatMinor.
  if (cur.code == QLatin1String("EUR")) suffix = QStringLiteral("c");
  if (cur.code == QLatin1String("USD")) suffix = QStringLiteral("¢");
  if (pence > 99 || !suffix) return formatPence(pence);
  return QString::number(pence) + *suffix;
}
