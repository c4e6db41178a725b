/*
 * Converts the key look to and from its stored text, and derives it from the organisation's JSON
 * product fields, falling back to photo unless the list clearly asks for colour.
 */
#include "features/sale/domain/button_look.h"

#include <nlohmann/json.hpp>

QString toText(ButtonLook look) {
  return look == ButtonLook::colour ? QStringLiteral("colour") : QStringLiteral("photo");
}

std::optional<ButtonLook> buttonLookFromText(const QString& name) {
  if (name == u"photo") return ButtonLook::photo;
  if (name == u"colour") return ButtonLook::colour;
  return std::nullopt;
}

ButtonLook buttonLookFromProductFields(const std::optional<QString>& productFields) {
  if (!productFields || productFields->isEmpty()) return ButtonLook::photo;
  // With exceptions turned off, malformed JSON comes back as a discarded value instead of
  // throwing, and the next check catches it.
  const auto fields = nlohmann::json::parse(productFields->toStdString(), nullptr, false);
  if (fields.is_discarded() || !fields.is_array()) return ButtonLook::photo;
  bool colour = false;
  bool photo = false;
  for (const auto& field : fields) {
    if (!field.is_string()) return ButtonLook::photo;  // not a list of texts
    colour = colour || field == "button_colour";
    photo = photo || field == "photo";
  }
  return colour && !photo ? ButtonLook::colour : ButtonLook::photo;
}
