/*
 * Provides the single object through which dialog frames announce themselves, kept under C++
 * ownership so no QML engine deletes it.
 */
#include "keelson/widgets/dialog_watch.h"

#include <QQmlEngine>

DialogWatch* DialogWatch::instance() {
  static DialogWatch* watch = new DialogWatch;
  return watch;
}

DialogWatch* DialogWatch::create(QQmlEngine*, QJSEngine*) {
  DialogWatch* watch = instance();
  QQmlEngine::setObjectOwnership(watch, QQmlEngine::CppOwnership);
  return watch;
}
