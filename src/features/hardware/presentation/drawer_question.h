// "Did the drawer open?", asked when the drawer test cannot tell by itself:
// a small dialog over the screen the System diagnostics came from. "Yes"
// answers yes; "No", Escape or the screen going away answer no. A tap outside
// leaves it open, so a brush of the screen does not fail the test.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/hardware/presentation/hardware_check_session.h"

class QQuickItem;

class DrawerQuestionController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the drawer question")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString yesLabel READ yesLabel CONSTANT)
  Q_PROPERTY(QString noLabel READ noLabel CONSTANT)

 public:
  using QObject::QObject;

  [[nodiscard]] QString title() const { return QStringLiteral("Did the drawer open?"); }
  [[nodiscard]] QString yesLabel() const { return QStringLiteral("Yes"); }
  [[nodiscard]] QString noLabel() const { return QStringLiteral("No"); }
  [[nodiscard]] bool answered() const { return _answered; }
  [[nodiscard]] bool opened() const { return _opened; }

  // The first answer counts: the dialog's own close after a button adds nothing.
  Q_INVOKABLE void answer(bool opened);

 signals:
  void closed();

 private:
  bool _answered = false;
  bool _opened = false;
};

// Asks over `over`, the screen item the System diagnostics opened over; with
// that screen gone nobody can answer, which counts as no.
class ScreenDrawerQuestion final : public DrawerQuestion {
 public:
  explicit ScreenDrawerQuestion(QQuickItem* over);

  QCoro::Task<bool> askDrawerOpened() override;

 private:
  QPointer<QQuickItem> _over;
};
