// The look of the product keys (the product's photo or a plain coloured key)
// as the organisation's settings give it: read once and kept for every
// screen, read again when dropped (each time the sale screen opens). Until a
// read has answered, and when one fails, the keys show photos.
#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "features/sale/domain/button_look.h"
#include "keelson/platform/value_notifier.h"

class ButtonLookCache : public ValueNotifier {
  Q_OBJECT

 public:
  using Read = std::function<QCoro::Task<ButtonLook>()>;

  // Starts the first read at once.
  explicit ButtonLookCache(Read read, QObject* parent = nullptr);

  // None until a read has answered.
  [[nodiscard]] const std::optional<ButtonLook>& value() const { return _value; }
  // The look to draw the keys in: photo until read.
  [[nodiscard]] ButtonLook look() const { return _value.value_or(ButtonLook::photo); }
  [[nodiscard]] bool reading() const { return _reading; }

  // Forgets the kept look and reads it again; an answer to an earlier read
  // that comes after this is not kept.
  void drop();

 signals:
  // A read has answered (the look may be the same as before).
  void read();

 private:
  QCoro::Task<> load(int generation);

  Read _read;
  std::optional<ButtonLook> _value;
  int _generation = 0;
  bool _reading = false;
};
