// Finding a receipt or refund number, or the token of a receipt link, in text
// that was typed or scanned, so a receipt scanned at the till opens the sale;
// and reading the till and the kind back out of a number found.
#pragma once

#include <QString>

#include <optional>

// The normalised receipt or refund number in the text, or none. Numbers of
// other slips (wastage, paid in, …) are not receipt numbers.
std::optional<QString> receiptNumberIn(const QString& text);
// The token of a receipt link (".../r/<token>"), or none.
std::optional<QString> receiptTokenIn(const QString& text);

// The till number in a normalised receipt, refund or slip number (as
// receiptNumberIn gives it), or none for any other text.
std::optional<int> tillNumberOf(const QString& number);
// Whether a normalised number is a refund's; false for any other text.
bool isRefundNumber(const QString& number);
