// The dialog that shows a person's Staff ID and PIN once, at the moment the
// PIN is made: the till keeps it nowhere and can never show it again.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <cstdint>

#include <qcoro/qcorotask.h>

class QQuickItem;

class PinDialog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showPin")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString staffId READ staffId CONSTANT)
  Q_PROPERTY(QString pin READ pin CONSTANT)

 public:
  PinDialog(QString name, QString pin, std::int64_t staffNumber, QObject* parent = nullptr);

  [[nodiscard]] QString name() const { return _name; }
  [[nodiscard]] QString staffId() const { return _staffId; }
  [[nodiscard]] QString pin() const { return _pin; }
  [[nodiscard]] bool isDone() const { return _done; }

  Q_INVOKABLE void finish();

 signals:
  void done();

 private:
  QString _name;
  QString _staffId;
  QString _pin;
  bool _done = false;
};

// Shows the dialog over `over` and completes once "Done" closed it.
QCoro::Task<> showPin(QQuickItem* over, QString name, QString pin, std::int64_t staffNumber);
