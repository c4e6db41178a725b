// Phone numbers of customers, loyalty members and people asking for support:
// typed as national numbers, stored in international form ("+447700900123"),
// and laid out in groups for display.
#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// A country the till serves, as far as its phone numbers go. Countries that
// share a dialling code (GB, IM, JE) are equal.
struct PhoneCountry {
  QString dialCode;  // without "+", e.g. "44"
  int minDigits = 0;
  int maxDigits = 0;
  bool dropsTrunkZero = false;

  // The country of an ISO 3166 code in any case; null, empty or unknown gives GB.
  [[nodiscard]] static PhoneCountry of(const QString& isoCode);

  // The national digits of typed text: non-digits removed, then one leading
  // trunk "0" where the country drops it.
  [[nodiscard]] QString digitsOf(const QString& text) const;
  // True for an empty field or a number with an acceptable count of digits.
  [[nodiscard]] bool isComplete(const QString& text) const;
  // "+", the dialling code and the national digits; none without digits.
  [[nodiscard]] std::optional<QString> fullNumber(const QString& text) const;

  bool operator==(const PhoneCountry& other) const { return dialCode == other.dialCode; }
};

inline size_t qHash(const PhoneCountry& country, size_t seed = 0) { return qHash(country.dialCode, seed); }

// A stored international number in display groups ("+44 7700 900123"); a
// number without "+" or with an unknown code is returned as it is, and none
// or an empty text gives none.
[[nodiscard]] std::optional<QString> formatPhone(const std::optional<QString>& text);
