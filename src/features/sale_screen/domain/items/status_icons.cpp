/*
 * Maps device, cloud and sign-in states to the colours, glyphs and words that the status row and
 * profile dialog show. The cloud's light and the checking light are made here as ordinary device
 * lights, so statusIconLookOf can draw them like the rest. Nothing is stored; a new look has to be
 * asked for when a state changes.
 */
#include "features/sale_screen/domain/items/status_icons.h"

#include "features/auth/domain/staff_member.h"
#include "keelson/theme/pos_color.h"

StatusIconLook statusIconLookOf(const DeviceLight& light) {
  StatusIconLook look;
  look.badgeName = QStringLiteral("badge-") + name(light.light);
  switch (light.light) {
    case Light::active:
      look.icon = PosColor::ink.color();
      look.badge = PosColor::good.color();
      look.badgeGlyph = QStringLiteral("check");
      break;
    case Light::problem:
      look.icon = PosColor::caution.color();
      look.badge = PosColor::caution.color();
      look.badgeGlyph = QStringLiteral("priority_high");
      break;
    case Light::inactive:
      look.icon = PosColor::faint.color();
      look.badge = PosColor::faint.color();
      look.badgeGlyph = QStringLiteral("remove");
      break;
  }
  const QString words = light.words.value_or(QString());
  // An active light that has words still speaks them but shows no tooltip.
  look.tooltip = light.light != Light::active ? words : QString();
  look.spoken = words.isEmpty() ? QStringLiteral("Active") : words;
  return look;
}

// Being offline is tested first, so it hides a sending problem, and the prompt to tap and send
// appears only while online.
DeviceLight cloudLightOf(bool online, bool problem) {
  if (!online) return {Light::inactive, QStringLiteral("Offline")};
  if (problem) return {Light::problem, QStringLiteral("Not sent. Tap to send now")};
  return {Light::active, std::nullopt};
}

DeviceLight checkingLight() { return {Light::inactive, QStringLiteral("Checking")}; }

QString profileTitle(const std::optional<StaffMember>& person) {
  if (!person) return QStringLiteral("Signed in");
  if (person->displayName && !person->displayName->isEmpty()) return *person->displayName;
  return person->name;
}

QString profileSubtitle(const std::optional<StaffMember>& person) {
  if (!person) return {};
  // A role name of the shop's own wins over the built-in words; an empty one counts as missing.
  if (person->roleName && !person->roleName->isEmpty()) return *person->roleName;
  switch (person->role) {
    case StaffRole::owner:
      return QStringLiteral("Admin");
    case StaffRole::manager:
      return QStringLiteral("Manager");
    case StaffRole::cashier:
      return QStringLiteral("Cashier");
  }
  // Reached only by a role value outside the cases above.
  return QStringLiteral("Cashier");
}

ConnectionLook connectionLookOf(bool online, int unsent) {
  // While offline the unsent count makes no difference: the card waits even with 0 unsent.
  if (!online) {
    return {QStringLiteral("cloud_off"),
            QStringLiteral("Offline. Your sales are safe on this till and will send when you’re back online."), true};
  }
  if (unsent > 0) return {QStringLiteral("cloud_upload"), QStringLiteral("Online. Sending your latest sales."), true};
  return {QStringLiteral("cloud_done"), QStringLiteral("Online. Everything is sent."), false};
}
