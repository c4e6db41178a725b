/*
 * Decides what a typed text is by its shape: a customer number, a Staff ID, phone-like text or
 * plain words. The search check and the new customer form build on the same shape tests, trying
 * them in an order that matters because "42" is both a number and phone-like. Phone normalising
 * stands apart: it strips the text, brings it to "+" form by one of three routes, and puts every
 * result through one final check.
 */
#include "features/customers/domain/customer_search.h"

#include <QRegularExpression>

namespace {
// QChar::isDigit would also accept digits of other scripts, which the patterns below refuse.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString digitsOnly(const QString& text) {
  QString digits;
  for (const QChar c : text)
    if (isAsciiDigit(c)) digits += c;
  return digits;
}

// A trunk "0" written after a calling code ("+44 (0)20…") is dropped, once.
QString withoutTrunkZero(const QString& number) {
  // "+440123456789" becomes "+44123456789". Other codes are left alone, since Italian numbers, for
  // one, keep their leading zero.
  for (const char* code : {"44", "91", "94", "353"}) {
    const QString prefix = u'+' + QLatin1String(code) + u'0';
    if (number.startsWith(prefix)) return number.left(prefix.size() - 1) + number.mid(prefix.size());
  }
  return number;
}

struct NationalRule {
  const char* country;
  const char* pattern;
  const char* callingCode;
};

// Group 1 is the number without its trunk zero. GB and LK need that zero to be typed; IN may go
// without it.
constexpr NationalRule kNationalRules[] = {
    {"GB", R"(\A0([0-9]{9,10})\z)", "44"},
    {"IN", R"(\A0?([0-9]{10})\z)", "91"},
    {"LK", R"(\A0([0-9]{9})\z)", "94"},
};
}  // namespace

std::optional<std::int64_t> parseCustomerNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(\A#?([1-9][0-9]{0,8})\z)"));
  const auto match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  // At most nine digits get here, so the conversion cannot overflow.
  return match.captured(1).toLongLong();
}

bool isPhoneLike(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(\A[0-9\s+()-]+\z)"));
  return pattern.match(text).hasMatch();
}

QString significantDigits(const QString& text) {
  const QString digits = digitsOnly(text);
  qsizetype zeros = 0;
  while (zeros < digits.size() && digits[zeros] == u'0') ++zeros;
  return digits.mid(zeros);
}

bool customerSearchReady(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  if (parseCustomerNumber(trimmed)) return true;
  // Leading zeros do not count: "0712" is no customer number and has only three significant
  // digits, so it is not ready, while "7" already passed as a number.
  if (isPhoneLike(trimmed)) return significantDigits(trimmed).size() >= 5;
  return trimmed.size() >= 3;
}

std::optional<std::int64_t> parseStaffNumber(const QString& text) {
  const auto number = parseCustomerNumber(text);
  if (!number || *number < 1000 || *number > 999999) return std::nullopt;
  return number;
}

std::optional<QString> normalisePhone(const QString& text, const QString& countryCode) {
  QString kept;
  for (const QChar c : text.trimmed())
    if (isAsciiDigit(c) || c == u'+') kept += c;
  if (kept.isEmpty()) return std::nullopt;

  QString number;
  if (kept.startsWith(u'+')) {
    number = withoutTrunkZero(u'+' + digitsOnly(kept.mid(1)));
  } else if (kept.startsWith(u"00")) {
    // Has to be tried before the national rules: "00441234567" would also fit the GB pattern and
    // come out with a second 44.
    number = withoutTrunkZero(u'+' + kept.mid(2));
  } else {
    const QString country = countryCode.trimmed().toUpper();
    for (const auto& rule : kNationalRules) {
      if (country != QLatin1String(rule.country)) continue;
      const auto match = QRegularExpression(QString::fromLatin1(rule.pattern)).match(kept);
      // In GB "01234 567890" gives "+441234567890".
      if (match.hasMatch()) number = u'+' + QLatin1String(rule.callingCode) + match.captured(1);
    }
    if (number.isEmpty()) return std::nullopt;
  }

  static const QRegularExpression e164(QStringLiteral(R"(\A\+[1-9][0-9]{6,14}\z)"));
  if (!e164.match(number).hasMatch()) return std::nullopt;
  return number;
}

NewCustomerPrefill newCustomerPrefill(const QString& typed, const QString& dialCode) {
  const QString text = typed.trimmed();
  NewCustomerPrefill prefill;
  if (text.isEmpty()) return prefill;
  if (isPhoneLike(text)) {
    QString number = text;
    if (!dialCode.isEmpty()) {
      // Only a prefix marked by "+" or "00" is cut; a bare "44" may be the start of the number
      // itself.
      const QRegularExpression prefix(QStringLiteral(R"(\A\s*(\+|00)%1)").arg(QRegularExpression::escape(dialCode)));
      number.remove(prefix);
    }
    QString kept;
    for (const QChar c : number)
      if (isAsciiDigit(c) || c == u' ') kept += c;
    prefill.phone = kept.trimmed();
    return prefill;
  }
  // A plain "42" was handled as phone-like above, so the number check here only catches the "#42"
  // form.
  if (!text.contains(u'@') && !parseCustomerNumber(text)) prefill.nickname = text;
  return prefill;
}
