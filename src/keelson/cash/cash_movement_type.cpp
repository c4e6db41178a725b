/*
 * Keeps the code, label and drawer sign of each kind in one table, which the text, label and sign
 * lookups search. Slip letters come from a separate switch, so a new kind needs both a row and a
 * case.
 */
#include "keelson/cash/cash_movement_type.h"

#include "keelson/receipt/slip_numbering.h"

#include <array>

namespace {
struct TypeFacts {
  CashMovementType type;
  const char* code;
  const char* label;
  int sign;
};

constexpr std::array<TypeFacts, 5> kTypes{{
    {CashMovementType::paidIn, "paid_in", "Paid in", +1},
    {CashMovementType::paidOut, "paid_out", "Paid out", -1},
    {CashMovementType::safeDrop, "safe_drop", "Safe drop", -1},
    {CashMovementType::floatTopUp, "float_top_up", "Float top-up", +1},
    {CashMovementType::noSale, "no_sale", "No sale", 0},
}};

const TypeFacts& factsOf(CashMovementType type) {
  for (const auto& facts : kTypes)
    if (facts.type == type) return facts;
  // A kind without a row takes the first one's facts, so it would read as paid in with sign +1.
  return kTypes.front();
}
}  // namespace

QString toText(CashMovementType type) { return QString::fromLatin1(factsOf(type).code); }

std::optional<CashMovementType> cashMovementTypeFromText(const QString& code) {
  // Matched exactly, case included: "Paid_in" gives none.
  for (const auto& facts : kTypes)
    if (code == QLatin1String(facts.code)) return facts.type;
  return std::nullopt;
}

QString labelOf(CashMovementType type) { return QString::fromLatin1(factsOf(type).label); }

int signOf(CashMovementType type) { return factsOf(type).sign; }

std::optional<QChar> slipKindOf(CashMovementType type) {
  switch (type) {
    case CashMovementType::paidIn:
      return SlipKind::paidIn;
    case CashMovementType::paidOut:
      return SlipKind::paidOut;
    case CashMovementType::safeDrop:
      return SlipKind::safeDrop;
    case CashMovementType::floatTopUp:
      return SlipKind::floatTopUp;
    case CashMovementType::noSale:
      return std::nullopt;
  }
  // Reached only by a value outside the enum, as each listed kind returns above.
  return std::nullopt;
}
