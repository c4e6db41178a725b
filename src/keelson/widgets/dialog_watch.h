// Tells whoever listens that one of the till's dialogs came on screen or went:
// every dialog frame reports itself here, so the idle sign-out knows when a
// dialog is open, wherever it was opened from.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QJSEngine;
class QQmlEngine;

class DialogWatch : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  // One for the whole process.
  static DialogWatch* instance();
  static DialogWatch* create(QQmlEngine*, QJSEngine*);

  // A dialog frame became visible, or stopped being visible (or went while visible).
  Q_INVOKABLE void dialogShown() { emit shown(); }
  Q_INVOKABLE void dialogHidden() { emit hidden(); }

 signals:
  void shown();
  void hidden();

 private:
  explicit DialogWatch(QObject* parent = nullptr) : QObject(parent) {}
};
