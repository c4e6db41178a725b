// What staff see of starting and ending a training: the approval, the
// question, the getting-ready dialog while the training is prepared, the one
// toast for every failure to start, and the question before leaving.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QQuickItem;

// The question of a start or an exit: its title and its main action's words
// and key, decided here; the dialog only shows them.
class TrainingQuestion : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the training steps")
  Q_PROPERTY(QString question READ question CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
  Q_PROPERTY(QString confirmKey READ confirmKey CONSTANT)
  Q_PROPERTY(QString closeKey READ closeKey CONSTANT)
  Q_PROPERTY(QString dialogKey READ dialogKey CONSTANT)

 public:
  TrainingQuestion(QString question, QString confirmLabel, QString keyPrefix, QObject* parent = nullptr)
      : QObject(parent),
        _question(std::move(question)),
        _confirmLabel(std::move(confirmLabel)),
        _keyPrefix(std::move(keyPrefix)) {}

  [[nodiscard]] const QString& question() const { return _question; }
  [[nodiscard]] const QString& confirmLabel() const { return _confirmLabel; }
  [[nodiscard]] QString confirmKey() const { return _keyPrefix + QStringLiteral("-confirm"); }
  [[nodiscard]] QString closeKey() const { return _keyPrefix + QStringLiteral("-close"); }
  [[nodiscard]] const QString& dialogKey() const { return _keyPrefix; }
  [[nodiscard]] bool confirmed() const { return _confirmed; }

  // The main action.
  Q_INVOKABLE void confirm() { _confirmed = true; }
  // The dialog closed, by its buttons or otherwise.
  Q_INVOKABLE void closed() { emit dialogClosed(); }

 signals:
  void dialogClosed();

 private:
  QString _question;
  QString _confirmLabel;
  QString _keyPrefix;
  bool _confirmed = false;
};

// The dialog up while a training is prepared; only the start takes it down.
class TrainingGettingReady : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the training steps")
  Q_PROPERTY(QString words READ words CONSTANT)

 public:
  using QObject::QObject;
  [[nodiscard]] QString words() const { return QStringLiteral("Getting training mode ready\u2026"); }
};

// Yes only from the main action.
QCoro::Task<bool> askTraining(QQuickItem* over, QString question, QString confirmLabel, QString keyPrefix);

// From the approval of `trainingMode` to the running training, over the
// till's own screen `over`; `till` is the till's container and must outlive
// the task. Every failure ends in the one toast, the till unchanged.
QCoro::Task<void> startTraining(QQuickItem* over, ProviderContainer& till);
// On a screen of a training, asks and on yes ends it, completing once the
// end is done; elsewhere nothing.
QCoro::Task<void> askToExitTraining(QQuickItem* over, ProviderContainer& container);
