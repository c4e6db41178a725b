/*
 * Works out the check dialogs' colours, text style and footer key faces from an optional till
 * style. The free functions hold the rules and take a typed optional; the PcLook methods at the
 * end unpack what QML hands over and pass it to them, so C++ and QML get the same look. Nothing is
 * kept between calls: each answer is built afresh from its arguments.
 */
#include "features/product_check/presentation/look/pc_look.h"

namespace {

// The top byte is read as alpha, so each constant needs its leading FF; without it the colour
// would come out fully transparent.
QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// Only an exact type match counts. Undefined or another type gives no style, hence the plain look,
// whereas a bare value() would yield a default-built style that passes for an orvik look.
std::optional<OrvikStyle> styleOf(const QVariant& value) {
  if (value.metaType() == QMetaType::fromType<OrvikStyle>()) return value.value<OrvikStyle>();
  return std::nullopt;
}

}  // namespace

// Values fill PcPalette by position (text, title, muted, border, classic), so reordering its
// colour fields would swap colours without a compile error.
PcPalette pcPalette(const std::optional<OrvikStyle>& style) {
  if (style) return {rgb(0xFF0F1B2E), rgb(0xFF1B2A4E), rgb(0xFF4A5B70), rgb(0xFFD5E0EA), true};
  return {rgb(0xFF0A0A0A), rgb(0xFF0A0A0A), rgb(0xFF6F6F69), rgb(0xFFE4E4E1), false};
}

PosTextStyle pcText(const PcPalette& palette, double size, int weight, std::optional<QColor> colour,
                    std::optional<double> lineHeightPixels) {
  PosTextStyle style = PosText::mono(colour.value_or(palette.text), size, weight);
  // A 24-pixel line at size 16 becomes a height of 1.5. The size test keeps the division away from
  // zero.
  if (lineHeightPixels && *lineHeightPixels > 0 && size > 0) style.height = *lineHeightPixels / size;
  return style;
}

QString nameOf(PcTone tone) {
  switch (tone) {
    case PcTone::close:
      return QStringLiteral("close");
    case PcTone::check:
      return QStringLiteral("check");
    case PcTone::confirm:
      return QStringLiteral("confirm");
    case PcTone::number:
      return QStringLiteral("number");
    case PcTone::clear:
      return QStringLiteral("clear");
  }
  return {};
}

std::optional<PcTone> pcToneNamed(const QString& name) {
  // A new tone must be added to this list by hand, or its name will not be found. The match is
  // case-sensitive.
  for (const PcTone tone : {PcTone::close, PcTone::check, PcTone::confirm, PcTone::number, PcTone::clear}) {
    if (nameOf(tone) == name) return tone;
  }
  return std::nullopt;
}

PcKeyFace pcKeyFace(PcTone tone, const std::optional<OrvikStyle>& style) {
  PcKeyFace face;
  const QColor white = Qt::white;
  // Tested before the general style case below, which a modern style would also pass. Here fill
  // and ink stay unset, so the drawing side has to go by orvikKind.
  if (style && style->modern) {
    // The modern look draws its own keys; the tone only picks the kind.
    switch (tone) {
      case PcTone::close:
        face.orvikKind = QStringLiteral("red");
        break;
      case PcTone::check:
        face.orvikKind = QStringLiteral("card");
        break;
      case PcTone::confirm:
        face.orvikKind = QStringLiteral("cash");
        break;
      case PcTone::number:
        face.orvikKind = QStringLiteral("dept");
        break;
      case PcTone::clear:
        face.orvikKind = QStringLiteral("top");
        break;
    }
    face.radius = style->keyRadius();
    return face;
  }
  if (style) {
    // Plain and classic orvik looks: a raised face over a darker shade.
    face.raise = 4;
    switch (tone) {
      case PcTone::close:
        face.fill = rgb(0xFFD8291F);
        face.shade = rgb(0xFF9A150F);
        face.ink = white;
        break;
      case PcTone::check:
        face.fill = rgb(0xFF1F62DC);
        face.shade = rgb(0xFF0F3C95);
        face.ink = white;
        break;
      case PcTone::confirm:
        face.fill = rgb(0xFF1F9C45);
        face.shade = rgb(0xFF11652B);
        face.ink = white;
        break;
      case PcTone::number:
        face.fill = white;
        face.shade = rgb(0xFFB9C7D4);
        face.edge = rgb(0xFFCBD9E6);
        face.ink = rgb(0xFF0F1B2E);
        break;
      case PcTone::clear:
        face.fill = rgb(0xFFE9EEF3);
        face.shade = rgb(0xFFAFBDCB);
        face.edge = rgb(0xFFCBD9E6);
        face.ink = rgb(0xFF8A0F0A);
        break;
    }
    return face;
  }
  // Without a style the keys are flat: raise stays 0 and shade transparent. Only the two light
  // tones, number and clear, get an outline.
  switch (tone) {
    case PcTone::close:
      face.fill = rgb(0xFFB42318);
      face.ink = white;
      break;
    case PcTone::check:
      face.fill = rgb(0xFF161616);
      face.ink = white;
      break;
    case PcTone::confirm:
      face.fill = rgb(0xFF15803D);
      face.ink = white;
      break;
    case PcTone::number:
      face.fill = white;
      face.edge = rgb(0xFFD4D4CF);
      face.ink = rgb(0xFF0A0A0A);
      break;
    case PcTone::clear:
      face.fill = rgb(0xFFF1F1EE);
      face.edge = rgb(0xFFD4D4CF);
      face.ink = rgb(0xFFB42318);
      break;
  }
  return face;
}

PcPalette PcLook::of(const QVariant& style) const { return pcPalette(styleOf(style)); }

PosTextStyle PcLook::text(const QVariant& style, double size, int weight, const QVariant& colour,
                          double lineHeightPixels) const {
  // Stays empty for an undefined, null or invalid colour, and pcText then falls back to the
  // palette's main text colour.
  std::optional<QColor> ink;
  if (colour.isValid() && !colour.isNull()) {
    const QColor given = colour.value<QColor>();
    if (given.isValid()) ink = given;
  }
  return pcText(pcPalette(styleOf(style)), size, weight, ink,
                lineHeightPixels > 0 ? std::optional<double>(lineHeightPixels) : std::nullopt);
}

PcKeyFace PcLook::keyFace(const QString& tone, const QVariant& style) const {
  return pcKeyFace(pcToneNamed(tone).value_or(PcTone::check), styleOf(style));
}
