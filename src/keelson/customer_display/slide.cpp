// A slide's JSON and row forms, its title, and when it has finished showing.
#include "keelson/customer_display/slide.h"

#include "keelson/theme/key_colours.h"

namespace {

// Exactly "#" and six hex digits: a background written as a colour, not a name.
bool isColourText(const QString& text) {
  // The length is tested first, so text[0] is never read from an empty text.
  if (text.size() != 7 || text[0] != QLatin1Char('#')) return false;
  for (qsizetype i = 1; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!hex) return false;
  }
  return true;
}

// A field that is not found counts as false. Only a JSON boolean is accepted, so the 1 or 0 that
// toRow writes for "own" would throw here.
bool flagOf(const OrderedJson& json, const char* key) {
  const OrderedJson* value = fieldOf(json, key);
  if (!value) return false;
  if (!value->is_boolean()) {
    throw JsonTypeError(std::string("\"") + key + "\" should be true or false, not " + value->type_name());
  }
  return value->get<bool>();
}

// No text gives no date, but text that does not parse throws, so a bad date is not mistaken for an
// open-ended slide.
std::optional<ShopDateTime> dateOf(const OrderedJson& json, const char* key) {
  const std::optional<QString> text = optionalText(json, key);
  if (!text) return std::nullopt;
  const std::optional<Instant> instant = parseDateTime(*text);
  if (!instant) throw JsonTypeError(std::string("\"") + key + "\" should be an ISO-8601 date-time");
  return shopTime(*instant);
}

// Only a missing text becomes null; an empty one is still written as text.
OrderedJson textOrNull(const std::optional<QString>& text) {
  return text ? OrderedJson(jsonText(*text)) : OrderedJson();
}

// The row form holds times to the millisecond, as the database does.
OrderedJson rowTime(const std::optional<ShopDateTime>& time) {
  if (!time) return OrderedJson();
  // Floor cuts towards the earlier moment and never rounds up: 12:00:00.1239 becomes 12:00:00.123.
  // toJson passes its times on without this cut.
  return jsonText(isoNow(std::chrono::floor<std::chrono::milliseconds>(time->instant)));
}

// Both forms share one JSON field and the hex colour wins when both are set. On reading, the "#"
// form tells them apart again.
OrderedJson backgroundOf(const Slide& slide) {
  if (slide.backgroundHex) return jsonText(*slide.backgroundHex);
  if (slide.background) return jsonText(key(*slide.background));
  return OrderedJson();
}

bool showsMedia(SlideKind kind) { return kind == SlideKind::image || kind == SlideKind::video; }

}  // namespace

Slide Slide::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError(std::string("a slide should be an object, not ") + json.type_name());
  Slide slide;
  slide.kind = slideKindFromKey(optionalText(json, "kind"));
  slide.seconds = optionalWhole(json, "seconds").value_or(8);
  slide.mediaKey = optionalText(json, "mediaKey");
  slide.mediaUrl = optionalText(json, "mediaUrl");
  slide.headline = optionalText(json, "headline");
  slide.body = optionalText(json, "body");
  // No background leaves both fields unset. "#1f4e8c" is kept as "#1F4E8C", so slides differing
  // only in letter case compare equal; "#12" is no full colour, so it is looked up as a name and
  // ends as ink.
  if (const std::optional<QString> background = optionalText(json, "background")) {
    if (isColourText(*background)) {
      slide.backgroundHex = background->toUpper();
    } else {
      slide.background = slideBackgroundFromKey(background);
    }
  }
  slide.headlineSize = headlineSizeFromKey(optionalText(json, "headlineSize"));
  slide.textPosition = textPlaceFromKey(optionalText(json, "textPosition"));
  slide.textAlign = textLineUpFromKey(optionalText(json, "textAlign"));
  slide.promotionId = optionalText(json, "promotionId");
  slide.startsAt = dateOf(json, "startsAt");
  slide.endsAt = dateOf(json, "endsAt");
  slide.hidden = flagOf(json, "hidden");
  slide.automatic = flagOf(json, "auto");
  slide.own = flagOf(json, "own");
  slide.displayTemplate = displayTemplateFromKey(optionalText(json, "displayTemplate"));
  return slide;
}

// The media address, the flags and the template are not written for any kind, so a slide read back
// through fromJson has them at their defaults.
OrderedJson Slide::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["kind"] = jsonText(key(kind));
  json["seconds"] = seconds;
  // A date that is not set leaves its key out, where toRow writes null.
  if (startsAt) json["startsAt"] = jsonText(isoNow(startsAt->instant));
  if (endsAt) json["endsAt"] = jsonText(isoNow(endsAt->instant));
  // Shared by text and promotion slides, the two kinds that show words on a background.
  const auto writeLook = [&] {
    json["background"] = backgroundOf(*this);
    json["headlineSize"] = jsonText(key(headlineSize));
    json["textPosition"] = jsonText(key(textPosition));
    json["textAlign"] = jsonText(key(textAlign));
  };
  switch (kind) {
    case SlideKind::image:
    case SlideKind::video:
      json["mediaKey"] = textOrNull(mediaKey);
      break;
    case SlideKind::text:
      json["headline"] = textOrNull(headline);
      json["body"] = textOrNull(body);
      writeLook();
      break;
    case SlideKind::promotion:
      json["promotionId"] = textOrNull(promotionId);
      writeLook();
      break;
  }
  return json;
}

OrderedJson Slide::toRow() const {
  OrderedJson row = OrderedJson::object();
  row["kind"] = jsonText(key(kind));
  row["seconds"] = seconds;
  row["media_url"] = textOrNull(mediaUrl);
  row["headline"] = textOrNull(headline);
  row["body"] = textOrNull(body);
  row["background"] = backgroundOf(*this);
  row["headline_size"] = jsonText(key(headlineSize));
  row["text_position"] = jsonText(key(textPosition));
  row["text_align"] = jsonText(key(textAlign));
  row["promotion_id"] = textOrNull(promotionId);
  row["starts_at"] = rowTime(startsAt);
  row["ends_at"] = rowTime(endsAt);
  // The flag travels as the text "1" or as null, neither a time nor a boolean.
  row["hidden_at"] = hidden ? OrderedJson("1") : OrderedJson();
  row["own"] = own ? 1 : 0;
  row["display_template"] = displayTemplate ? OrderedJson(jsonText(key(*displayTemplate))) : OrderedJson();
  // Of the two forms, only the row carries the template data.
  row["template_data"] = templateData ? templateData->toJson() : OrderedJson();
  return row;
}

// Both values are replaced together, so passing none for either clears it rather than keeping the
// old one.
Slide Slide::withTemplate(std::optional<DisplayTemplate> newTemplate, std::optional<TemplateData> newData) const {
  Slide copy = *this;
  copy.displayTemplate = newTemplate;
  copy.templateData = std::move(newData);
  return copy;
}

QString Slide::title() const {
  if (showsMedia(kind)) {
    if (!mediaKey) return label(kind);
    // "shop/7/cola.png" gives "cola.png". Without a slash lastIndexOf returns -1, so mid starts at
    // 0 and the whole key is the title.
    return mediaKey->mid(mediaKey->lastIndexOf(QLatin1Char('/')) + 1);
  }
  if (!headline) return label(kind);
  const qsizetype lineBreak = headline->indexOf(QLatin1Char('\n'));
  // "Fresh rolls\nBaked daily" gives "Fresh rolls". A headline that is set but empty gives an
  // empty title, not the label.
  return lineBreak < 0 ? *headline : headline->left(lineBreak);
}

// The start is not looked at, so a slide still waiting to begin is not finished. Without an end,
// only hiding finishes a slide, and at the exact end moment it is not finished yet.
bool Slide::finished() const {
  if (hidden) return true;
  return endsAt && endsAt->instant < shopNow().instant;
}

QColor Slide::shownOn(const QColor& fallback) const {
  // A hex text that does not read as a colour falls through to the named background instead of
  // ending the search.
  if (const std::optional<QColor> colour = colourFromHex(backgroundHex)) return *colour;
  if (background) return colourOf(*background);
  return fallback;
}
