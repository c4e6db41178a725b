/*
 * Turns reason kinds into their stored names and back; the way back compares against the forward
 * names, so each name is spelled in one place.
 */
#include "features/shift/domain/reason_kind.h"

#include <array>

namespace {

// Must hold every kind: one left out would still be written by toText but never recognised by
// reasonKindFromText.
constexpr std::array kKinds{ReasonKind::noSale,   ReasonKind::noFloat, ReasonKind::waste,  ReasonKind::hold,
                            ReasonKind::voidSale, ReasonKind::refund,  ReasonKind::paidIn, ReasonKind::paidOut};

}  // namespace

QString toText(ReasonKind kind) {
  switch (kind) {
    case ReasonKind::noSale:
      return QStringLiteral("no_sale");
    case ReasonKind::noFloat:
      return QStringLiteral("no_float");
    case ReasonKind::waste:
      return QStringLiteral("waste");
    case ReasonKind::hold:
      return QStringLiteral("hold");
    case ReasonKind::voidSale:
      return QStringLiteral("void");
    case ReasonKind::refund:
      return QStringLiteral("refund");
    case ReasonKind::paidIn:
      return QStringLiteral("paid_in");
    case ReasonKind::paidOut:
      return QStringLiteral("paid_out");
  }
  // Reached only by a value that is none of the enumerators.
  return {};
}

std::optional<ReasonKind> reasonKindFromText(const QString& name) {
  for (const ReasonKind kind : kKinds) {
    if (toText(kind) == name) return kind;
  }
  return std::nullopt;
}
