/*
 * Turns a button's kind, state and size into one finished look. Colours come from the kind, or
 * from a single disabled set when there is no action; measures come from the height, padding and
 * font size. The label takes its colour from the words chosen just before it, so the colours must
 * be settled first. The names used to convert a kind to text and back share one table.
 */
#include "keelson/widgets/pos_button_look.h"

#include <array>
#include <utility>

#include "keelson/theme/pos_color.h"

namespace {
// Both conversions search this table, so a new kind needs a row here and a larger array size, and
// a case in coloursOf().
constexpr std::array<std::pair<PosButtonKind, const char*>, 9> kNames{{
    {PosButtonKind::primary, "primary"},
    {PosButtonKind::cash, "cash"},
    {PosButtonKind::success, "success"},
    {PosButtonKind::outline, "outline"},
    {PosButtonKind::voucher, "voucher"},
    {PosButtonKind::danger, "danger"},
    {PosButtonKind::destructive, "destructive"},
    {PosButtonKind::refund, "refund"},
    {PosButtonKind::info, "info"},
}};

// The refund button's amber is its own, not a palette token.
constexpr QRgb kRefund = 0xFFB45309;

struct Colours {
  QColor fill, words, border;
};

// Gives fill, words and border in that order. Solid kinds use their fill as the border too, while
// `outline`, `voucher` and `danger` have a border colour of their own.
Colours coloursOf(PosButtonKind kind) {
  switch (kind) {
    case PosButtonKind::primary:
    case PosButtonKind::cash:
      return {PosColor::ink, PosColor::onInk, PosColor::ink};
    case PosButtonKind::success:
      return {PosColor::good, PosColor::onInk, PosColor::good};
    case PosButtonKind::outline:
    case PosButtonKind::voucher:
      return {PosColor::surface, PosColor::ink, PosColor::lineStrong};
    case PosButtonKind::danger:
      return {PosColor::badWash, PosColor::bad, PosColor::badLine};
    case PosButtonKind::destructive:
      return {PosColor::bad, PosColor::onInk, PosColor::bad};
    case PosButtonKind::refund:
      return {QColor::fromRgba(kRefund), PosColor::onInk, QColor::fromRgba(kRefund)};
    case PosButtonKind::info:
      return {PosColor::info, PosColor::onInk, PosColor::info};
  }
  // A value outside the enum looks like `primary`.
  return {PosColor::ink, PosColor::onInk, PosColor::ink};
}

// A button this high or lower is compact.
constexpr double kCompactHeight = 40;
}  // namespace

QString toString(PosButtonKind kind) {
  for (const auto& [member, name] : kNames) {
    if (member == kind) return QLatin1String(name);
  }
  return {};
}

std::optional<PosButtonKind> posButtonKindFromString(const QString& text) {
  for (const auto& [member, name] : kNames) {
    if (text == QLatin1String(name)) return member;
  }
  return std::nullopt;
}

// A 56 px button with font size 20 and padding 18 gets padding 18, icon 22, gap 10 and words of
// 20. At 40 px the same button gets padding 14, icon 18, gap 6 and words of 14. `radius` is not
// set here and keeps its default.
PosButtonLook posButtonLook(PosButtonKind kind, bool hasAction, double height, std::optional<double> fontSize,
                            double padding) {
  const Colours colours = hasAction ? coloursOf(kind) : Colours{PosColor::sunken, PosColor::disabled, PosColor::line};
  PosButtonLook look;
  look.fill = colours.fill;
  look.words = colours.words;
  look.border = colours.border;
  look.compact = height <= kCompactHeight;
  const bool roomy = padding >= 18;
  // Only a padding of 18 or more shrinks; a compact button given 12 keeps 12, since 14 would widen
  // it.
  look.paddingX = look.compact && roomy ? 14 : padding;
  // A compact button ignores the given font size, here and for its words. Otherwise the icon is a
  // tenth larger than the font, or 22 when no size is given.
  look.iconSize = look.compact ? 18 : (fontSize ? *fontSize * 1.1 : 22);
  look.gap = !look.compact && roomy ? 10 : 6;
  const PosTextStyle button = PosText::button();
  look.label = button.withSize(look.compact ? 14 : fontSize.value_or(button.pixelSize())).withColor(look.words);
  return look;
}
