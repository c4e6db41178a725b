/*
 * Works out a drawer count from the money text keyed per denomination, and formats or checks
 * single amounts; every keyed text is read through parsePence, with unreadable text taken as 0.
 */
#include "features/shift/domain/counted_cash.h"

#include <algorithm>

#include "keelson/format/money.h"

CountedCash CountedCash::of(const QList<qint64>& denominations, const QMap<qint64, QString>& amounts) {
  CountedCash count;
  for (const qint64 denomination : denominations) {
    const QString text = amounts.value(denomination);
    if (text.isEmpty()) continue;
    const qint64 pence = parsePence(text).value_or(0);
    count.totalPence += pence;
    // The denomination is tested first, so no remainder is taken by zero. In 2000s, 4000 gives 2
    // pieces; 4500 leaves 500 over, so it still joins the total but gets no pieces.
    if (denomination <= 0 || pence % denomination != 0) {
      count.complete = false;
    } else if (pence > 0) {
      count.counts.insert(denomination, static_cast<int>(pence / denomination));
    }
  }
  return count;
}

QString startingAmountText(std::int64_t pence) {
  if (pence <= 0) return {};
  const std::int64_t whole = pence / 100;
  const std::int64_t minor = pence % 100;
  if (minor == 0) return QString::number(whole);
  // Pads the pence to two digits: 1205 gives "12.05", not "12.5".
  return QStringLiteral("%1.%2").arg(whole).arg(minor, 2, 10, QLatin1Char('0'));
}

bool fitsDenomination(const QString& amountText, qint64 denomination) {
  if (amountText.isEmpty()) return true;
  const qint64 pence = parsePence(amountText).value_or(0);
  return denomination > 0 && pence % denomination == 0;
}

double countProgressFill(int step, int steps) {
  if (steps <= 0) return 0;
  return std::clamp(static_cast<double>(step + 1) / steps, 0.0, 1.0);
}
