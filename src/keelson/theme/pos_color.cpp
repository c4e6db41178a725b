/*
 * Translates between text and the palette's colours, so that callers holding only strings can
 * reach them. A token name is looked up in one constant table, and the PosColor found there gives
 * its value for the light or dark palette. The two kinds of unknown text end differently: an
 * unknown token gives an invalid QColor, while an unknown palette falls back to light.
 */
#include "keelson/theme/pos_color.h"

#include <array>

QString toString(PosPalette palette) {
  return palette == PosPalette::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Matches exact lower case only, so "Dark" gives nullopt and the caller chooses the fallback.
std::optional<PosPalette> posPaletteFromString(const QString& text) {
  if (text == QLatin1String("light")) return PosPalette::light;
  if (text == QLatin1String("dark")) return PosPalette::dark;
  return std::nullopt;
}

namespace {
// Each key spells the PosColor member beside it, and lookups depend on that spelling, so renaming
// a key breaks callers that pass the old text. Raise the 64 with every row added, as std::array
// refuses more initialisers than its size.
constexpr std::array<std::pair<std::string_view, PosColor>, 64> kTokens{{
    {"ink", PosColor::ink},
    {"inkSoft", PosColor::inkSoft},
    {"muted", PosColor::muted},
    {"faint", PosColor::faint},
    {"disabled", PosColor::disabled},
    {"onInk", PosColor::onInk},
    {"white", PosColor::white},
    {"surface", PosColor::surface},
    {"surfaceSoft", PosColor::surfaceSoft},
    {"sunken", PosColor::sunken},
    {"canvas", PosColor::canvas},
    {"divider", PosColor::divider},
    {"line", PosColor::line},
    {"lineStrong", PosColor::lineStrong},
    {"inkKey", PosColor::inkKey},
    {"good", PosColor::good},
    {"goodWash", PosColor::goodWash},
    {"warn", PosColor::warn},
    {"warnTint", PosColor::warnTint},
    {"warnWash", PosColor::warnWash},
    {"warnLine", PosColor::warnLine},
    {"caution", PosColor::caution},
    {"cautionSoft", PosColor::cautionSoft},
    {"cautionFill", PosColor::cautionFill},
    {"cautionWash", PosColor::cautionWash},
    {"cautionEdge", PosColor::cautionEdge},
    {"bad", PosColor::bad},
    {"failureInk", PosColor::failureInk},
    {"alert", PosColor::alert},
    {"badTint", PosColor::badTint},
    {"badWash", PosColor::badWash},
    {"badLine", PosColor::badLine},
    {"info", PosColor::info},
    {"greyBorder", PosColor::greyBorder},
    {"greyFill", PosColor::greyFill},
    {"greyInk", PosColor::greyInk},
    {"amberBorder", PosColor::amberBorder},
    {"amberFill", PosColor::amberFill},
    {"amberInk", PosColor::amberInk},
    {"yellowBorder", PosColor::yellowBorder},
    {"yellowFill", PosColor::yellowFill},
    {"yellowInk", PosColor::yellowInk},
    {"greenBorder", PosColor::greenBorder},
    {"greenFill", PosColor::greenFill},
    {"greenInk", PosColor::greenInk},
    {"redBorder", PosColor::redBorder},
    {"redFill", PosColor::redFill},
    {"redInk", PosColor::redInk},
    {"blueBorder", PosColor::blueBorder},
    {"blueFill", PosColor::blueFill},
    {"blueInk", PosColor::blueInk},
    {"purpleBorder", PosColor::purpleBorder},
    {"purpleFill", PosColor::purpleFill},
    {"purpleInk", PosColor::purpleInk},
    {"tealBorder", PosColor::tealBorder},
    {"tealFill", PosColor::tealFill},
    {"tealInk", PosColor::tealInk},
    {"pinkBorder", PosColor::pinkBorder},
    {"pinkFill", PosColor::pinkFill},
    {"pinkInk", PosColor::pinkInk},
    {"cashBorder", PosColor::cashBorder},
    {"cashFill", PosColor::cashFill},
    {"cardBorder", PosColor::cardBorder},
    {"cardFill", PosColor::cardFill},
}};
}  // namespace

// The span points into the constant table, which lives as long as the program, so callers may keep
// it.
std::span<const std::pair<std::string_view, PosColor>> PosColor::tokens() { return kTokens; }

// Walks the table from the top and compares whole names with case, so "Ink" does not find "ink".
// An unknown name costs a pass over all 64 rows.
std::optional<PosColor> PosColor::byName(std::string_view name) {
  for (const auto& [tokenName, colour] : kTokens) {
    if (tokenName == name) return colour;
  }
  return std::nullopt;
}

QColor PosColorTokens::of(const QString& token, const QString& palette) const {
  // The bytes need a named variable because the string_view below only points at them. A temporary
  // from toUtf8 would be gone by the end of its own statement.
  const QByteArray name = token.toUtf8();
  const std::optional<PosColor> colour = PosColor::byName(std::string_view(name.constData(), name.size()));
  // A default QColor is invalid, so isValid() tells an unknown token from a real colour.
  if (!colour) return {};
  return colour->of(posPaletteFromString(palette).value_or(PosPalette::light));
}
