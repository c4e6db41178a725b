/*
 * Decides what the phone box keeps after each edit. An edit ends in one of three ways: taken as
 * typed with its caret, cleaned with the caret put at the end, or refused by giving back the
 * earlier text and caret. The till's own dialling code is looked for first, then a foreign number
 * with "+", and what remains is held to the national digit limit. PhoneFieldLogic keeps the
 * country and passes QML's edits through these rules.
 */
#include "keelson/widgets/phone_digits.h"

#include <QRegularExpression>

namespace {

// A number of another country written whole: "+", digits and spaces, at most
// the 15 digits of an international number.
BoxText internationalEdit(const BoxText& before, const BoxText& after) {
  QString cleaned(QLatin1Char('+'));
  int digits = 0;
  bool removed = false;
  // Takes off the leading "+", which `cleaned` already holds; the caller has checked that it is
  // there.
  const QString rest = after.text.trimmed().mid(1);
  for (const QChar c : rest) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digit) ++digits;
    if (digit || c == QLatin1Char(' '))
      cleaned.append(c);
    else
      removed = true;
  }
  if (digits > 15) return before;
  // The comparison also catches outer spaces that trimming took away, which `removed` does not
  // record.
  if (!removed && cleaned == after.text) return after;
  return {cleaned, static_cast<int>(cleaned.size())};
}

}  // namespace

BoxText phoneDigitsEdit(const PhoneCountry& country, const BoxText& before, const BoxText& after, bool international) {
  QString text = after.text;
  bool removed = false;

  // Matches the code after "+" or "00", with any spaces around it. For code 44, "+44 20" and "0044
  // 20" both become "20".
  const QRegularExpression ownCode(QStringLiteral("^\\s*(\\+|00)") + QRegularExpression::escape(country.dialCode) +
                                   QStringLiteral("\\s*"));
  const QRegularExpressionMatch match = ownCode.match(text);
  // Without a dial code the pattern would match a bare "+" or "00", so it is not used then.
  // Testing this before the foreign case makes the till's own numbers national even when
  // `international` is on.
  if (!country.dialCode.isEmpty() && match.hasMatch()) {
    text.remove(0, match.capturedLength());
    removed = true;
  } else if (international && text.trimmed().startsWith(QLatin1Char('+'))) {
    return internationalEdit(before, after);
  }

  QString cleaned;
  QString digits;
  for (const QChar c : std::as_const(text)) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digit) digits.append(c);
    if (digit || c == QLatin1Char(' '))
      cleaned.append(c);
    else
      removed = true;
  }

  // A national number written with its trunk "0" holds one digit more.
  const int allowance = country.maxDigits + (country.dropsTrunkZero && digits.startsWith(QLatin1Char('0')) ? 1 : 0);
  // Only digits count towards the limit, not spaces. With maxDigits 10 and a trunk zero that is
  // dropped, "0" and 10 more digits pass, but 11 digits starting with another figure are refused.
  if (digits.size() > allowance) return before;
  // Returning `after` itself keeps the caret where the user is typing, for instance in the middle
  // of the number.
  if (!removed) return after;
  return {cleaned, static_cast<int>(cleaned.size())};
}

void PhoneFieldLogic::setCountry(const QString& isoCode) {
  if (isoCode == _isoCode) return;
  _isoCode = isoCode;
  // The country is replaced before the signal, so whoever reads `prefix` in response gets the new
  // code.
  _country = PhoneCountry::of(isoCode);
  emit countryChanged();
}

QVariantMap PhoneFieldLogic::edit(const QString& beforeText, int beforeCaret, const QString& afterText,
                                  int afterCaret) const {
  const BoxText kept = phoneDigitsEdit(_country, {beforeText, beforeCaret}, {afterText, afterCaret}, _international);
  return {{QStringLiteral("text"), kept.text}, {QStringLiteral("caret"), kept.caret}};
}
