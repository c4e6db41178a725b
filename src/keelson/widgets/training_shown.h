// Whether a training runs, for the screens that show its status bar
// themselves: the full-screen dialogs of refunds, the X count and the Z.
// The till's root window sets the bar while a training runs; none otherwise.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class TrainingShown : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  // The training status bar's controller, or none outside a training.
  Q_PROPERTY(QObject* bar READ bar WRITE setBar NOTIFY barChanged)

 public:
  using QObject::QObject;

  [[nodiscard]] QObject* bar() const { return _bar; }
  void setBar(QObject* bar);

 signals:
  void barChanged();

 private:
  QPointer<QObject> _bar;
};
