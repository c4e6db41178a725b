/*
 * Keeps the keyboard height in one process-wide object that C++ sets and QML bindings follow.
 */
#include "keelson/widgets/keyboard_inset.h"

#include <QQmlEngine>

KeyboardInset* KeyboardInset::instance() {
  static KeyboardInset* inset = new KeyboardInset;
  return inset;
}

KeyboardInset* KeyboardInset::create(QQmlEngine*, QJSEngine*) {
  KeyboardInset* inset = instance();
  QQmlEngine::setObjectOwnership(inset, QQmlEngine::CppOwnership);
  return inset;
}

void KeyboardInset::setHeight(double height) {
  // Negative heights become 0, and so does NaN, which would otherwise never equal the stored
  // value.
  const double clamped = height > 0 ? height : 0;
  if (clamped == _height) return;
  _height = clamped;
  emit heightChanged();
}
