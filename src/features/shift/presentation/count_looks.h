// The sizes the count screens' companions choose, as QML sees them.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "features/shift/domain/counted_cash.h"

class CountLooks : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

 public:
  using QObject::QObject;

  // How far the progress bar is filled (0..1).
  Q_INVOKABLE double progressFill(int step, int steps) const { return countProgressFill(step, steps); }
  // A total box 440 wide is 80 high, any other 64.
  Q_INVOKABLE double totalBoxHeight(double width) const { return width == 440 ? 80 : 64; }
  // The counting control is centred and at most this wide.
  Q_INVOKABLE double countingWidth(double available) const { return available < 930 ? available : 930; }
};
