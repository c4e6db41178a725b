// The display message's JSON form, and slides read from their rows.
#include "keelson/customer_display/display_message.h"

#include <QHash>

#include <exception>

#include "keelson/theme/key_colours.h"

namespace {

struct PhaseName {
  DisplayPhase phase;
  const char* key;
};

// Both directions read this table, so a phase is written with the same text it is recognised by.
constexpr PhaseName kPhaseNames[] = {
    {DisplayPhase::idle, "idle"},
    {DisplayPhase::sale, "sale"},
    {DisplayPhase::thanks, "thanks"},
};

// None becomes an explicit null, which textOrNone reads back as none.
OrderedJson textOrNull(const std::optional<QString>& text) {
  return text ? OrderedJson(jsonText(*text)) : OrderedJson();
}

OrderedJson rowsOf(const QList<Slide>& slides) {
  OrderedJson rows = OrderedJson::array();
  for (const Slide& slide : slides) rows.push_back(slide.toRow());
  return rows;
}

// Thrown for any part of a message that is not as it must be; the decoder
// turns it into "no message".
struct Malformed : std::exception {};

// A missing key reads as null, so callers treat absent and null alike. The result is a reference
// into the object or to the static null, so the object must outlive it.
const OrderedJson& member(const OrderedJson& object, const char* key) {
  static const OrderedJson kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

QString needText(const OrderedJson& value) {
  if (!value.is_string()) throw Malformed();
  return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<QString> textOrNone(const OrderedJson& value) {
  if (value.is_null()) return std::nullopt;
  return needText(value);
}

std::int64_t needWhole(const OrderedJson& value) {
  // Checked before reading because get would turn a fraction such as 1.5 into 1 without complaint.
  if (!isWhole(value)) throw Malformed();
  return value.get<std::int64_t>();
}

bool needFlag(const OrderedJson& value) {
  if (!value.is_boolean()) throw Malformed();
  return value.get<bool>();
}

const OrderedJson& needObject(const OrderedJson& value) {
  if (!value.is_object()) throw Malformed();
  return value;
}

const OrderedJson& needArray(const OrderedJson& value) {
  if (!value.is_array()) throw Malformed();
  return value;
}

// The lenient counterpart of needFlag: missing, null or any other type counts as false and does
// not spoil the message.
bool isTrue(const OrderedJson& value) { return value.is_boolean() && value.get<bool>(); }

// There is no object check here because messageOf calls this only for an object. Once an offer is
// there, its product, deal and step must all be texts, or the whole message is refused.
DisplayOffer offerOf(const OrderedJson& json) {
  DisplayOffer offer;
  offer.product = needText(member(json, "product"));
  offer.deal = needText(member(json, "deal"));
  offer.step = needText(member(json, "step"));
  offer.group = textOrNone(member(json, "group"));
  offer.prk = isTrue(member(json, "prk"));
  return offer;
}

DisplayLine lineOf(const OrderedJson& json) {
  needObject(json);
  DisplayLine line;
  line.name = needText(member(json, "name"));
  line.pence = needWhole(member(json, "pence"));
  line.saving = needFlag(member(json, "saving"));
  const OrderedJson& qty = member(json, "qty");
  line.qty = qty.is_null() ? (line.saving ? 0 : 1) : needWhole(qty);
  return line;
}

DisplayPayment paymentOf(const OrderedJson& json) {
  needObject(json);
  return {needText(member(json, "method")), needWhole(member(json, "pence"))};
}

TillDisplaySettings settingsOf(const OrderedJson& json) {
  TillDisplaySettings settings;
  settings.showSavings = needFlag(member(json, "showSavings"));
  settings.palette = isTrue(member(json, "dark")) ? PosPalette::dark : PosPalette::light;
  settings.saleBanners = bannerPositionFromKey(textOrNone(member(json, "saleBanners")));
  settings.thankYou = textOrNone(member(json, "thankYou"));
  settings.thankYouSeconds = needWhole(member(json, "thankYouSeconds"));
  const OrderedJson& qr = member(json, "thankYouQr");
  // A missing flag means the QR code is on; a value that is neither null nor a flag is still
  // refused.
  settings.thankYouQr = qr.is_null() ? true : needFlag(qr);
  // These two are applied by the till before it sends, so they stay at their defaults here.
  settings.idlePromotions = true;
  settings.idleSeconds = 8;
  return settings;
}

QList<Slide> slidesOf(const OrderedJson& json) {
  QList<Slide> slides;
  for (const OrderedJson& row : needArray(json)) slides.append(slideOfRow(needObject(row)));
  return slides;
}

// Builds the whole message or throws, so a half-read one never reaches the display. Phase,
// settings, lines, payments and both slide lists must be there, since a missing one reads as null
// and fails its type check. The texts read through textOrNone may be missing, but must be text
// when given.
DisplayMessage messageOf(const OrderedJson& json) {
  needObject(json);
  const OrderedJson& settings = needObject(member(json, "settings"));

  DisplayMessage message;
  DisplaySnapshot& snapshot = message.snapshot;
  const std::optional<DisplayPhase> phase = displayPhaseFromKey(needText(member(json, "phase")));
  // A phase this table does not know spoils the message; it is not taken as idle.
  if (!phase) throw Malformed();
  snapshot.phase = *phase;
  snapshot.qr = textOrNone(member(json, "qr"));
  // An offer that is missing, null or not an object is left out, and the rest of the message still
  // counts.
  if (const OrderedJson& offer = member(json, "offer"); offer.is_object()) snapshot.offer = offerOf(offer);
  for (const OrderedJson& line : needArray(member(json, "lines"))) snapshot.lines.append(lineOf(line));
  for (const OrderedJson& payment : needArray(member(json, "payments"))) snapshot.payments.append(paymentOf(payment));

  DisplayData& data = message.data;
  data.settings = settingsOf(settings);
  data.colour = displayColourOf(textOrNone(member(json, "colour")));
  data.businessName = textOrNone(member(json, "businessName")).value_or(QString());
  data.idle = slidesOf(member(json, "idle"));
  data.idleAnimation = bannerAnimationFromKey(textOrNone(member(json, "idleAnimation")));
  data.sale = slidesOf(member(json, "sale"));
  data.saleAnimation = bannerAnimationFromKey(textOrNone(member(json, "saleAnimation")));
  return message;
}

// Boost's mix: order matters, so two snapshots with the same rows in another order differ.
void mix(std::size_t& hash, std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); }

// None mixes in a fixed number instead of being skipped, so every optional text takes one step in
// the hash.
std::size_t hashOf(const std::optional<QString>& text) { return text ? qHash(*text) : 0x51ed27u; }

}  // namespace

QString key(DisplayPhase phase) {
  for (const PhaseName& name : kPhaseNames) {
    if (name.phase == phase) return QLatin1String(name.key);
  }
  // Reached only for a value outside the enum, since the table has all three phases.
  return QStringLiteral("idle");
}

std::optional<DisplayPhase> displayPhaseFromKey(const QString& text) {
  for (const PhaseName& name : kPhaseNames) {
    if (text == QLatin1String(name.key)) return name.phase;
  }
  return std::nullopt;
}

// Mixes the fields in a fixed order, starting from the seed. The presence of the offer and the row
// counts go in before their contents, so the same values divided differently between lines and
// payments take a different path through the hash.
std::size_t qHash(const DisplaySnapshot& snapshot, std::size_t seed) noexcept {
  std::size_t hash = seed;
  mix(hash, std::size_t(snapshot.phase));
  mix(hash, hashOf(snapshot.qr));
  mix(hash, snapshot.offer.has_value());
  if (const std::optional<DisplayOffer>& offer = snapshot.offer) {
    mix(hash, qHash(offer->product));
    mix(hash, qHash(offer->deal));
    mix(hash, qHash(offer->step));
    mix(hash, hashOf(offer->group));
    mix(hash, offer->prk);
  }
  mix(hash, std::size_t(snapshot.lines.size()));
  for (const DisplayLine& line : snapshot.lines) {
    mix(hash, qHash(line.name));
    mix(hash, qHash(line.qty));
    mix(hash, qHash(line.pence));
    mix(hash, line.saving);
  }
  mix(hash, std::size_t(snapshot.payments.size()));
  for (const DisplayPayment& payment : snapshot.payments) {
    mix(hash, qHash(payment.method));
    mix(hash, qHash(payment.pence));
  }
  return hash;
}

QString encodeDisplayMessage(const DisplaySnapshot& snapshot, const DisplayData& data) {
  OrderedJson json = OrderedJson::object();
  json["phase"] = jsonText(key(snapshot.phase));
  json["qr"] = textOrNull(snapshot.qr);
  // Without an offer the key is left out altogether, while an absent qr is written as null; the
  // decoder reads both as none.
  if (const std::optional<DisplayOffer>& offer = snapshot.offer) {
    OrderedJson entry = OrderedJson::object();
    entry["product"] = jsonText(offer->product);
    entry["deal"] = jsonText(offer->deal);
    entry["step"] = jsonText(offer->step);
    entry["group"] = textOrNull(offer->group);
    entry["prk"] = offer->prk;
    json["offer"] = std::move(entry);
  }
  OrderedJson lines = OrderedJson::array();
  for (const DisplayLine& line : snapshot.lines) {
    OrderedJson entry = OrderedJson::object();
    entry["name"] = jsonText(line.name);
    entry["qty"] = line.qty;
    entry["pence"] = line.pence;
    entry["saving"] = line.saving;
    lines.push_back(std::move(entry));
  }
  json["lines"] = std::move(lines);
  OrderedJson payments = OrderedJson::array();
  for (const DisplayPayment& payment : snapshot.payments) {
    OrderedJson entry = OrderedJson::object();
    entry["method"] = jsonText(payment.method);
    entry["pence"] = payment.pence;
    payments.push_back(std::move(entry));
  }
  json["payments"] = std::move(payments);

  const TillDisplaySettings& settings = data.settings;
  // Holds only what settingsOf reads back, so a setting added here must be added there as well.
  // The palette travels as one "dark" flag, and idlePromotions and idleSeconds are not sent.
  OrderedJson settingsJson = OrderedJson::object();
  settingsJson["showSavings"] = settings.showSavings;
  settingsJson["dark"] = settings.palette == PosPalette::dark;
  settingsJson["saleBanners"] = jsonText(key(settings.saleBanners));
  settingsJson["thankYou"] = textOrNull(settings.thankYou);
  settingsJson["thankYouSeconds"] = settings.thankYouSeconds;
  settingsJson["thankYouQr"] = settings.thankYouQr;
  json["settings"] = std::move(settingsJson);

  json["colour"] = jsonText(colourHex(data.colour));
  json["businessName"] = jsonText(data.businessName);
  // Slides travel as rows, the form slideOfRow reads when the message is decoded.
  json["idle"] = rowsOf(data.idle);
  json["idleAnimation"] = jsonText(key(data.idleAnimation));
  json["sale"] = rowsOf(data.sale);
  json["saleAnimation"] = jsonText(key(data.saleAnimation));
  // A text with a broken surrogate must not stop the display from being fed.
  return QString::fromStdString(json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

std::optional<DisplayMessage> decodeDisplayMessage(const QString& text) {
  // With exceptions switched off, text that is not JSON comes back as a discarded value, which the
  // next line turns into no message.
  const OrderedJson json = OrderedJson::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  try {
    return messageOf(json);
  } catch (const std::exception&) {
    // Malformed, a wrong type inside a slide row, or a number too big to read:
    // the display keeps what it shows until a good message comes.
    return std::nullopt;
  }
}

// Builds a slide from its row in two steps: the plain columns are renamed to the keys
// Slide::fromJson is given, then the template is added on top. It throws for a row that is not an
// object, so a direct caller must be ready for that; decodeDisplayMessage catches whatever
// standard exception comes out of it.
Slide slideOfRow(const OrderedJson& row) {
  if (!row.is_object()) throw JsonTypeError(std::string("a slide row should be an object, not ") + row.type_name());
  static constexpr std::pair<const char*, const char*> kRenames[] = {
      {"kind", "kind"},
      {"seconds", "seconds"},
      {"media_url", "mediaUrl"},
      {"headline", "headline"},
      {"body", "body"},
      {"background", "background"},
      {"headline_size", "headlineSize"},
      {"text_position", "textPosition"},
      {"text_align", "textAlign"},
      {"promotion_id", "promotionId"},
      {"starts_at", "startsAt"},
      {"ends_at", "endsAt"},
  };
  OrderedJson json = OrderedJson::object();
  for (const auto& [rowKey, jsonKey] : kRenames) {
    // Only columns the row has are copied: a null stays a null and a missing column stays missing,
    // so Slide::fromJson can tell them apart.
    if (const auto found = row.find(rowKey); found != row.end()) json[jsonKey] = *found;
  }
  // A hidden slide's row holds when it was hidden; any value at all means hidden.
  json["hidden"] = fieldOf(row, "hidden_at") != nullptr;
  const OrderedJson& own = member(row, "own");
  // The number 1 and a JSON true both count as own; 0, null, text and a missing column do not.
  json["own"] = (own.is_number() && own.get<double>() == 1.0) || isTrue(own);

  const OrderedJson& data = member(row, "template_data");
  std::optional<TemplateData> templateData;
  // Template data that is not an object, such as null or a text, is ignored and the slide is still
  // built, without template data.
  if (data.is_object()) templateData = TemplateData::fromJson(data);
  return Slide::fromJson(json).withTemplate(displayTemplateFromKey(optionalText(row, "display_template")),
                                            std::move(templateData));
}
