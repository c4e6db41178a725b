// Finding a receipt or refund number, or the token of a receipt link, in text
// that was typed or scanned, so a receipt scanned at the till opens the sale.
#pragma once

#include <QString>

#include <optional>

// The normalised receipt or refund number in the text, or none. Numbers of
// other slips (wastage, paid in, …) are not receipt numbers.
std::optional<QString> receiptNumberIn(const QString& text);
// The token of a receipt link (".../r/<token>"), or none.
std::optional<QString> receiptTokenIn(const QString& text);
