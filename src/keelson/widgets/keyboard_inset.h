// The height of the on-screen keyboard, for the controls that make room for it
// (dialogs rise above it). 0 while no on-screen keyboard is shown; the touch
// input host sets it as the keyboard opens and closes.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

class QJSEngine;
class QQmlEngine;

class KeyboardInset : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(double height READ height NOTIFY heightChanged)

 public:
  // One value for the whole process.
  static KeyboardInset* instance();
  static KeyboardInset* create(QQmlEngine*, QJSEngine*);

  [[nodiscard]] double height() const { return _height; }
  void setHeight(double height);

 signals:
  void heightChanged();

 private:
  // Only instance() makes one, so QML shares it rather than making its own.
  explicit KeyboardInset(QObject* parent = nullptr) : QObject(parent) {}
  double _height = 0;
};
