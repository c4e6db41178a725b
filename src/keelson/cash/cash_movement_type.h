// The kinds of cash that moves in or out of the drawer outside a sale, each
// with its stored code, the label staff see and the way it moves the drawer.
#pragma once

#include <QChar>
#include <QString>

#include <optional>

// Stored by code.
enum class CashMovementType { paidIn, paidOut, safeDrop, floatTopUp, noSale };

// "paid_in", "paid_out", "safe_drop", "float_top_up", "no_sale".
QString toText(CashMovementType type);
std::optional<CashMovementType> cashMovementTypeFromText(const QString& code);
// "Paid in", "Paid out", "Safe drop", "Float top-up", "No sale".
QString labelOf(CashMovementType type);
// +1 into the drawer, -1 out of it, 0 for a no-sale opening.
int signOf(CashMovementType type);
// The letter of the numbered slip the movement takes; a no-sale opening takes none.
std::optional<QChar> slipKindOf(CashMovementType type);
