/*
 * Works out how a key is painted in the classic, modern and plain looks, and which kind and
 * colours a product key gets. `orvikProductLook` settles the tints and the department colour into
 * either explicit colours or a bare kind, the same pair `orvikKeyFace` takes. `orvikKeyFace` then
 * picks fills, edge and ink from one of the colour tables, or derives them from the explicit
 * colours, and adds the edge width and shadows of the look. The name functions turn kinds into
 * text and back, both ways from one set of spellings.
 */
#include "keelson/theme/orvik_key_face.h"

#include <array>

namespace {
// The kinds `orvikKeyKindNamed` searches. A kind left out here would still have a name but could
// not be found by it, so a new enum member has to be added in both places.
constexpr std::array kKinds{OrvikKeyKind::top,    OrvikKeyKind::blue, OrvikKeyKind::red,    OrvikKeyKind::green,
                            OrvikKeyKind::olive,  OrvikKeyKind::dept, OrvikKeyKind::stripe, OrvikKeyKind::yellow,
                            OrvikKeyKind::orange, OrvikKeyKind::note, OrvikKeyKind::cash,   OrvikKeyKind::card,
                            OrvikKeyKind::voucher};

// Takes 0xAARRGGBB and keeps the alpha, which the plain `QColor(QRgb)` constructor drops. The
// shadow colours and the faded olive ink below depend on it.
QColor rgb(QRgb value) { return QColor::fromRgba(value); }

// `colour` moved `amount` of the way towards `target`, channel by channel.
QColor mixed(const QColor& colour, const QColor& target, double amount) {
  // Moving a channel of 200 towards 255 by 0.45 gives 200 + 24.75, rounded to 225. Only red, green
  // and blue move; the alpha stays that of `colour`.
  const auto lerp = [amount](int from, int to) { return qRound(from + (to - from) * amount); };
  return QColor(lerp(colour.red(), target.red()), lerp(colour.green(), target.green()),
                lerp(colour.blue(), target.blue()), colour.alpha());
}

// The classic and plain looks have no faces of their own for the pay and note kinds.
OrvikKeyKind counterKind(OrvikKeyKind kind) {
  // `classicKind` and `counterColours` switch on this result, so note, cash, card and voucher need
  // no rows in their tables.
  switch (kind) {
    case OrvikKeyKind::note:
      return OrvikKeyKind::blue;
    case OrvikKeyKind::cash:
      return OrvikKeyKind::red;
    case OrvikKeyKind::card:
    case OrvikKeyKind::voucher:
      return OrvikKeyKind::green;
    default:
      return kind;
  }
}

// `fills` and `stops` pair up by index, so both lists must have the same length. `ink` stays an
// invalid colour where a table leaves it out.
struct Face {
  QColor border;
  QList<QColor> fills;
  QList<double> stops;
  QColor ink;
};

// Four stops for four fills. The second and third lie only 0.04 apart, so the colour changes
// abruptly near the middle, which gives the glossy edge.
const QList<double> kGloss{0, 0.48, 0.52, 1};

// Gives edge and fills only; the ink in these rows is empty, and `orvikKeyFace` fills it in from
// `counterColours`.
Face classicKind(OrvikKeyKind kind) {
  switch (counterKind(kind)) {
    case OrvikKeyKind::top:
      return {rgb(0xFF9A9EA4), {rgb(0xFFFBFBFB), rgb(0xFFECECEC), rgb(0xFFD6D6D6)}, {0, 0.55, 1}, {}};
    case OrvikKeyKind::blue:
      return {rgb(0xFF0A3488), {rgb(0xFF5D9CF5), rgb(0xFF2A6EE6), rgb(0xFF0B49C6), rgb(0xFF0A3FAE)}, kGloss, {}};
    case OrvikKeyKind::red:
      return {rgb(0xFF8A0F0A), {rgb(0xFFF2645A), rgb(0xFFE0322A), rgb(0xFFC41A12), rgb(0xFFA8140E)}, kGloss, {}};
    case OrvikKeyKind::green:
      return {rgb(0xFF16701A), {rgb(0xFF6FD060), rgb(0xFF3FB33A), rgb(0xFF239A20), rgb(0xFF1C851A)}, kGloss, {}};
    case OrvikKeyKind::olive:
      return {rgb(0xFF8A7A10), {rgb(0xFFE2D454), rgb(0xFFCFBF30), rgb(0xFFBBA81C), rgb(0xFFA99616)}, kGloss, {}};
    case OrvikKeyKind::dept:
      return {rgb(0xFFAAB6BF), {rgb(0xFFF3F6F8), rgb(0xFFE3E9ED)}, {0, 1}, {}};
    case OrvikKeyKind::stripe:
      return {rgb(0xFF3F9A2C), {rgb(0xFF63C64A), rgb(0xFF53B83C)}, {0, 1}, {}};
    case OrvikKeyKind::yellow:
      return {rgb(0xFFB5B31A), {rgb(0xFFF2F04A), rgb(0xFFE1DF2A)}, {0, 1}, {}};
    case OrvikKeyKind::orange:
      return {rgb(0xFF9A4503), {rgb(0xFFFFA54D), rgb(0xFFF08414), rgb(0xFFD96A06), rgb(0xFFC25C04)}, kGloss, {}};
    default:
      return {};
  }
}

// Plain faces; their inks are also the classic look's.
Face counterColours(OrvikKeyKind kind) {
  const QColor white = Qt::white;
  switch (counterKind(kind)) {
    case OrvikKeyKind::top:
      return {rgb(0xFFCBD9E6), {white, white}, {0, 1}, rgb(0xFF1B2A4E)};
    case OrvikKeyKind::blue:
      return {rgb(0xFF1548AD), {rgb(0xFF3D86F7), rgb(0xFF1F62DC)}, {0, 1}, white};
    case OrvikKeyKind::red:
      return {rgb(0xFFA51B14), {rgb(0xFFF2564B), rgb(0xFFD8291F)}, {0, 1}, white};
    case OrvikKeyKind::green:
      return {rgb(0xFF177A35), {rgb(0xFF3CC463), rgb(0xFF1F9C45)}, {0, 1}, white};
    case OrvikKeyKind::olive:
      return {rgb(0xFFA9961A), {rgb(0xFFECD94F), rgb(0xFFD6C026)}, {0, 1}, rgb(0xFF3A3300)};
    case OrvikKeyKind::dept:
      return {rgb(0xFFCFDBE6), {rgb(0xFFFBFDFF), rgb(0xFFF1F5F9)}, {0, 1}, rgb(0xFF16202E)};
    case OrvikKeyKind::stripe:
      return {rgb(0xFF3D9A2E), {rgb(0xFF5CC449), rgb(0xFF51B93F)}, {0, 1}, rgb(0xFF163A0C)};
    case OrvikKeyKind::yellow:
      return {rgb(0xFFB5A91A), {rgb(0xFFF5EA4C), rgb(0xFFE6D92C)}, {0, 1}, rgb(0xFF3E3800)};
    case OrvikKeyKind::orange:
      return {rgb(0xFFB45309), {rgb(0xFFFB9A3C), rgb(0xFFE8760C)}, {0, 1}, white};
    default:
      return {};
  }
}

// One fill at stop 0 paints the whole body in a single colour.
Face flat(const KeyColours& colours) { return {colours.border, {colours.fill}, {0}, colours.ink}; }

// Switches on the kind itself, not on `counterKind`: a note key is tinted green here and a voucher
// key is white, while the other looks show them as blue and green. With no default case, a
// compiler that checks enum switches can point out a kind that is not handled.
Face modernKind(OrvikKeyKind kind) {
  switch (kind) {
    case OrvikKeyKind::top:
    case OrvikKeyKind::blue:
    case OrvikKeyKind::voucher:
      return {rgb(0xFFD9D6CE), {Qt::white}, {0}, rgb(0xFF0F1B2E)};
    case OrvikKeyKind::dept:
      return {rgb(0xFFE3E0D8), {Qt::white}, {0}, rgb(0xFF0F1B2E)};
    case OrvikKeyKind::note:
    case OrvikKeyKind::stripe:
      return flat(keyTintColors(KeyTint::green));
    case OrvikKeyKind::red:
      return flat(keyTintColors(KeyTint::red));
    case OrvikKeyKind::olive:
    case OrvikKeyKind::orange:
      return flat(keyTintColors(KeyTint::amber));
    case OrvikKeyKind::yellow:
      return flat(keyTintColors(KeyTint::yellow));
    case OrvikKeyKind::cash:
      return {rgb(0xFF17643A), {rgb(0xFF1E7B45)}, {0}, Qt::white};
    case OrvikKeyKind::green:
    case OrvikKeyKind::card:
      return {rgb(0xFF214F96), {rgb(0xFF2A62B8)}, {0}, Qt::white};
  }
  return {};
}

// Builds a whole gradient from a single fill, so that a key with its own colours still matches its
// neighbours. In the classic look a fill channel of 200 becomes 225 at the top, 200 just above the
// middle and 184 from just below it to the bottom, and the edge is darkened by a quarter.
Face explicitFace(const OrvikStyle& style, const KeyColours& colours) {
  const QColor black = Qt::black;
  const QColor white = Qt::white;
  if (style.classic) {
    const QColor low = mixed(colours.fill, black, 0.08);
    return {mixed(colours.border, black, 0.25),
            {mixed(colours.fill, white, 0.45), colours.fill, low, low},
            kGloss,
            colours.ink};
  }
  if (style.modern) return flat(colours);
  return {colours.border, {mixed(colours.fill, white, 0.30), colours.fill}, {0, 1}, colours.ink};
}

// The kinds that keep a thin edge in the classic and plain looks even without explicit colours.
bool isLightKind(OrvikKeyKind kind) { return kind == OrvikKeyKind::dept || kind == OrvikKeyKind::top; }

// Gets the kind before `counterKind` maps it, so the pay and note kinds are listed by themselves.
// The kinds that return true are those whose ink in `counterColours` is white; dark words get no
// shadow.
bool classicShadowedWords(OrvikKeyKind kind) {
  switch (kind) {
    case OrvikKeyKind::note:
    case OrvikKeyKind::cash:
    case OrvikKeyKind::card:
    case OrvikKeyKind::voucher:
    case OrvikKeyKind::blue:
    case OrvikKeyKind::red:
    case OrvikKeyKind::green:
    case OrvikKeyKind::orange:
      return true;
    default:
      return false;
  }
}
}  // namespace

QString orvikKeyKindName(OrvikKeyKind kind) {
  switch (kind) {
    case OrvikKeyKind::top:
      return QStringLiteral("top");
    case OrvikKeyKind::blue:
      return QStringLiteral("blue");
    case OrvikKeyKind::red:
      return QStringLiteral("red");
    case OrvikKeyKind::green:
      return QStringLiteral("green");
    case OrvikKeyKind::olive:
      return QStringLiteral("olive");
    case OrvikKeyKind::dept:
      return QStringLiteral("dept");
    case OrvikKeyKind::stripe:
      return QStringLiteral("stripe");
    case OrvikKeyKind::yellow:
      return QStringLiteral("yellow");
    case OrvikKeyKind::orange:
      return QStringLiteral("orange");
    case OrvikKeyKind::note:
      return QStringLiteral("note");
    case OrvikKeyKind::cash:
      return QStringLiteral("cash");
    case OrvikKeyKind::card:
      return QStringLiteral("card");
    case OrvikKeyKind::voucher:
      return QStringLiteral("voucher");
  }
  return {};
}

// The match is exact and case-sensitive: "top" is found, "Top" and an empty text are not.
std::optional<OrvikKeyKind> orvikKeyKindNamed(const QString& name) {
  for (OrvikKeyKind kind : kKinds)
    if (orvikKeyKindName(kind) == name) return kind;
  return std::nullopt;
}

QString toString(OrvikKeyKind kind) { return QStringLiteral("OrvikKeyKind.") + orvikKeyKindName(kind); }

// The prefix is required, so "OrvikKeyKind.top" is read as `top` while a bare "top" gives nothing.
std::optional<OrvikKeyKind> orvikKeyKindFromString(const QString& text) {
  static const QString prefix = QStringLiteral("OrvikKeyKind.");
  if (!text.startsWith(prefix)) return std::nullopt;
  return orvikKeyKindNamed(text.mid(prefix.size()));
}

OrvikKeyFace orvikKeyFace(const OrvikStyle& style, OrvikKeyKind kind, const std::optional<KeyColours>& colours,
                          bool lit) {
  Face face;
  // Explicit colours come first in every look. Once they are given the kind has no effect on the
  // result, since the edge, faded ink and word shadow below test for them too.
  if (colours) {
    face = explicitFace(style, *colours);
  } else if (style.modern) {
    face = modernKind(kind);
  } else if (style.classic) {
    face = classicKind(kind);
    face.ink = counterColours(kind).ink;
  } else {
    face = counterColours(kind);
  }
  // The olive ink 3A3300 again, with its alpha lowered to 0x61, about 38 per cent. It has to
  // follow the choice of face, which would otherwise overwrite it.
  if (!colours && kind == OrvikKeyKind::olive && !lit && !style.modern) face.ink = rgb(0x613A3300);

  OrvikKeyFace result;
  result.ink = face.ink;
  result.body.fills = face.fills;
  result.body.stops = face.stops;
  result.body.border = face.border;
  result.body.radius = style.keyRadius();
  const bool thinEdge = colours || isLightKind(kind);
  if (style.classic) {
    result.body.borderWidth = thinEdge ? 1 : 2;
    result.body.shadows = {{rgb(0x59000000), QPointF(2, 2), 3}};
    if (!colours && classicShadowedWords(kind)) result.textShadow = OrvikShadow{rgb(0x99000028), QPointF(2, 2), 2};
  } else if (style.modern) {
    result.body.borderWidth = 1;
  } else {
    // Without an edge the border colour still shows, as the solid base in the first shadow.
    result.body.borderWidth = thinEdge ? 1 : 0;
    // A solid base under the key in its edge colour, and a soft drop below.
    result.body.shadows = {{face.border, QPointF(0, 4), 0}, {rgb(0x1F143C6E), QPointF(0, 8), 14}};
  }
  return result;
}

std::optional<KeyTint> orvikArrangementTint(const QString& itemId) {
  if (itemId == QLatin1String("product-1")) return KeyTint::green;
  if (itemId == QLatin1String("product-2")) return KeyTint::yellow;
  return std::nullopt;
}

// An empty tint equals no value, so it ends at `dept`, as does each tint without a kind of its
// own. `orvikProductLook` has to tell these cases apart itself.
OrvikKeyKind orvikTintKind(std::optional<KeyTint> tint) {
  if (tint == KeyTint::green || tint == KeyTint::greenSolid) return OrvikKeyKind::stripe;
  if (tint == KeyTint::yellow) return OrvikKeyKind::yellow;
  return OrvikKeyKind::dept;
}

std::pair<std::optional<KeyColours>, OrvikKeyKind> orvikProductLook(const LayoutItem& item,
                                                                    std::optional<QColor> departmentColour,
                                                                    std::optional<KeyTint> buttonTint) {
  const std::optional<KeyTint> fallback = orvikArrangementTint(item.id);
  // A tint equal to the arrangement's own for this id counts as not set, so that it cannot hide
  // the button tint or the department's colour. "product-1" with green takes its department's
  // colour if there is one, and only otherwise comes out as `stripe`; with red it keeps the red.
  std::optional<KeyTint> tint = item.tint != fallback ? item.tint : std::nullopt;
  if (!tint) tint = buttonTint;
  if (!tint) {
    if (departmentColour) return {keyColoursFor(*departmentColour), OrvikKeyKind::dept};
    return {std::nullopt, orvikTintKind(fallback)};
  }
  const OrvikKeyKind kind = orvikTintKind(tint);
  // Tints that have no kind travel as explicit colours on a `dept` key. Neutral is left out, so it
  // wears the ordinary `dept` face of the look.
  if (kind == OrvikKeyKind::dept && tint != KeyTint::neutral) return {keyTintColors(tint), OrvikKeyKind::dept};
  return {std::nullopt, kind};
}
