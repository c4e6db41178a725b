/*
 * Turns text from the product box and number pad keys into prices or instructions. Nothing here
 * holds state: padStep only returns what should change, and the caller applies it.
 */
#include "features/sale_screen/domain/scan/keyed_input.h"

#include <QRegularExpression>

#include "keelson/format/money.h"

// Stricter than penceKeyed: "1234567" and "12." are refused here though both fit its patterns.
bool isKeyedPrice(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^\\d{1,6}$"));
  static const QRegularExpression decimals(QStringLiteral("^\\d+\\.\\d{1,2}$"));
  return digits.match(text).hasMatch() || decimals.match(text).hasMatch();
}

// The point changes the scale: "12" is 12 pence, but "12." loses its point and is read as 12
// pounds, 1200 pence. A digit must come before the point, so ".5" gives none.
std::optional<std::int64_t> penceKeyed(const QString& text) {
  static const QRegularExpression digits(QStringLiteral("^\\d+$"));
  static const QRegularExpression written(QStringLiteral("^\\d+\\.\\d{0,2}$"));
  QString money;
  if (digits.match(text).hasMatch()) {
    money = moneyFromDigits(text);
  } else if (written.match(text).hasMatch()) {
    money = text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
  } else {
    return std::nullopt;
  }
  const auto pence = parsePence(money);
  if (!pence) return std::nullopt;
  return static_cast<std::int64_t>(*pence);
}

std::optional<std::int64_t> keyedPrice(const QString& text) {
  const auto pence = penceKeyed(text.trimmed());
  if (!pence || *pence < 1) return std::nullopt;
  return pence;
}

// Back or enter on an empty box does nothing. For the multiplier, 1 to 99 is accepted; 0 asks for
// a count and 100 warns of the limit.
PadStep padStep(const QString& boxText, const QString& key) {
  if (key == QLatin1String("back")) {
    if (boxText.isEmpty()) return {};
    return {PadStep::Kind::setText, boxText.chopped(1)};
  }
  if (key == QLatin1String("clear")) return {PadStep::Kind::clear};
  if (key == QLatin1String("enter")) {
    if (boxText.trimmed().isEmpty()) return {};
    return {PadStep::Kind::submit, boxText};
  }
  if (key == QLatin1String("times")) {
    static const QRegularExpression whole(QStringLiteral("^\\d+$"));
    const QString typed = boxText.trimmed();
    const QString howMany = QStringLiteral("Type how many, then press ×.");
    if (!whole.match(typed).hasMatch()) return {PadStep::Kind::warn, howMany};
    bool ok = false;
    const qlonglong count = typed.toLongLong(&ok);
    // Too many digits to hold is still a number, just far too many.
    if (ok && count < 1) return {PadStep::Kind::warn, howMany};
    if (!ok || count > 99) return {PadStep::Kind::warn, QStringLiteral("Type 99 or fewer.")};
    return {PadStep::Kind::setMultiplier, {}, static_cast<int>(count)};
  }
  // Any other key is appended unchecked, so "2" then "00" gives "200".
  return {PadStep::Kind::setText, boxText + key};
}
