// The keys, labels, colours and factors of the slide enumerations.
#include "keelson/customer_display/slide_look.h"

#include "keelson/theme/key_colours.h"

namespace {

// One table row for an enumeration that needs only texts: the key is what is stored and matched,
// the label is what people read.
template <class E>
struct Named {
  E member;
  const char* key;
  const char* label;
};

// Rows are found by comparing members, not by position, so their order need not follow the
// enumeration. Keys must stay unique within a table, because memberOf stops at the first match.
constexpr Named<SlideKind> kKindNames[] = {
    {SlideKind::image, "image", "Image"},
    {SlideKind::video, "video", "Video"},
    {SlideKind::text, "text", "Text"},
    {SlideKind::promotion, "promotion", "Promotion"},
};

// Has the same member, key and label names as Named, which is what lets entryOf and memberOf work
// on this table too.
struct BackgroundName {
  SlideBackground member;
  const char* key;
  const char* label;
  QRgb colour;
};

// Colours are written as alpha, red, green, blue: 0xFF14622F is opaque with red 0x14, green 0x62
// and blue 0x2F.
constexpr BackgroundName kBackgroundNames[] = {
    {SlideBackground::ink, "ink", "Black", 0xFF0A0A0A},
    {SlideBackground::green, "green", "Green", 0xFF14622F},
    {SlideBackground::blue, "blue", "Blue", 0xFF1F4E8C},
    {SlideBackground::amber, "amber", "Amber", 0xFF8A5300},
    {SlideBackground::red, "red", "Red", 0xFF8E2A1F},
    {SlideBackground::purple, "purple", "Purple", 0xFF5B3A8C},
    {SlideBackground::brick, "brick", "Brick red", 0xFF9C2F22},
    {SlideBackground::terracotta, "terracotta", "Terracotta", 0xFFB4532F},
    {SlideBackground::burntOrange, "burnt_orange", "Burnt orange", 0xFFC0611B},
    {SlideBackground::mustard, "mustard", "Mustard", 0xFF9E7A0F},
    {SlideBackground::chestnut, "chestnut", "Chestnut", 0xFF7A3B1E},
    {SlideBackground::plum, "plum", "Plum", 0xFF6B2C4F},
    {SlideBackground::cocoa, "cocoa", "Cocoa", 0xFF5A3A2A},
    {SlideBackground::espresso, "espresso", "Espresso", 0xFF3B2A22},
};

struct SizeName {
  HeadlineSize member;
  const char* key;
  const char* label;
  double factor;
};

// The factors scale a base size held elsewhere: a base of 50 gives 37 for small, 50 for medium, 66
// for large and 84 for extra large.
constexpr SizeName kSizeNames[] = {
    {HeadlineSize::small, "small", "Small", 0.74},
    {HeadlineSize::medium, "medium", "Medium", 1.0},
    {HeadlineSize::large, "large", "Large", 1.32},
    {HeadlineSize::xlarge, "xlarge", "Extra large", 1.68},
};

constexpr Named<TextPlace> kPlaceNames[] = {
    {TextPlace::top, "top", "Top"},
    {TextPlace::middle, "middle", "Middle"},
    {TextPlace::bottom, "bottom", "Bottom"},
};

constexpr Named<TextLineUp> kLineUpNames[] = {
    {TextLineUp::left, "left", "Left"},
    {TextLineUp::centre, "centre", "Centre"},
};

// Here "none" is a member with its own key, and also what an unknown key reads as.
constexpr Named<BannerPosition> kPositionNames[] = {
    {BannerPosition::none, "none", "None"},
    {BannerPosition::left, "left", "Left"},
    {BannerPosition::right, "right", "Right"},
    {BannerPosition::bottom, "bottom", "Bottom"},
};

// Unlike the banner position, "none" must be stored explicitly to take effect: an unknown or
// missing key reads as fade.
constexpr Named<BannerAnimation> kAnimationNames[] = {
    {BannerAnimation::fade, "fade", "Fade"},
    {BannerAnimation::slide, "slide", "Slide"},
    {BannerAnimation::none, "none", "None"},
};

// Several keys differ from the C++ names, such as "was_now" for wasNow. Changing a key makes
// slides already stored with it read as having no template.
constexpr Named<DisplayTemplate> kTemplateNames[] = {
    {DisplayTemplate::roundel, "roundel", "Price roundel"},
    {DisplayTemplate::wasNow, "was_now", "Was and now"},
    {DisplayTemplate::bigDeal, "big_deal", "Big deal"},
    {DisplayTemplate::mealDeal, "meal_deal", "Meal deal"},
    {DisplayTemplate::memberPrice, "member_price", "Member price"},
    {DisplayTemplate::message, "message", "Message"},
};

// Every table lists every member, so the lookup always finds one; the first
// entry only stands in to keep the compiler sure of a return.
template <class Table, class E>
const auto& entryOf(const Table& table, E member) {
  // Returns a reference into the table itself, which stays valid because the tables live as long
  // as the program.
  for (const auto& entry : table) {
    if (entry.member == member) return entry;
  }
  return table[0];
}

// The reverse of entryOf, by key. It reports a miss as none instead of picking a default, so each
// caller below decides what an unknown key means.
template <class Table>
auto memberOf(const Table& table, const std::optional<QString>& key) -> std::optional<decltype(table[0].member)> {
  if (!key) return std::nullopt;
  for (const auto& entry : table) {
    // An exact comparison: "burnt_orange" is found, "Burnt_Orange" and "burnt_orange " are not.
    if (*key == QLatin1String(entry.key)) return entry.member;
  }
  return std::nullopt;
}

}  // namespace

// These functions read the table texts as Latin-1. A label with characters beyond ASCII, saved as
// UTF-8 in the source, would come out garbled.
QString key(SlideKind kind) { return QLatin1String(entryOf(kKindNames, kind).key); }
QString label(SlideKind kind) { return QLatin1String(entryOf(kKindNames, kind).label); }
QString key(SlideBackground background) { return QLatin1String(entryOf(kBackgroundNames, background).key); }
QString label(SlideBackground background) { return QLatin1String(entryOf(kBackgroundNames, background).label); }
QString key(HeadlineSize size) { return QLatin1String(entryOf(kSizeNames, size).key); }
QString label(HeadlineSize size) { return QLatin1String(entryOf(kSizeNames, size).label); }
QString key(TextPlace place) { return QLatin1String(entryOf(kPlaceNames, place).key); }
QString label(TextPlace place) { return QLatin1String(entryOf(kPlaceNames, place).label); }
QString key(TextLineUp lineUp) { return QLatin1String(entryOf(kLineUpNames, lineUp).key); }
QString label(TextLineUp lineUp) { return QLatin1String(entryOf(kLineUpNames, lineUp).label); }
QString key(BannerPosition position) { return QLatin1String(entryOf(kPositionNames, position).key); }
QString label(BannerPosition position) { return QLatin1String(entryOf(kPositionNames, position).label); }
QString key(BannerAnimation animation) { return QLatin1String(entryOf(kAnimationNames, animation).key); }
QString label(BannerAnimation animation) { return QLatin1String(entryOf(kAnimationNames, animation).label); }
QString key(DisplayTemplate displayTemplate) { return QLatin1String(entryOf(kTemplateNames, displayTemplate).key); }
QString label(DisplayTemplate displayTemplate) { return QLatin1String(entryOf(kTemplateNames, displayTemplate).label); }

// In this and the following lookups a missing key and an unknown one end alike, in the value_or
// default. It is named each time because it is often not the table's first row, as with medium and
// bottom.
SlideKind slideKindFromKey(const std::optional<QString>& key) {
  return memberOf(kKindNames, key).value_or(SlideKind::text);
}
// Slide::fromJson calls this only when a background is present, so there ink stands for an unknown
// name and a missing background stays unset.
SlideBackground slideBackgroundFromKey(const std::optional<QString>& key) {
  return memberOf(kBackgroundNames, key).value_or(SlideBackground::ink);
}
HeadlineSize headlineSizeFromKey(const std::optional<QString>& key) {
  return memberOf(kSizeNames, key).value_or(HeadlineSize::medium);
}
TextPlace textPlaceFromKey(const std::optional<QString>& key) {
  return memberOf(kPlaceNames, key).value_or(TextPlace::bottom);
}
TextLineUp textLineUpFromKey(const std::optional<QString>& key) {
  return memberOf(kLineUpNames, key).value_or(TextLineUp::left);
}
BannerPosition bannerPositionFromKey(const std::optional<QString>& key) {
  return memberOf(kPositionNames, key).value_or(BannerPosition::none);
}
BannerAnimation bannerAnimationFromKey(const std::optional<QString>& key) {
  return memberOf(kAnimationNames, key).value_or(BannerAnimation::fade);
}
// The optional is passed on without a default, so callers can tell that no known template was
// chosen.
std::optional<DisplayTemplate> displayTemplateFromKey(const std::optional<QString>& key) {
  return memberOf(kTemplateNames, key);
}

// This fromRgb overload ignores the alpha byte and gives an opaque colour, whatever the table's
// top byte says.
QColor colourOf(SlideBackground background) { return QColor::fromRgb(entryOf(kBackgroundNames, background).colour); }

double factorOf(HeadlineSize size) { return entryOf(kSizeNames, size).factor; }

QColor defaultDisplayColour() { return QColor::fromRgb(0xF4, 0xEF, 0xE6); }

QColor displayColourOf(const std::optional<QString>& text) {
  // Missing text and text that is no colour both come back from colourFromHex as none, so one
  // value_or covers them.
  return colourFromHex(text).value_or(defaultDisplayColour());
}
