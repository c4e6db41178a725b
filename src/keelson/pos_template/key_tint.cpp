#include "keelson/pos_template/key_tint.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<KeyTint, const char*>, 13> kNames{{
    {KeyTint::neutral, "neutral"},
    {KeyTint::amber, "amber"},
    {KeyTint::green, "green"},
    {KeyTint::red, "red"},
    {KeyTint::blue, "blue"},
    {KeyTint::purple, "purple"},
    {KeyTint::teal, "teal"},
    {KeyTint::pink, "pink"},
    {KeyTint::grey, "grey"},
    {KeyTint::yellow, "yellow"},
    {KeyTint::greenSolid, "greenSolid"},
    {KeyTint::amberSolid, "amberSolid"},
    {KeyTint::ink, "ink"},
}};
}  // namespace

QString toString(KeyTint tint) {
  for (const auto& [member, name] : kNames) {
    if (member == tint) return QLatin1String(name);
  }
  return {};
}

std::optional<KeyTint> keyTintFromString(const QString& text) {
  for (const auto& [member, name] : kNames) {
    if (text == QLatin1String(name)) return member;
  }
  return std::nullopt;
}

std::optional<KeyTint> keyTintFromButtonColour(const QString& text) {
  if (text == QLatin1String("grey")) return KeyTint::neutral;
  return keyTintFromString(text);
}
