// Money as the till handles it: amounts are signed whole numbers of minor
// units (pence for pounds) of the till's one currency. This file holds that
// currency, the only conversions of amounts to and from text, the keypad's
// way of building an amount, and the notes and coins a cash count offers.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// One of the currencies the till knows. The symbol goes in front of amounts
// (and may end with a space); the minor suffix, where a currency has one,
// follows small amounts in their short form ("50p").
struct TillCurrency {
  QString code;
  QString symbol;
  std::optional<QString> minorSuffix;

  bool operator==(const TillCurrency&) const = default;
};

// --- The till's currency (process-wide, UI thread only) ---

// The currency every formatting function reads at the moment of the call.
[[nodiscard]] TillCurrency currency();
// Makes the known currency with exactly this code (case matters) the till's
// currency and returns it; an unknown, empty or null code gives GBP.
TillCurrency useCurrency(const QString& code);
// The current symbol without surrounding spaces, for a symbol standing alone
// beside a field ("Rs" for rupees of Sri Lanka).
[[nodiscard]] QString currencySymbol();
// Puts the currency back to GBP so one test case does not leak into the next.
void resetCurrencyForTests();

// --- Display ---

// The one display form of an amount: "-£1,234.05".
[[nodiscard]] QString formatPence(qint64 pence);
// The short form: "50p" under one whole unit when the currency has a minor
// suffix, else the display form.
[[nodiscard]] QString formatMinor(qint64 pence);

// --- Typed and keyed amounts ---

// Minor units of an amount typed as digits with an optional point and at most
// two decimals ("12.5" is 1250); none when the text is not such an amount or
// is too large to hold.
[[nodiscard]] std::optional<qint64> parsePence(const QString& text);
// Keyed digits read with two implied decimals: "00012" is "0.12", "" stays
// "". At most eight digits are kept, so the largest keyed amount is 999999.99.
[[nodiscard]] QString moneyFromDigits(const QString& text);
// Applies one keypad key to keyed money text: "del" drops the last digit,
// "clear" empties it, a run of digits ("00") is appended; any other key
// returns the text unchanged.
[[nodiscard]] QString keyMoney(const QString& current, const QString& key);

// --- Notes and coins ---

// The currency's notes and coins in minor units, largest first; an unknown
// code gives the pound's.
[[nodiscard]] QList<qint64> denominationsFor(const QString& code);
// The denominations the shop chose to count, in the order of
// denominationsFor; with no choice, or none of the currency's values chosen,
// all of them.
[[nodiscard]] QList<qint64> countedDenominations(const QString& code, const std::optional<QList<qint64>>& chosen);
// True when an amount of this currency is a note rather than a coin.
[[nodiscard]] bool isNote(const QString& code, qint64 pence);
// The label of one note or coin in the till's currency: "£50", "50p", "25¢".
[[nodiscard]] QString denominationLabel(qint64 pence);
