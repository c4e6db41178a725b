// The small enumerations that describe a customer display slide and its look.
// Each member is stored, sent and read back by its key; a key that names no
// member reads as the enumeration's default, so a slide written by a newer
// back office still shows.
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// What a slide shows.
enum class SlideKind { image, video, text, promotion };

// The named background colours of text and promotion slides.
enum class SlideBackground {
  ink,
  green,
  blue,
  amber,
  red,
  purple,
  brick,
  terracotta,
  burntOrange,
  mustard,
  chestnut,
  plum,
  cocoa,
  espresso,
};

// The size of a text slide's headline.
enum class HeadlineSize { small, medium, large, xlarge };

// Where a text slide's words stand, top to bottom.
enum class TextPlace { top, middle, bottom };

// How a text slide's words line up across.
enum class TextLineUp { left, centre };

// Where the sale slides stand beside the basket; none shows no banners.
enum class BannerPosition { none, left, right, bottom };

// How one slide gives way to the next.
enum class BannerAnimation { fade, slide, none };

// The look of a promotion slide.
enum class DisplayTemplate { roundel, wasNow, bigDeal, mealDeal, memberPrice, message };

// Every member, in declaration order (the order pickers offer them in).
inline constexpr std::array kSlideKinds{SlideKind::image, SlideKind::video, SlideKind::text, SlideKind::promotion};
inline constexpr std::array kSlideBackgrounds{
    SlideBackground::ink,        SlideBackground::green,       SlideBackground::blue,    SlideBackground::amber,
    SlideBackground::red,        SlideBackground::purple,      SlideBackground::brick,   SlideBackground::terracotta,
    SlideBackground::burntOrange, SlideBackground::mustard,    SlideBackground::chestnut, SlideBackground::plum,
    SlideBackground::cocoa,      SlideBackground::espresso,
};
inline constexpr std::array kHeadlineSizes{HeadlineSize::small, HeadlineSize::medium, HeadlineSize::large,
                                           HeadlineSize::xlarge};
inline constexpr std::array kTextPlaces{TextPlace::top, TextPlace::middle, TextPlace::bottom};
inline constexpr std::array kTextLineUps{TextLineUp::left, TextLineUp::centre};
inline constexpr std::array kBannerPositions{BannerPosition::none, BannerPosition::left, BannerPosition::right,
                                             BannerPosition::bottom};
inline constexpr std::array kBannerAnimations{BannerAnimation::fade, BannerAnimation::slide, BannerAnimation::none};
inline constexpr std::array kDisplayTemplates{DisplayTemplate::roundel,  DisplayTemplate::wasNow,
                                              DisplayTemplate::bigDeal,  DisplayTemplate::mealDeal,
                                              DisplayTemplate::memberPrice, DisplayTemplate::message};

// The stored key ("burnt_orange", "was_now", …) and the short human name.
[[nodiscard]] QString key(SlideKind kind);
[[nodiscard]] QString label(SlideKind kind);
[[nodiscard]] QString key(SlideBackground background);
[[nodiscard]] QString label(SlideBackground background);
[[nodiscard]] QString key(HeadlineSize size);
[[nodiscard]] QString label(HeadlineSize size);
[[nodiscard]] QString key(TextPlace place);
[[nodiscard]] QString label(TextPlace place);
[[nodiscard]] QString key(TextLineUp lineUp);
[[nodiscard]] QString label(TextLineUp lineUp);
[[nodiscard]] QString key(BannerPosition position);
[[nodiscard]] QString label(BannerPosition position);
[[nodiscard]] QString key(BannerAnimation animation);
[[nodiscard]] QString label(BannerAnimation animation);
[[nodiscard]] QString key(DisplayTemplate displayTemplate);
[[nodiscard]] QString label(DisplayTemplate displayTemplate);

// The member whose key equals the text exactly (case matters, no trimming);
// none, or a text that is no key, gives the default: text, ink, medium,
// bottom, left, none and fade.
[[nodiscard]] SlideKind slideKindFromKey(const std::optional<QString>& key);
[[nodiscard]] SlideBackground slideBackgroundFromKey(const std::optional<QString>& key);
[[nodiscard]] HeadlineSize headlineSizeFromKey(const std::optional<QString>& key);
[[nodiscard]] TextPlace textPlaceFromKey(const std::optional<QString>& key);
[[nodiscard]] TextLineUp textLineUpFromKey(const std::optional<QString>& key);
[[nodiscard]] BannerPosition bannerPositionFromKey(const std::optional<QString>& key);
[[nodiscard]] BannerAnimation bannerAnimationFromKey(const std::optional<QString>& key);
// A promotion slide without a known template has none: there is no default look.
[[nodiscard]] std::optional<DisplayTemplate> displayTemplateFromKey(const std::optional<QString>& key);

// The opaque colour of a named background (#0A0A0A for ink, …).
[[nodiscard]] QColor colourOf(SlideBackground background);
// What the base headline size is multiplied by (0.74 for small … 1.68 for extra large).
[[nodiscard]] double factorOf(HeadlineSize size);

// The display colour when the shop has set none it can use: #F4EFE6.
[[nodiscard]] QColor defaultDisplayColour();
// The shop's brand colour from its settings text ("#" and six hex digits,
// either case, surrounding blanks ignored); anything else gives #F4EFE6.
[[nodiscard]] QColor displayColourOf(const std::optional<QString>& text);
