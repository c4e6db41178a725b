// The till's palette: every named colour of its look, each with the value drawn
// in the light palette (the one in force) and a dark value for callers that
// draw in a palette of their own choosing, such as the customer display.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>

#include <optional>
#include <span>
#include <string_view>
#include <utility>

// The two sets of values a token carries. color() and of() test for dark and let anything else
// take the light value, so a third enumerator would draw as light.
enum class PosPalette { light, dark };

QString toString(PosPalette palette);
// An optional result leaves the caller to decide what text that names no palette means;
// PosColorTokens::of settles on light.
std::optional<PosPalette> posPaletteFromString(const QString& text);

// A colour of the palette. Used as a plain colour it is its light value, since
// the light palette is the one in force for the whole process.
struct PosColor {
  // The alpha byte must be written out: 0xFF0A0A0A is opaque near-black, while 0x0A0A0A would have
  // alpha 0 and draw nothing. The field stays ahead of dark because the tokens below are
  // initialised by position.
  QRgb value;  // light, ARGB
  QRgb dark;   // ARGB

  // The palette in force: always light, and nothing changes it.
  static constexpr PosPalette palette() { return PosPalette::light; }

  // Follows palette(), which is a constant, so the result is the light value: ink.color() is
  // #0A0A0A. fromRgba keeps the alpha byte, which QColor's constructor from a QRgb would ignore.
  [[nodiscard]] QColor color() const { return QColor::fromRgba(palette() == PosPalette::dark ? dark : value); }
  // A token is usable wherever a plain colour is.
  operator QColor() const { return color(); }
  // Takes the palette from the caller and ignores palette(): ink.of(PosPalette::dark) gives
  // #F2F1EE. The implicit conversion would hand the same caller the light value.
  [[nodiscard]] QColor of(PosPalette in) const { return QColor::fromRgba(in == PosPalette::dark ? dark : value); }

  // The four channel readers go through color(), so they describe the light value on a scale from
  // 0 to 1: inkSoft.redF() is 0x2B / 255, about 0.169. For the dark value, read the channels of
  // of(PosPalette::dark).
  [[nodiscard]] double alphaF() const { return color().alphaF(); }
  [[nodiscard]] double redF() const { return color().redF(); }
  [[nodiscard]] double greenF() const { return color().greenF(); }
  [[nodiscard]] double blueF() const { return color().blueF(); }

  // Compares both values, not just the one in force. onInk and white are both 0xFFFFFFFF in light
  // but differ in dark, so they are unequal as tokens although their color() results are equal.
  bool operator==(const PosColor&) const = default;
  // Only declared here, because PosColor is still incomplete inside its own body; the constexpr
  // definitions follow the class. A new token needs both, a place in tokens(), and a Q_PROPERTY
  // with its getter in PosColorTokens if QML is to read it as a property.
  static const PosColor ink;
  static const PosColor inkSoft;
  static const PosColor muted;
  static const PosColor faint;
  static const PosColor disabled;
  static const PosColor onInk;
  static const PosColor white;
  static const PosColor surface;
  static const PosColor surfaceSoft;
  static const PosColor sunken;
  static const PosColor canvas;
  static const PosColor divider;
  static const PosColor line;
  static const PosColor lineStrong;
  static const PosColor inkKey;
  static const PosColor good;
  static const PosColor goodWash;
  static const PosColor warn;
  static const PosColor warnTint;
  static const PosColor warnWash;
  static const PosColor warnLine;
  static const PosColor caution;
  static const PosColor cautionSoft;
  static const PosColor cautionFill;
  static const PosColor cautionWash;
  static const PosColor cautionEdge;
  static const PosColor bad;
  static const PosColor failureInk;
  static const PosColor alert;
  static const PosColor badTint;
  static const PosColor badWash;
  static const PosColor badLine;
  static const PosColor info;
  static const PosColor greyBorder;
  static const PosColor greyFill;
  static const PosColor greyInk;
  static const PosColor amberBorder;
  static const PosColor amberFill;
  static const PosColor amberInk;
  static const PosColor yellowBorder;
  static const PosColor yellowFill;
  static const PosColor yellowInk;
  static const PosColor greenBorder;
  static const PosColor greenFill;
  static const PosColor greenInk;
  static const PosColor redBorder;
  static const PosColor redFill;
  static const PosColor redInk;
  static const PosColor blueBorder;
  static const PosColor blueFill;
  static const PosColor blueInk;
  static const PosColor purpleBorder;
  static const PosColor purpleFill;
  static const PosColor purpleInk;
  static const PosColor tealBorder;
  static const PosColor tealFill;
  static const PosColor tealInk;
  static const PosColor pinkBorder;
  static const PosColor pinkFill;
  static const PosColor pinkInk;
  static const PosColor cashBorder;
  static const PosColor cashFill;
  static const PosColor cardBorder;
  static const PosColor cardFill;

  // Every token by its name, in the order of the palette.
  static std::span<const std::pair<std::string_view, PosColor>> tokens();
  // The result is optional because a PosColor has no invalid state: any pair of ARGB values, even
  // all zeroes, is a possible colour and couldn't stand for an unknown name.
  static std::optional<PosColor> byName(std::string_view name);
};

// The light value comes first, the dark one second. inline lets every source file that includes
// this header share one object. The receipt ink in pos_text.cpp has the same light value but is
// its own constant, so changing this token leaves receipts as they are.
inline constexpr PosColor PosColor::ink{0xFF0A0A0A, 0xFFF2F1EE};
inline constexpr PosColor PosColor::inkSoft{0xFF2B2B28, 0xFFDAD9D4};
inline constexpr PosColor PosColor::muted{0xFF6F6F69, 0xFFA3A39C};
inline constexpr PosColor PosColor::faint{0xFF8A8A85, 0xFF8C8C85};
// Weaker than faint in both palettes, which takes opposite moves: lighter than faint in light (A8
// against 8A in the red byte), darker in dark (5E against 8C).
inline constexpr PosColor PosColor::disabled{0xFFA8A8A2, 0xFF5E5E59};
// The counterpart of ink, for drawing on top of an ink fill. It has to flip along with ink: the
// dark ink is near-white F2F1EE, on which white would vanish, so the value there is 141412.
inline constexpr PosColor PosColor::onInk{0xFFFFFFFF, 0xFF141412};
// The same in both palettes, for what must stay white. In light it can't be told from onInk or
// surface, so a mix-up shows only when the dark values are drawn.
inline constexpr PosColor PosColor::white{0xFFFFFFFF, 0xFFFFFFFF};
// surface, surfaceSoft and sunken step in opposite directions: darker in light (FFFFFF, FAF9F7,
// F4F3F0) and lighter in dark (1C1C1A, 20201E, 262623). canvas doesn't join in that reversal; it
// is the darkest of the four in both palettes.
inline constexpr PosColor PosColor::surface{0xFFFFFFFF, 0xFF1C1C1A};
inline constexpr PosColor PosColor::surfaceSoft{0xFFFAF9F7, 0xFF20201E};
inline constexpr PosColor PosColor::sunken{0xFFF4F3F0, 0xFF262623};
inline constexpr PosColor PosColor::canvas{0xFFECEAE6, 0xFF141412};
// divider, line and lineStrong grow in contrast against surface in that order: the red byte runs
// ED, E4, DE in light and 2B, 33, 3D in dark.
inline constexpr PosColor PosColor::divider{0xFFEDEDEA, 0xFF2B2B28};
inline constexpr PosColor PosColor::line{0xFFE4E4E1, 0xFF33332F};
inline constexpr PosColor PosColor::lineStrong{0xFFDEDBD6, 0xFF3D3D38};
// Slightly lighter than inkSoft in light (3A3A36 against 2B2B28) but identical to it in dark, so
// the two separate only in the light palette.
inline constexpr PosColor PosColor::inkKey{0xFF3A3A36, 0xFFDAD9D4};
// The plain status colour is deep in light and pale in dark, and its wash goes the other way. Both
// must come from the same palette, or pale lands on pale and deep on deep.
inline constexpr PosColor PosColor::good{0xFF14622F, 0xFF6FCB8E};
inline constexpr PosColor PosColor::goodWash{0xFFF4FAF6, 0xFF15241A};
inline constexpr PosColor PosColor::warn{0xFF8A5300, 0xFFE0B25C};
// Stronger than warnWash in light only. In dark both are 2A2214, so nothing that must be seen
// there can rest on the difference; badTint and badWash merge in the same way.
inline constexpr PosColor PosColor::warnTint{0xFFFDF3DC, 0xFF2A2214};
inline constexpr PosColor PosColor::warnWash{0xFFFDFAF3, 0xFF2A2214};
inline constexpr PosColor PosColor::warnLine{0xFFE8D9B8, 0xFF5A4520};
// The dark value here equals the light value of cautionFill, FFE08A: text and fill swap roles
// between the palettes, so both must be taken from the same one.
inline constexpr PosColor PosColor::caution{0xFF5A3600, 0xFFFFE08A};
inline constexpr PosColor PosColor::cautionSoft{0xFF7A5200, 0xFFFFD84D};
inline constexpr PosColor PosColor::cautionFill{0xFFFFE08A, 0xFF4A3508};
inline constexpr PosColor PosColor::cautionWash{0xFFFFF7D6, 0xFF2E2810};
inline constexpr PosColor PosColor::cautionEdge{0xFFD9960F, 0xFFB07D14};
// bad, failureInk and alert are three reds in light but share F0A196 in dark. bad is the default
// strike line of PosText::voided and failureInk the text colour of PosText::failure, so each style
// can be adjusted without the other.
inline constexpr PosColor PosColor::bad{0xFF8E2A1F, 0xFFF0A196};
inline constexpr PosColor PosColor::failureInk{0xFF8F2318, 0xFFF0A196};
inline constexpr PosColor PosColor::alert{0xFFC93C2E, 0xFFF0A196};
inline constexpr PosColor PosColor::badTint{0xFFFCE9E6, 0xFF2A1715};
inline constexpr PosColor PosColor::badWash{0xFFFDF6F5, 0xFF2A1715};
inline constexpr PosColor PosColor::badLine{0xFFEFD3CF, 0xFF5A2A24};
inline constexpr PosColor PosColor::info{0xFF1D4ED8, 0xFF9DB8FF};
// The first of nine border, fill and ink families built alike. The border lies between fill and
// ink in both palettes, while fill and ink change ends. Grey shows it by the red byte of fill,
// border and ink: E3, CD, 2F in light and 2A, 41, D3 in dark.
inline constexpr PosColor PosColor::greyBorder{0xFFCDD2D6, 0xFF41474C};
inline constexpr PosColor PosColor::greyFill{0xFFE3E6E8, 0xFF2A2E31};
inline constexpr PosColor PosColor::greyInk{0xFF2F373D, 0xFFD3D8DC};
inline constexpr PosColor PosColor::amberBorder{0xFFEDCB96, 0xFF5E4420};
inline constexpr PosColor PosColor::amberFill{0xFFF8E0BC, 0xFF3A2A12};
inline constexpr PosColor PosColor::amberInk{0xFF6E4300, 0xFFF0C987};
inline constexpr PosColor PosColor::yellowBorder{0xFFEEDC72, 0xFF5C5318};
inline constexpr PosColor PosColor::yellowFill{0xFFFAEFA6, 0xFF38330F};
inline constexpr PosColor PosColor::yellowInk{0xFF4D4000, 0xFFF2E37A};
inline constexpr PosColor PosColor::greenBorder{0xFFB0D8BC, 0xFF2C5A3A};
inline constexpr PosColor PosColor::greenFill{0xFFCFE9D7, 0xFF16301F};
inline constexpr PosColor PosColor::greenInk{0xFF14532D, 0xFF9AD8AE};
inline constexpr PosColor PosColor::redBorder{0xFFEBB7B0, 0xFF6A2E28};
inline constexpr PosColor PosColor::redFill{0xFFF6D3CF, 0xFF3A1A17};
inline constexpr PosColor PosColor::redInk{0xFF7A1F17, 0xFFF3ADA4};
inline constexpr PosColor PosColor::blueBorder{0xFFB7CDEB, 0xFF2E4A6B};
inline constexpr PosColor PosColor::blueFill{0xFFD5E3F5, 0xFF16263A};
inline constexpr PosColor PosColor::blueInk{0xFF1A4580, 0xFFA8C8F0};
inline constexpr PosColor PosColor::purpleBorder{0xFFCDBBEB, 0xFF4A3A66};
inline constexpr PosColor PosColor::purpleFill{0xFFE4D8F5, 0xFF261D36};
inline constexpr PosColor PosColor::purpleInk{0xFF4A2780, 0xFFCDB8F0};
inline constexpr PosColor PosColor::tealBorder{0xFFA9DAD3, 0xFF2C5A54};
inline constexpr PosColor PosColor::tealFill{0xFFCBEAE6, 0xFF132E2B};
inline constexpr PosColor PosColor::tealInk{0xFF0F5A54, 0xFF92DACF};
// In light the pink and red borders have nearly the same red and green bytes, EBBA against EBB7,
// so the blue byte, D1 against B0, is what tells them apart.
inline constexpr PosColor PosColor::pinkBorder{0xFFEBBAD1, 0xFF603049};
inline constexpr PosColor PosColor::pinkFill{0xFFF6D6E5, 0xFF341A27};
inline constexpr PosColor PosColor::pinkInk{0xFF7A2450, 0xFFEFAFCD};
// Cash and card don't follow the family scheme. The light border is deeper than a strong fill, and
// in dark border and fill are equal, so no outline shows there. They have no ink of their own, so
// text on them needs another token.
inline constexpr PosColor PosColor::cashBorder{0xFF17643A, 0xFF2E8F55};
inline constexpr PosColor PosColor::cashFill{0xFF1E7B45, 0xFF2E8F55};
inline constexpr PosColor PosColor::cardBorder{0xFF214F96, 0xFF3A72C8};
inline constexpr PosColor PosColor::cardFill{0xFF2A62B8, 0xFF3A72C8};

// The palette as QML sees it: `PosColor.ink` and so on, each the light value.
class PosColorTokens : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(PosColor)
  QML_SINGLETON
  Q_PROPERTY(QColor ink READ ink CONSTANT)
  Q_PROPERTY(QColor inkSoft READ inkSoft CONSTANT)
  Q_PROPERTY(QColor muted READ muted CONSTANT)
  Q_PROPERTY(QColor faint READ faint CONSTANT)
  Q_PROPERTY(QColor disabled READ disabled CONSTANT)
  Q_PROPERTY(QColor onInk READ onInk CONSTANT)
  Q_PROPERTY(QColor white READ white CONSTANT)
  Q_PROPERTY(QColor surface READ surface CONSTANT)
  Q_PROPERTY(QColor surfaceSoft READ surfaceSoft CONSTANT)
  Q_PROPERTY(QColor sunken READ sunken CONSTANT)
  Q_PROPERTY(QColor canvas READ canvas CONSTANT)
  Q_PROPERTY(QColor divider READ divider CONSTANT)
  Q_PROPERTY(QColor line READ line CONSTANT)
  Q_PROPERTY(QColor lineStrong READ lineStrong CONSTANT)
  Q_PROPERTY(QColor inkKey READ inkKey CONSTANT)
  Q_PROPERTY(QColor good READ good CONSTANT)
  Q_PROPERTY(QColor goodWash READ goodWash CONSTANT)
  Q_PROPERTY(QColor warn READ warn CONSTANT)
  Q_PROPERTY(QColor warnTint READ warnTint CONSTANT)
  Q_PROPERTY(QColor warnWash READ warnWash CONSTANT)
  Q_PROPERTY(QColor warnLine READ warnLine CONSTANT)
  Q_PROPERTY(QColor caution READ caution CONSTANT)
  Q_PROPERTY(QColor cautionSoft READ cautionSoft CONSTANT)
  Q_PROPERTY(QColor cautionFill READ cautionFill CONSTANT)
  Q_PROPERTY(QColor cautionWash READ cautionWash CONSTANT)
  Q_PROPERTY(QColor cautionEdge READ cautionEdge CONSTANT)
  Q_PROPERTY(QColor bad READ bad CONSTANT)
  Q_PROPERTY(QColor failureInk READ failureInk CONSTANT)
  Q_PROPERTY(QColor alert READ alert CONSTANT)
  Q_PROPERTY(QColor badTint READ badTint CONSTANT)
  Q_PROPERTY(QColor badWash READ badWash CONSTANT)
  Q_PROPERTY(QColor badLine READ badLine CONSTANT)
  Q_PROPERTY(QColor info READ info CONSTANT)
  Q_PROPERTY(QColor greyBorder READ greyBorder CONSTANT)
  Q_PROPERTY(QColor greyFill READ greyFill CONSTANT)
  Q_PROPERTY(QColor greyInk READ greyInk CONSTANT)
  Q_PROPERTY(QColor amberBorder READ amberBorder CONSTANT)
  Q_PROPERTY(QColor amberFill READ amberFill CONSTANT)
  Q_PROPERTY(QColor amberInk READ amberInk CONSTANT)
  Q_PROPERTY(QColor yellowBorder READ yellowBorder CONSTANT)
  Q_PROPERTY(QColor yellowFill READ yellowFill CONSTANT)
  Q_PROPERTY(QColor yellowInk READ yellowInk CONSTANT)
  Q_PROPERTY(QColor greenBorder READ greenBorder CONSTANT)
  Q_PROPERTY(QColor greenFill READ greenFill CONSTANT)
  Q_PROPERTY(QColor greenInk READ greenInk CONSTANT)
  Q_PROPERTY(QColor redBorder READ redBorder CONSTANT)
  Q_PROPERTY(QColor redFill READ redFill CONSTANT)
  Q_PROPERTY(QColor redInk READ redInk CONSTANT)
  Q_PROPERTY(QColor blueBorder READ blueBorder CONSTANT)
  Q_PROPERTY(QColor blueFill READ blueFill CONSTANT)
  Q_PROPERTY(QColor blueInk READ blueInk CONSTANT)
  Q_PROPERTY(QColor purpleBorder READ purpleBorder CONSTANT)
  Q_PROPERTY(QColor purpleFill READ purpleFill CONSTANT)
  Q_PROPERTY(QColor purpleInk READ purpleInk CONSTANT)
  Q_PROPERTY(QColor tealBorder READ tealBorder CONSTANT)
  Q_PROPERTY(QColor tealFill READ tealFill CONSTANT)
  Q_PROPERTY(QColor tealInk READ tealInk CONSTANT)
  Q_PROPERTY(QColor pinkBorder READ pinkBorder CONSTANT)
  Q_PROPERTY(QColor pinkFill READ pinkFill CONSTANT)
  Q_PROPERTY(QColor pinkInk READ pinkInk CONSTANT)
  Q_PROPERTY(QColor cashBorder READ cashBorder CONSTANT)
  Q_PROPERTY(QColor cashFill READ cashFill CONSTANT)
  Q_PROPERTY(QColor cardBorder READ cardBorder CONSTANT)
  Q_PROPERTY(QColor cardFill READ cardFill CONSTANT)
 public:
  using QObject::QObject;
  // Each getter returns its token through the implicit conversion to QColor. The properties are
  // CONSTANT, so QML expects no change signal, which holds only while palette() is fixed. A getter
  // that named the wrong token would still compile and just show the wrong colour.
  [[nodiscard]] QColor ink() const { return PosColor::ink; }
  [[nodiscard]] QColor inkSoft() const { return PosColor::inkSoft; }
  [[nodiscard]] QColor muted() const { return PosColor::muted; }
  [[nodiscard]] QColor faint() const { return PosColor::faint; }
  [[nodiscard]] QColor disabled() const { return PosColor::disabled; }
  [[nodiscard]] QColor onInk() const { return PosColor::onInk; }
  [[nodiscard]] QColor white() const { return PosColor::white; }
  [[nodiscard]] QColor surface() const { return PosColor::surface; }
  [[nodiscard]] QColor surfaceSoft() const { return PosColor::surfaceSoft; }
  [[nodiscard]] QColor sunken() const { return PosColor::sunken; }
  [[nodiscard]] QColor canvas() const { return PosColor::canvas; }
  [[nodiscard]] QColor divider() const { return PosColor::divider; }
  [[nodiscard]] QColor line() const { return PosColor::line; }
  [[nodiscard]] QColor lineStrong() const { return PosColor::lineStrong; }
  [[nodiscard]] QColor inkKey() const { return PosColor::inkKey; }
  [[nodiscard]] QColor good() const { return PosColor::good; }
  [[nodiscard]] QColor goodWash() const { return PosColor::goodWash; }
  [[nodiscard]] QColor warn() const { return PosColor::warn; }
  [[nodiscard]] QColor warnTint() const { return PosColor::warnTint; }
  [[nodiscard]] QColor warnWash() const { return PosColor::warnWash; }
  [[nodiscard]] QColor warnLine() const { return PosColor::warnLine; }
  [[nodiscard]] QColor caution() const { return PosColor::caution; }
  [[nodiscard]] QColor cautionSoft() const { return PosColor::cautionSoft; }
  [[nodiscard]] QColor cautionFill() const { return PosColor::cautionFill; }
  [[nodiscard]] QColor cautionWash() const { return PosColor::cautionWash; }
  [[nodiscard]] QColor cautionEdge() const { return PosColor::cautionEdge; }
  [[nodiscard]] QColor bad() const { return PosColor::bad; }
  [[nodiscard]] QColor failureInk() const { return PosColor::failureInk; }
  [[nodiscard]] QColor alert() const { return PosColor::alert; }
  [[nodiscard]] QColor badTint() const { return PosColor::badTint; }
  [[nodiscard]] QColor badWash() const { return PosColor::badWash; }
  [[nodiscard]] QColor badLine() const { return PosColor::badLine; }
  [[nodiscard]] QColor info() const { return PosColor::info; }
  [[nodiscard]] QColor greyBorder() const { return PosColor::greyBorder; }
  [[nodiscard]] QColor greyFill() const { return PosColor::greyFill; }
  [[nodiscard]] QColor greyInk() const { return PosColor::greyInk; }
  [[nodiscard]] QColor amberBorder() const { return PosColor::amberBorder; }
  [[nodiscard]] QColor amberFill() const { return PosColor::amberFill; }
  [[nodiscard]] QColor amberInk() const { return PosColor::amberInk; }
  [[nodiscard]] QColor yellowBorder() const { return PosColor::yellowBorder; }
  [[nodiscard]] QColor yellowFill() const { return PosColor::yellowFill; }
  [[nodiscard]] QColor yellowInk() const { return PosColor::yellowInk; }
  [[nodiscard]] QColor greenBorder() const { return PosColor::greenBorder; }
  [[nodiscard]] QColor greenFill() const { return PosColor::greenFill; }
  [[nodiscard]] QColor greenInk() const { return PosColor::greenInk; }
  [[nodiscard]] QColor redBorder() const { return PosColor::redBorder; }
  [[nodiscard]] QColor redFill() const { return PosColor::redFill; }
  [[nodiscard]] QColor redInk() const { return PosColor::redInk; }
  [[nodiscard]] QColor blueBorder() const { return PosColor::blueBorder; }
  [[nodiscard]] QColor blueFill() const { return PosColor::blueFill; }
  [[nodiscard]] QColor blueInk() const { return PosColor::blueInk; }
  [[nodiscard]] QColor purpleBorder() const { return PosColor::purpleBorder; }
  [[nodiscard]] QColor purpleFill() const { return PosColor::purpleFill; }
  [[nodiscard]] QColor purpleInk() const { return PosColor::purpleInk; }
  [[nodiscard]] QColor tealBorder() const { return PosColor::tealBorder; }
  [[nodiscard]] QColor tealFill() const { return PosColor::tealFill; }
  [[nodiscard]] QColor tealInk() const { return PosColor::tealInk; }
  [[nodiscard]] QColor pinkBorder() const { return PosColor::pinkBorder; }
  [[nodiscard]] QColor pinkFill() const { return PosColor::pinkFill; }
  [[nodiscard]] QColor pinkInk() const { return PosColor::pinkInk; }
  // In the light values read here the cash and card borders do differ from their fills: 17643A
  // against 1E7B45, and 214F96 against 2A62B8.
  [[nodiscard]] QColor cashBorder() const { return PosColor::cashBorder; }
  [[nodiscard]] QColor cashFill() const { return PosColor::cashFill; }
  [[nodiscard]] QColor cardBorder() const { return PosColor::cardBorder; }
  [[nodiscard]] QColor cardFill() const { return PosColor::cardFill; }

  // The named token in the given palette ("light" or "dark"); an unknown
  // token gives an invalid colour, an unknown palette the light value.
  Q_INVOKABLE QColor of(const QString& token, const QString& palette) const;
};
