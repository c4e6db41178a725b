/*
 * Passes QML's plain values on to the look functions, turning names into enumeration values and
 * "none" values into empty optionals, so that a control gets a usable look even from an unknown
 * name or a missing colour.
 */
#include "keelson/widgets/pos_looks.h"

namespace {
// QML passes "no colour" as an invalid or fully transparent one.
std::optional<QColor> given(const QColor& colour) {
  return colour.isValid() && colour.alpha() > 0 ? std::optional(colour) : std::nullopt;
}
}  // namespace

PosButtonLook PosLooks::button(const QString& kind, bool hasAction, double height, double fontSize,
                               double padding) const {
  return posButtonLook(posButtonKindFromString(kind).value_or(PosButtonKind::primary), hasAction, height,
                       fontSize > 0 ? std::optional(fontSize) : std::nullopt, padding);
}

ControlColours PosLooks::statusChip(const QString& tone) const {
  // Case counts in the lookup, so "Amber" is drawn as neutral, like an unknown tone.
  return statusChipColours(posToneFromString(tone).value_or(PosTone::neutral));
}

ControlColours PosLooks::reasonChip(bool selected, bool canChoose, const QColor& selectedColour) const {
  // Without given(), a transparent colour would become both the fill and the border of a selected
  // chip.
  return reasonChipColours(selected, canChoose, given(selectedColour));
}

PosTextStyle PosLooks::amountLabel(bool total, const QColor& colour) const {
  return amountRowLabelStyle(total, given(colour));
}

PosTextStyle PosLooks::amountValue(bool total, const QColor& colour) const {
  return amountRowAmountStyle(total, given(colour));
}
