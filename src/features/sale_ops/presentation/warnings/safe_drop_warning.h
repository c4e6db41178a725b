// "Take cash to the safe now": the drawer holds more cash than the shop
// allows. Staff choose "Safe drop", or close the warning.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <qcoro/qcorotask.h>

class QQuickItem;

class SafeDropWarningController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showSafeDropWarning")

 public:
  using QObject::QObject;

  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool safeDropChosen() const { return _safeDrop; }

  Q_INVOKABLE void safeDrop() { finish(true); }
  // "Close", or a tap outside.
  Q_INVOKABLE void dismiss() { finish(false); }

 signals:
  void closed();

 private:
  void finish(bool safeDrop);

  bool _closed = false;
  bool _safeDrop = false;
};

// Shows the warning over the screen `over` is in: true when "Safe drop" was chosen.
QCoro::Task<bool> showSafeDropWarning(QQuickItem* over);
