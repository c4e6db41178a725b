/*
 * Answers the training bar's properties by reading the container's providers afresh on each call,
 * so the bar keeps no copy that could go stale. The constructor ties the providers' change signals
 * to the one changed signal, and a move of any of them makes QML read the properties again. The
 * clock takes the same path: a tick sets the till clock provider, whose own signal then refreshes
 * date and time. Calls of shown and hidden must come in pairs, as their count decides when the
 * ticking stops.
 */
#include "app/training/screens/training_bar.h"

#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/session/shop_data_providers.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/provider_container.h"
#include "keelson/theme/orvik_grids.h"
#include "keelson/theme/orvik_style.h"

TrainingBar::TrainingBar(ProviderContainer& container, QObject* parent) : QObject(parent), _container(container) {
  const auto follow = [this](auto* source, auto signal) {
    QObject::connect(source, signal, this, &TrainingBar::changed);
  };
  follow(_container.read(tillIdentityProvider).get(), &ValueNotifier::changed);
  follow(_container.read(currentStaffProvider).get(), &ValueNotifier::changed);
  follow(_container.read(currentShiftProvider).get(), &ValueNotifier::changed);
  follow(_container.read(tillClockProvider).get(), &ValueNotifier::changed);
  follow(_container.read(printerSwitchShownProvider).get(), &ValueNotifier::changed);
  follow(_container.read(printerSwitchProvider).get(), &PrinterSwitch::changed);
  _tick.setInterval(kClockTick);
  QObject::connect(&_tick, &SeamTimer::timeout, this, &TrainingBar::_pushClock);
}

void TrainingBar::shown() {
  // Only the step from 0 to 1 starts the clock; a dialog's bar over the screen's takes the count
  // from 1 to 2 and changes nothing else.
  if (_shown++ > 0) return;
  _pushClock();
  _tick.start();
}

void TrainingBar::hidden() {
  // Without this an unmatched call would leave -1; the next pair would go to 0 and back to -1, and
  // the timer would never be stopped.
  if (_shown == 0) return;
  if (--_shown == 0) _tick.stop();
}

void TrainingBar::_pushClock() {
  // This runs as a timer's slot, and Qt does not support exceptions leaving a slot; after a
  // failure the next tick simply tries again.
  try {
    _container.read(tillClockProvider)->set(tillNow());
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("training clock"));
  }
}

QString TrainingBar::lead() const {
  QString shop;
  if (const auto& till = _container.read(tillIdentityProvider)->value()) {
    shop = till->site.name.isEmpty() ? till->organisationName : till->site.name;
  }
  std::optional<Instant> shiftStart;
  if (const auto& shift = _container.read(currentShiftProvider)->value()) shiftStart = shift->openedAt;
  return orvikLeadFor(OrvikStyle{}, shop, shiftStart);
}

QStringList TrainingBar::segments() const {
  const auto& staff = _container.read(currentStaffProvider)->value();
  const auto& till = _container.read(tillIdentityProvider)->value();
  // With no till identity the second segment keeps its words and lacks the number, so the list has
  // two entries either way.
  return {staff ? staff->name : QString(),
          QStringLiteral("Till No ") + (till ? QString::number(till->tillNumber) : QString())};
}

QVariant TrainingBar::printer() const {
  if (!_container.read(printerSwitchShownProvider)->value()) return {};
  return printerOn() ? QStringLiteral("Printer On") : QStringLiteral("Printer Off");
}

bool TrainingBar::printerOn() const { return _container.read(printerSwitchProvider)->on(); }

QString TrainingBar::date() const {
  return orvikDateOf(shopTime(_container.read(tillClockProvider)->value()).toQDateTime());
}

QString TrainingBar::time() const {
  return orvikTimeOf(shopTime(_container.read(tillClockProvider)->value()).toQDateTime());
}

bool TrainingBar::training() const {
  const auto& till = _container.read(tillIdentityProvider)->value();
  return till && till->training;
}
