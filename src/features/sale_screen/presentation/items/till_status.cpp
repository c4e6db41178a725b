/*
 * Builds the icons of the status row as maps for QML, afresh at each read. The printer, scanner,
 * till and card come from the status lights, while the display and cloud use what the setters last
 * stored. A change from either side ends in the one signal changed(), on which both properties are
 * read again.
 */
#include "features/sale_screen/presentation/items/till_status.h"

#include "features/sale_screen/domain/items/status_icons.h"

namespace {

// The name gets a prefix, so "printer" becomes "status-printer"; colours, badge and words depend
// on the light alone.
QVariantMap iconMap(const QString& name, const QString& glyph, const DeviceLight& light) {
  const StatusIconLook look = statusIconLookOf(light);
  return {{QStringLiteral("name"), QStringLiteral("status-") + name},
          {QStringLiteral("glyph"), glyph},
          {QStringLiteral("iconColour"), look.icon},
          {QStringLiteral("badgeColour"), look.badge},
          {QStringLiteral("badgeGlyph"), look.badgeGlyph},
          {QStringLiteral("badgeName"), look.badgeName},
          {QStringLiteral("tooltip"), look.tooltip},
          {QStringLiteral("spoken"), look.spoken}};
}

}  // namespace

TillStatus::TillStatus(StatusLights* lights, QObject* parent) : QObject(parent), _lights(lights) {
  if (_lights) connect(_lights, &StatusLights::changed, this, &TillStatus::changed);
}

QVariantList TillStatus::devices() const {
  // The pointer is null if no lights were given, and turns null by itself when they are destroyed.
  // The list is then empty, without even the display's icon.
  if (!_lights) return {};
  QVariantList icons{iconMap(QStringLiteral("printer"), QStringLiteral("print"), _lights->printer()),
                     iconMap(QStringLiteral("scanner"), QStringLiteral("qr_code_scanner"), _lights->scanner()),
                     iconMap(QStringLiteral("till"), QStringLiteral("point_of_sale"), _lights->till()),
                     iconMap(QStringLiteral("card"), QStringLiteral("credit_card"), _lights->card())};
  if (_displayPresent) icons << iconMap(QStringLiteral("display"), QStringLiteral("desktop_windows"), _display);
  return icons;
}

QVariantMap TillStatus::cloud() const {
  return iconMap(QStringLiteral("cloud"), QStringLiteral("cloud_sync"), cloudLightOf(_online, _problem));
}

void TillStatus::setDisplay(bool present, const DeviceLight& light) {
  _displayPresent = present;
  _display = light;
  emit changed();
}

void TillStatus::setCloud(bool online, bool problem) {
  _online = online;
  _problem = problem;
  emit changed();
}
