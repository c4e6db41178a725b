// Lets the Up and Down arrow keys of a keyboard scroll a list on a touch till,
// a step at a time, while the list's screen is the top-most one. Other keys,
// and arrows the list cannot use, go on to whoever else handles them (text
// boxes, the scanner input).
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>

#include "keelson/widgets/window_arrow_keys.h"

// The offset a list moves to from `offset` by `step` (negative: up), kept
// between 0 and the list's greatest offset.
double arrowScrollTarget(double offset, double step, double maxOffset);

class ArrowKeyScroll : public WindowArrowKeys {
  Q_OBJECT
  QML_ELEMENT
  // The scrolling list (a Flickable or ListView) the arrows move.
  Q_PROPERTY(QQuickItem* target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(double step READ step WRITE setStep NOTIFY stepChanged)

 public:
  explicit ArrowKeyScroll(QQuickItem* parent = nullptr);

  [[nodiscard]] QQuickItem* target() const { return _target; }
  void setTarget(QQuickItem* target);
  [[nodiscard]] double step() const { return _step; }
  void setStep(double step);

 signals:
  void targetChanged();
  void stepChanged();

 protected:
  [[nodiscard]] bool takesArrows() const override { return !covered(); }
  bool arrow(int direction) override { return scrollBy(direction * _step); }

 private:
  // Whether a dialog or menu of the window stands over this control.
  [[nodiscard]] bool covered() const;
  bool scrollBy(double step);

  QPointer<QQuickItem> _target;
  double _step = 72;
};
