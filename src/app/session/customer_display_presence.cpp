/*
 * Works out the display's light from whether a screen is there now, whether one was seen in this
 * run and whether the display was reported as not answering, and tells listeners when one of these
 * changes.
 */
#include "app/session/customer_display_presence.h"

CustomerDisplayPresence::CustomerDisplayPresence(std::function<QList<MonitorInfo>()> monitors,
                                                 std::function<std::optional<QString>()> chosen, QObject* parent)
    : ValueNotifier(parent), _monitors(std::move(monitors)), _chosen(std::move(chosen)) {
  recheck();
}

DeviceLight CustomerDisplayPresence::light() const {
  if (notAnswering()) return DeviceLight{.light = Light::problem, .words = QStringLiteral("Not answering")};
  return displayLight(true, true, _hasScreen, _seen);
}

void CustomerDisplayPresence::setNotAnswering(bool notAnswering) {
  if (_notAnswering == notAnswering) return;
  _notAnswering = notAnswering;
  emit changed();
}

void CustomerDisplayPresence::recheck() {
  const bool wasPresent = present();
  const bool hadScreen = _hasScreen;
  _hasScreen = pickDisplayMonitor(_monitors ? _monitors() : QList<MonitorInfo>{}, _chosen ? _chosen() : std::nullopt)
                   .has_value();
  // Not cleared again: when the screen goes, present() stays true, so _hasScreen is compared below
  // as well.
  if (_hasScreen) _seen = true;
  if (present() != wasPresent || _hasScreen != hadScreen) emit changed();
}
