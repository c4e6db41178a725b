// Phone countries and the display form of stored numbers.
#include "keelson/format/phone.h"

#include <algorithm>
#include <array>
#include <utility>

// The table is built on the first call and then kept. Each entry holds the dialling code, the
// least and greatest count of national digits, and whether a leading 0 is dropped.
PhoneCountry PhoneCountry::of(const QString& isoCode) {
  static const std::array<std::pair<QLatin1StringView, PhoneCountry>, 7> countries{{
      {QLatin1StringView("GB"), {QStringLiteral("44"), 9, 10, true}},
      {QLatin1StringView("IM"), {QStringLiteral("44"), 9, 10, true}},
      {QLatin1StringView("JE"), {QStringLiteral("44"), 9, 10, true}},
      {QLatin1StringView("IE"), {QStringLiteral("353"), 7, 9, true}},
      {QLatin1StringView("US"), {QStringLiteral("1"), 10, 10, false}},
      {QLatin1StringView("IN"), {QStringLiteral("91"), 10, 10, true}},
      {QLatin1StringView("LK"), {QStringLiteral("94"), 9, 9, true}},
  }};
  const QString code = isoCode.toUpper();
  for (const auto& [iso, country] : countries) {
    if (code == iso) return country;
  }
  // The fallback is the first entry, so GB has to stay at the front of the table.
  return countries[0].second;
}

QString PhoneCountry::digitsOf(const QString& text) const {
  QString digits;
  for (QChar c : text) {
    if (c >= u'0' && c <= u'9') digits.append(c);
  }
  // Only one zero goes, and only after the other characters are removed: for GB "(07700) 900123"
  // becomes "7700900123".
  if (dropsTrunkZero && digits.startsWith(u'0')) digits.remove(0, 1);
  return digits;
}

// Digits are looked for in the raw text, so for GB a lone "0" counts as typed, is stripped to
// nothing and fails the minimum, while blank text passes.
bool PhoneCountry::isComplete(const QString& text) const {
  const bool anyDigit = std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
  if (!anyDigit) return true;
  const qsizetype count = digitsOf(text).size();
  return count >= minDigits && count <= maxDigits;
}

std::optional<QString> PhoneCountry::fullNumber(const QString& text) const {
  const QString digits = digitsOf(text);
  if (digits.isEmpty()) return std::nullopt;
  return u'+' + dialCode + digits;
}

std::optional<QString> formatPhone(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  if (!text->startsWith(u'+')) return text;
  // No code here begins with another, so at most one can match a number, whatever the order.
  static const std::array<QLatin1StringView, 5> codes{QLatin1StringView("353"), QLatin1StringView("44"),
                                                      QLatin1StringView("91"), QLatin1StringView("94"),
                                                      QLatin1StringView("1")};
  const QStringView number = QStringView(*text).mid(1);
  for (QLatin1StringView code : codes) {
    if (!number.startsWith(code)) continue;
    QString rest = number.mid(code.size()).toString();
    // Ten digits are grouped 3-3-4 under code 1 and 4-6 under the others, nine digits 2-3-4; at
    // any other length the rest stays in one piece.
    if (rest.size() == 10 && code == QLatin1StringView("1")) {
      rest = rest.left(3) + u' ' + rest.mid(3, 3) + u' ' + rest.mid(6);
    } else if (rest.size() == 10) {
      rest = rest.left(4) + u' ' + rest.mid(4);
    } else if (rest.size() == 9) {
      rest = rest.left(2) + u' ' + rest.mid(2, 3) + u' ' + rest.mid(5);
    }
    return u'+' + QString(code) + u' ' + rest;
  }
  return text;
}
