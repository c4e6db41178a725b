/*
 * Keeps the person and link state last set and works out the profile's texts and icon from them at
 * each read, so a setter need only store its values and emit changed(), which it does even when
 * nothing differs.
 */
#include "features/sale_screen/presentation/items/till_profile.h"

#include "features/sale_screen/domain/items/status_icons.h"

void TillProfile::setPerson(const std::optional<StaffMember>& person) {
  _person = person;
  emit changed();
}

void TillProfile::setLink(bool online, int unsent, bool canSwitch) {
  _online = online;
  _unsent = unsent;
  _canSwitch = canSwitch;
  emit changed();
}

QString TillProfile::title() const { return profileTitle(_person); }

QString TillProfile::subtitle() const { return profileSubtitle(_person); }

QString TillProfile::connectionIcon() const { return connectionLookOf(_online, _unsent).icon; }

QString TillProfile::connectionText() const { return connectionLookOf(_online, _unsent).text; }

bool TillProfile::connectionWaiting() const { return connectionLookOf(_online, _unsent).waiting; }
