// How a can number or an invoice number takes the on-screen keypad's keys,
// and what of typed or scanned text a can number keeps.
#pragma once

#include <QString>

inline constexpr int kMostReferenceLength = 60;

// "del" drops the last character and "clear" empties the text; a digit is
// appended while the text is shorter than the most; any other key leaves it.
[[nodiscard]] QString keyReference(const QString& text, const QString& key);
// Text typed or scanned into a can number: its digits only, at most the most.
[[nodiscard]] QString canNumberFrom(const QString& text);
