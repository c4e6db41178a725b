// Rules for what staff type in the customer search bar (customer numbers,
// Staff IDs, phone-like text) and for turning typed phone numbers into the
// international form customers are stored under.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// "#42" or "42": 1 to 9 digits, not starting with 0.
std::optional<std::int64_t> parseCustomerNumber(const QString& text);
// Whether a typed text is enough to search with.
bool customerSearchReady(const QString& text);
// A customer-number-shaped text from 1000 to 999999: a Staff ID.
std::optional<std::int64_t> parseStaffNumber(const QString& text);
// Only digits, blanks, "+", "(", ")" and "-", with at least one character.
bool isPhoneLike(const QString& text);
// The digits of the text with leading zeros removed.
QString significantDigits(const QString& text);
// The number in E.164 form ("+" and 7 to 15 digits), or none. A national
// number is read with the rules of the shop's country (GB, IN or LK).
std::optional<QString> normalisePhone(const QString& text, const QString& countryCode);

// What the new customer form starts with, from the text typed in the customer
// search bar: phone-like text fills the phone box (without the shop's own
// dialling prefix), other words the nickname; an e-mail or a customer number
// written with "#" fills nothing.
struct NewCustomerPrefill {
  QString nickname{};
  QString phone{};

  bool operator==(const NewCustomerPrefill&) const = default;
};
// `dialCode` is the shop country's calling code without "+", e.g. "44".
NewCustomerPrefill newCustomerPrefill(const QString& typed, const QString& dialCode);
