// The question shown instead of holding a sale when the shop's limit of
// sales on hold is already met.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class QQuickItem;

// "There is already a sale on hold." or "There are already n sales on hold."
[[nodiscard]] QString holdLimitText(qint64 held);

class HoldLimitController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showHoldLimitDialog")
  Q_PROPERTY(QString message READ message CONSTANT)

 public:
  explicit HoldLimitController(qint64 held, QObject* parent = nullptr);

  [[nodiscard]] QString message() const { return holdLimitText(_held); }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] bool recallChosen() const { return _recall; }

  Q_INVOKABLE void recall();
  Q_INVOKABLE void dismiss();

 signals:
  void closed();

 private:
  qint64 _held = 0;
  bool _closed = false;
  bool _recall = false;
};

// True when staff chose to recall a held sale instead.
QCoro::Task<bool> showHoldLimitDialog(QQuickItem* over, qint64 held);
