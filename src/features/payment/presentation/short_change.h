// "Not enough change": the dialog a pay key opens when the drawer cannot give
// the change of a cash tender. Its three ways on: cash from the safe (a float
// top-up, then the cash is tried again), taking less cash, or going ahead
// anyway; Close leaves the held-back tender as it is.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "features/payment/presentation/payment_dialog.h"

class QQuickItem;

class ShortChangeQuestion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showShortChangeDialog")
  Q_PROPERTY(QString text READ text CONSTANT)

 public:
  enum class Choice { none, topUp, takeLess, goAhead };

  ShortChangeQuestion(QString text, QObject* parent = nullptr) : QObject(parent), _text(std::move(text)) {}
  [[nodiscard]] QString text() const { return _text; }
  [[nodiscard]] Choice choice() const { return _choice; }

  Q_INVOKABLE void topUp() { finish(Choice::topUp); }
  Q_INVOKABLE void takeLess() { finish(Choice::takeLess); }
  Q_INVOKABLE void goAhead() { finish(Choice::goAhead); }
  Q_INVOKABLE void dismiss() { finish(Choice::none); }

 signals:
  void closed();

 private:
  void finish(Choice choice);
  QString _text;
  Choice _choice = Choice::none;
  bool _closed = false;
};

// Shows the payment's held-back cash tender; nothing when none is held back.
QCoro::Task<> showShortChangeDialog(QQuickItem* over, PaymentDialogServices services);
