/*
 * Turns tints, tenders, till actions and custom colours into the border, fill and ink of a key.
 * Named tints resolve to fixed PosColor tokens in keyTintColors, while a custom colour gets its
 * border and ink computed from its own channels in keyColoursFor. The functions for tiles and
 * layout items only choose which source applies and then hand over to those. Readability decisions
 * rest on relativeLuminance, with one light-or-dark threshold shared by all of them. The KeyLook
 * methods at the end translate QML's strings and call the same free functions, so QML and C++ get
 * the same colours.
 */
#include "keelson/theme/key_colours.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "keelson/theme/pos_color.h"

namespace {
KeyColours tokens(const PosColor& border, const PosColor& fill, const PosColor& ink) {
  return {border.color(), fill.color(), ink.color()};
}

// Each colour channel scaled by `factor` (a mix towards black), alpha kept.
QColor darkened(const QColor& colour, double factor) {
  // Rounds to the nearest step: a channel of 41 at factor 0.8 is 32.8 and becomes 33. The clamp
  // keeps the result valid for QColor if a factor above 1 is passed.
  const auto scale = [factor](int channel) {
    return std::clamp(static_cast<int>(std::lround(channel * factor)), 0, 255);
  };
  return QColor(scale(colour.red()), scale(colour.green()), scale(colour.blue()), colour.alpha());
}

// Undoes the sRGB gamma of one channel given as 0 to 1, since luminance weights apply to linear
// light. Near black the curve is a straight line, hence the two branches.
double linearised(double channel) {
  return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Relative luminance above which a background takes dark words.
constexpr double kLightBackground = 0.45;
}  // namespace

KeyColours keyTintColors(std::optional<KeyTint> tint) {
  // The solid variants of amber and green share the colours of their plain tints here, so a caller
  // that wants them to look different must do so itself.
  switch (tint.value_or(KeyTint::neutral)) {
    case KeyTint::neutral:
      return tokens(PosColor::line, PosColor::surface, PosColor::ink);
    case KeyTint::grey:
      return tokens(PosColor::greyBorder, PosColor::greyFill, PosColor::greyInk);
    case KeyTint::amber:
    case KeyTint::amberSolid:
      return tokens(PosColor::amberBorder, PosColor::amberFill, PosColor::amberInk);
    case KeyTint::yellow:
      return tokens(PosColor::yellowBorder, PosColor::yellowFill, PosColor::yellowInk);
    case KeyTint::green:
    case KeyTint::greenSolid:
      return tokens(PosColor::greenBorder, PosColor::greenFill, PosColor::greenInk);
    case KeyTint::red:
      return tokens(PosColor::redBorder, PosColor::redFill, PosColor::redInk);
    case KeyTint::blue:
      return tokens(PosColor::blueBorder, PosColor::blueFill, PosColor::blueInk);
    case KeyTint::purple:
      return tokens(PosColor::purpleBorder, PosColor::purpleFill, PosColor::purpleInk);
    case KeyTint::teal:
      return tokens(PosColor::tealBorder, PosColor::tealFill, PosColor::tealInk);
    case KeyTint::pink:
      return tokens(PosColor::pinkBorder, PosColor::pinkFill, PosColor::pinkInk);
    case KeyTint::ink:
      return tokens(PosColor::inkKey, PosColor::inkKey, PosColor::onInk);
  }
  // Reached only when the value matches no case; it gives the same colours as neutral.
  return tokens(PosColor::line, PosColor::surface, PosColor::ink);
}

KeyColours keyColoursFor(const QColor& colour) {
  KeyColours result;
  result.border = darkened(colour, 0.8);
  result.fill = colour;
  // Dark words are the fill at a fifth of its brightness, so they keep its hue. Pure yellow has
  // luminance 0.93, above 0.45, and gets ink (51, 51, 0); the held key's red has about 0.16 and
  // gets white.
  result.ink = relativeLuminance(colour) > kLightBackground ? darkened(colour, 0.2) : QColor(Qt::white);
  return result;
}

KeyColours heldKeyColours() { return keyColoursFor(QColor::fromRgba(0xFFD8291F)); }

// The parameters are not in order of priority; the checks below are. Three of them share a type,
// so swapped arguments still compile.
KeyColours productKeyColours(std::optional<KeyTint> fallbackTint, std::optional<QColor> departmentColour,
                             std::optional<KeyTint> tileTint, std::optional<KeyTint> productTint) {
  if (tileTint) return keyTintColors(tileTint);
  if (productTint) return keyTintColors(productTint);
  if (departmentColour) return keyColoursFor(*departmentColour);
  return keyTintColors(fallbackTint);
}

// A pay key returns before its own tint is looked at, so a tint set on a tender item has no effect
// on these colours.
KeyColours buttonColours(const LayoutItem& item) {
  if (item.kind == ItemKind::tender) return tenderColours(item.tender.value_or(TenderKind::cash));
  std::optional<KeyTint> tint = item.tint;
  if (!tint && item.kind == ItemKind::cashNote) tint = KeyTint::green;
  // An action item without an action becomes grey through standardActionTint, whereas other kinds
  // left without a tint end up neutral.
  if (!tint && item.kind == ItemKind::action) tint = standardActionTint(item.action);
  return keyTintColors(tint);
}

KeyColours tenderColours(TenderKind tender) {
  switch (tender) {
    case TenderKind::cash:
      return tokens(PosColor::cashBorder, PosColor::cashFill, PosColor::white);
    case TenderKind::card:
      return tokens(PosColor::cardBorder, PosColor::cardFill, PosColor::white);
    case TenderKind::voucher:
      return keyTintColors(KeyTint::neutral);
  }
  return keyTintColors(KeyTint::neutral);
}

namespace {
// Tint and icon share one row per action, so both are set in the same place. The icon points to a
// string literal and needs no owner.
struct ActionLook {
  KeyTint tint;
  const char* icon;
  bool outlined;
};

ActionLook actionLook(TillAction action) {
  switch (action) {
    case TillAction::noSale:
      return {KeyTint::grey, "point_of_sale", true};
    case TillAction::refund:
      return {KeyTint::red, "currency_exchange", true};
    case TillAction::priceCheck:
      return {KeyTint::teal, "sell", true};
    case TillAction::productCheck:
      return {KeyTint::teal, "add_box", true};
    case TillAction::recall:
      return {KeyTint::amber, "history", false};
    case TillAction::park:
      return {KeyTint::amber, "pause_circle_outline", false};
    case TillAction::voidLine:
      return {KeyTint::red, "remove_circle_outline", false};
    case TillAction::voidTransaction:
      return {KeyTint::red, "highlight_off", false};
    case TillAction::lock:
      return {KeyTint::grey, "lock_outline", false};
    case TillAction::paidIn:
      return {KeyTint::grey, "south_west", false};
    case TillAction::paidOut:
      return {KeyTint::grey, "outbox", true};
    case TillAction::safeDrop:
      return {KeyTint::grey, "savings", true};
    case TillAction::floatTopUp:
      return {KeyTint::grey, "add_card", true};
    case TillAction::reprint:
      return {KeyTint::blue, "receipt_long", true};
    case TillAction::findReceipt:
      return {KeyTint::blue, "receipt_long", true};
    case TillAction::receiptHistory:
      return {KeyTint::blue, "history", false};
    case TillAction::wastage:
      return {KeyTint::pink, "delete_outline", false};
    case TillAction::xRead:
      return {KeyTint::grey, "summarize", true};
    case TillAction::zRead:
      return {KeyTint::grey, "lock_clock", true};
    case TillAction::backOffice:
      return {KeyTint::grey, "settings", true};
    case TillAction::hardware:
      return {KeyTint::grey, "build", true};
    case TillAction::contactSupport:
      return {KeyTint::grey, "support_agent", true};
    case TillAction::remoteSupport:
      return {KeyTint::grey, "screen_share", true};
    case TillAction::printerToggle:
      return {KeyTint::grey, "print", true};
    case TillAction::menu:
      return {KeyTint::ink, "menu", false};
    case TillAction::lineUp:
      return {KeyTint::yellow, "arrow_upward", false};
    case TillAction::lineDown:
      return {KeyTint::yellow, "arrow_downward", false};
    case TillAction::holdRecall:
      return {KeyTint::amber, "pause_circle_outline", false};
    case TillAction::lineDiscount:
      return {KeyTint::purple, "percent", false};
    case TillAction::exit:
      return {KeyTint::red, "cancel", false};
  }
  // A value matching no case gets a grey key with an empty icon name.
  return {KeyTint::grey, "", false};
}
}  // namespace

KeyTint standardActionTint(std::optional<TillAction> action) {
  return action ? actionLook(*action).tint : KeyTint::grey;
}

// None means only that there was no action; an action without a case still yields an ActionIcon,
// with an empty name.
std::optional<ActionIcon> tillActionIcon(std::optional<TillAction> action) {
  if (!action) return std::nullopt;
  const ActionLook look = actionLook(*action);
  return ActionIcon{QString::fromLatin1(look.icon), look.outlined};
}

std::optional<QColor> colourFromHex(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  // Static, so the pattern is compiled once. It demands all six digits: "#1a2B3c" passes, while
  // "#abc" and eight digits with alpha do not.
  static const QRegularExpression hex(QStringLiteral("^#([0-9A-Fa-f]{6})$"));
  const QRegularExpressionMatch match = hex.match(text->trimmed());
  if (!match.hasMatch()) return std::nullopt;
  // The match guarantees six hexadecimal digits, so toUInt cannot fail and its status is not asked
  // for. The OR sets alpha to 255; without it the colour would be fully transparent.
  return QColor::fromRgba(0xFF000000u | match.captured(1).toUInt(nullptr, 16));
}

QString colourHex(const QColor& colour) {
  // Turns a fraction into two digits, padded with zero: 1.0 gives "FF" and 0.02 gives 5.1, rounded
  // to "05". Without the padding the text would be too short for colourFromHex.
  const auto channel = [](double fraction) {
    const int value = std::clamp(static_cast<int>(std::round(fraction * 255.0)), 0, 255);
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
  };
  return QLatin1Char('#') + channel(colour.redF()) + channel(colour.greenF()) + channel(colour.blueF());
}

// Alpha plays no part, so a translucent colour is measured as if it were opaque.
double relativeLuminance(const QColor& colour) {
  return 0.2126 * linearised(colour.redF()) + 0.7152 * linearised(colour.greenF()) +
         0.0722 * linearised(colour.blueF());
}

QColor textOn(const QColor& background) {
  return relativeLuminance(background) > kLightBackground ? PosColor::ink.color() : QColor(Qt::white);
}

// The lighter colour goes on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21.
double contrastRatio(const QColor& a, const QColor& b) {
  const double first = relativeLuminance(a);
  const double second = relativeLuminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& background) {
  constexpr double kReadable = 3;
  constexpr double kTarget = 4.5;
  // The two limits differ on purpose of the result: a colour at contrast 3.2 is returned
  // untouched, while one at 2.9 is adjusted with 4.5 as its aim.
  if (contrastRatio(colour, background) >= kReadable) return colour;
  const bool darker = relativeLuminance(background) > kLightBackground;
  float hue = 0;
  float saturation = 0;
  float lightness = 0;
  float alpha = 1;
  // Only lightness changes below. For a grey, Qt reports the hue as -1, which fromHslF accepts
  // back.
  colour.getHslF(&hue, &saturation, &lightness, &alpha);
  QColor adjusted = colour;
  // Small steps keep the hue's character as near the original as will read.
  for (int step = 0; step < 100 && contrastRatio(adjusted, background) < kTarget; ++step) {
    // A hundred steps of 0.01 can cross the whole lightness range, and the clamp keeps the value
    // valid for fromHslF at either end.
    lightness = std::clamp(lightness + (darker ? -0.01f : 0.01f), 0.0f, 1.0f);
    adjusted = QColor::fromHslF(hue, saturation, lightness, alpha);
  }
  return adjusted;
}

KeyColours KeyLook::tintColours(const QString& tint) const { return keyTintColors(keyTintFromText(tint)); }

// The leading :: is needed because this member hides the free function of the same name. Any text
// other than "card" or "voucher", including an empty one, gets the cash colours.
KeyColours KeyLook::tenderColours(const QString& tender) const {
  if (tender == QLatin1String("card")) return ::tenderColours(TenderKind::card);
  if (tender == QLatin1String("voucher")) return ::tenderColours(TenderKind::voucher);
  return ::tenderColours(TenderKind::cash);
}

QString KeyLook::actionTint(const QString& action) const {
  return toText(standardActionTint(tillActionFromText(action)));
}

// QML receives a plain value rather than an optional, so no action shows up as an empty name.
ActionIcon KeyLook::actionIcon(const QString& action) const {
  return tillActionIcon(tillActionFromText(action)).value_or(ActionIcon{});
}
