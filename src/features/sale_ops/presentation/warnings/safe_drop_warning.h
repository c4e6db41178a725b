// "Take cash to the safe now": the drawer holds more cash than the shop
// allows. Staff choose "Safe drop", or close the warning.
//
// The warning opens by itself as the basket empties, just when the cashier
// may be tapping or scanning for the next sale: a tap in its first moment
// does nothing, and the scanner's keys stay with the sale behind it, whose
// first line takes the warning away.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "keelson/platform/clock.h"

class QQuickItem;

class SafeDropWarningController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showSafeDropWarning")
  // False for the first moment after the warning appears.
  Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

 public:
  // How long a tap on the warning is taken as one meant for the screen under it.
  static constexpr Millis kFirstMoment{800};

  explicit SafeDropWarningController(QObject* parent = nullptr);

  [[nodiscard]] bool settled() const { return _settled; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool safeDropChosen() const { return _safeDrop; }

  // "Safe drop".
  Q_INVOKABLE void safeDrop();
  // "Close", or a tap outside.
  Q_INVOKABLE void dismiss();
  // Taken away unanswered: the sale went on under it.
  void withdraw() { finish(false); }

 signals:
  void settledChanged();
  void closed();

 private:
  void finish(bool safeDrop);

  SeamTimer _settle;
  bool _settled = false;
  bool _closed = false;
  bool _safeDrop = false;
};

// Shows the warning over the screen `over` is in: true when "Safe drop" was
// chosen. `shown`, when given, is pointed at the warning before it opens.
QCoro::Task<bool> showSafeDropWarning(QQuickItem* over, QPointer<SafeDropWarningController>* shown = nullptr);
