/*
 * Holds the newest value of a repository subscription and signals each delivery, so first() can
 * sleep on that signal until a value exists. restart() drops the old subscription and value before
 * subscribing again.
 */
#include "features/shift/presentation/shop_settings_watch.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

#include "features/shift/data/shift_repository.h"
#include "keelson/errors.h"
#include "keelson/platform/signal_wait.h"

ShopSettingsWatch::ShopSettingsWatch(ShiftRepository& shifts, QObject* parent) : QObject(parent), _shifts(shifts) {
  watch();
}

ShopSettingsWatch::~ShopSettingsWatch() = default;

void ShopSettingsWatch::watch() {
  _watch = _shifts.watchTillSettings(
      [this](const TillSettings& settings) {
        _latest = settings;
        emit changed();
      },
      [](const std::exception_ptr& failure) {
        reportError(failure, std::nullopt, QStringLiteral("watchTillSettings"));
      });
}

QCoro::Task<TillSettings> ShopSettingsWatch::first() {
  QPointer<ShopSettingsWatch> self(this);
  while (self && !_latest) co_await nextSignal(this, &ShopSettingsWatch::changed);
  // A watch destroyed during the wait yields default-constructed settings, since its members can
  // no longer be read.
  TillSettings settings;
  if (self) settings = *_latest;
  co_return settings;
}

void ShopSettingsWatch::restart() {
  _watch.reset();
  _latest.reset();
  watch();
}
