// One customer display slide: a picture, a video, a text or a promotion, on
// screen for a number of seconds while the till is idle or beside the basket.
// A slide has two map forms: the JSON form, and the row form that is both a
// row of the display_slides table and the slide inside the display message.
#pragma once

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

#include "keelson/customer_display/slide_look.h"
#include "keelson/customer_display/template_data.h"
#include "keelson/format/shop_time.h"
#include "keelson/json_fields.h"

struct Slide {
  SlideKind kind = SlideKind::text;
  // How long the slide stays on screen.
  std::int64_t seconds = 8;
  // The storage key of the picture or video; its last "/" segment names the file.
  std::optional<QString> mediaKey;
  // Where the picture or video is fetched from.
  std::optional<QString> mediaUrl;
  // The big words of a text slide; a promotion slide's promotion name.
  std::optional<QString> headline;
  std::optional<QString> body;
  std::optional<SlideBackground> background;
  // "#RRGGBB" in upper case; when set it stands in place of `background`.
  std::optional<QString> backgroundHex;
  HeadlineSize headlineSize = HeadlineSize::medium;
  TextPlace textPosition = TextPlace::bottom;
  TextLineUp textAlign = TextLineUp::left;
  // The promotion a promotion slide advertises.
  std::optional<QString> promotionId;
  // First moment of showing and end of showing, on the shop's clock.
  std::optional<ShopDateTime> startsAt;
  std::optional<ShopDateTime> endsAt;
  // Switched off.
  bool hidden = false;
  // The JSON form's "auto" flag, carried through; nothing reads it.
  bool automatic = false;
  // The picture is the shop's own upload (shown whole rather than filling the screen).
  bool own = false;
  std::optional<DisplayTemplate> displayTemplate;
  std::optional<TemplateData> templateData;

  bool operator==(const Slide&) const = default;

  // Reads the JSON form. Keys of the enumerations that name no member take
  // the defaults; a value of the wrong type (seconds that are not whole, a
  // background that is not text, a date that is not ISO-8601 text) throws
  // JsonTypeError. The template data is not part of this form.
  static Slide fromJson(const OrderedJson& json);
  // The JSON form: kind, seconds, the dates when set, then the fields the kind uses.
  [[nodiscard]] OrderedJson toJson() const;
  // The row form, every key always written (null when none) in the row's order.
  [[nodiscard]] OrderedJson toRow() const;
  // A copy with the template and its data replaced (either may be none).
  [[nodiscard]] Slide withTemplate(std::optional<DisplayTemplate> displayTemplate,
                                   std::optional<TemplateData> templateData) const;
  // A short name for placeholders: a media slide's file name, another
  // slide's first headline line, else the kind's label.
  [[nodiscard]] QString title() const;
  // Hidden, or its end lies before the shop's current time.
  [[nodiscard]] bool finished() const;
  // The colour the slide's words stand on: the hex background when it reads
  // as a colour, else the named background, else `fallback`.
  [[nodiscard]] QColor shownOn(const QColor& fallback) const;
};
