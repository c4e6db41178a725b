#include "core/net/outgoing_redaction.h"

#include <QRegularExpression>

#include "core/db/sync/sync_logger.h"
#include "core/hardware/device_log_entry.h"

using Json = nlohmann::ordered_json;

QString redactForOutside(const QString& text) {
  // A PIN given as a field or a parameter ("pin=1234", "\"pin\": \"1234\"",
  // "PIN 1234"): only its digits go, so "PIN pad not connected" still reads.
  static const QRegularExpression pin(QStringLiteral("(\\bpin\\b\"?\\s*[:=]?\\s*\"?)\\d+"),
                                      QRegularExpression::CaseInsensitiveOption);
  // A password, credential or secret named as a field or a parameter.
  static const QRegularExpression namedSecret(
      QStringLiteral("(\\b(?:password|passcode|credential|secret|api[_-]?key)\\b\"?\\s*[:=]\\s*\"?)[^\\s\"',;}&]+"),
      QRegularExpression::CaseInsensitiveOption);
  QString scrubbed = scrubSecrets(redact(text));
  scrubbed.replace(pin, QStringLiteral("\\1…"));
  scrubbed.replace(namedSecret, QStringLiteral("\\1…"));
  return scrubbed;
}

namespace {

// A key whose value is a secret whatever it holds, a number included.
bool namesSecret(const std::string& key) {
  static const QRegularExpression secret(
      QStringLiteral("^(?:pin|passcode|authorization|api[_-]?key)$|password|credential|secret|token"),
      QRegularExpression::CaseInsensitiveOption);
  return secret.match(QString::fromStdString(key)).hasMatch();
}

}  // namespace

Json redactForOutside(const Json& value) {
  if (value.is_string()) return redactForOutside(QString::fromStdString(value.get<std::string>())).toStdString();
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [key, item] : value.items()) {
      // A flag saying whether there is one tells nothing of it.
      const bool hidden = namesSecret(key) && !item.is_null() && !item.is_boolean();
      out[key] = hidden ? Json("…") : redactForOutside(item);
    }
    return out;
  }
  if (value.is_array()) {
    Json out = Json::array();
    for (const Json& item : value) out.push_back(redactForOutside(item));
    return out;
  }
  return value;
}
