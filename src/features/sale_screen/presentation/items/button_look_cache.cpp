/*
 * Keeps one look, guarded by a generation number. drop raises the number and starts another load,
 * and a load stores its answer only while its own number is current, so an older, slower read
 * cannot overwrite a newer one.
 */
#include "features/sale_screen/presentation/items/button_look_cache.h"

#include <QPointer>

#include "keelson/errors.h"

ButtonLookCache::ButtonLookCache(Read read, QObject* parent) : ValueNotifier(parent), _read(std::move(read)) {
  QCoro::connect(load(_generation), this, [] {});
}

void ButtonLookCache::drop() {
  ++_generation;
  const bool had = _value.has_value();
  _value.reset();
  if (had) emit changed();
  QCoro::connect(load(_generation), this, [] {});
}

QCoro::Task<> ButtonLookCache::load(int generation) {
  const QPointer<ButtonLookCache> self(this);
  _reading = true;
  ButtonLook look = ButtonLook::photo;
  try {
    if (_read) {
      auto reading = _read();
      look = co_await std::move(reading);
    }
  } catch (...) {
    // The keys still draw: with photos, as they do before the first read.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("read product button look"));
    look = ButtonLook::photo;
  }
  if (!self || generation != _generation) co_return;
  _reading = false;
  // An empty value equals no look, so a first answer of photo still emits changed.
  const bool same = _value == look;
  _value = look;
  if (!same) emit changed();
  emit read();
}
