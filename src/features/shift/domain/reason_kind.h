// What staff give a reason for. The shop keeps one list of reasons per kind,
// and each reason is stored with its kind's name.
#pragma once

#include <QString>

#include <optional>

enum class ReasonKind { noSale, noFloat, waste, hold, voidSale, refund, paidIn, paidOut };

// "no_sale", "no_float", "waste", "hold", "void", "refund", "paid_in", "paid_out".
[[nodiscard]] QString toText(ReasonKind kind);
// The kind of a stored name, or none for any other text.
[[nodiscard]] std::optional<ReasonKind> reasonKindFromText(const QString& name);
