// The change of cashier: the person leaving the till counts the drawer and
// hands over; the shift stays open and the next person signs in. Answers
// true when the hand-over was recorded, false for "Not now" or "Close", and
// none when closed with the back action.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/shift/presentation/count_screen_inputs.h"
#include "features/shift/presentation/denomination_counter.h"

class QQuickItem;

class ChangeCashierController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by showChangeCashierDialog")
  Q_PROPERTY(QString place READ place CONSTANT)
  Q_PROPERTY(bool inTraining READ inTraining CONSTANT)
  Q_PROPERTY(Face face READ face NOTIFY stateChanged)
  Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY stateChanged)
  Q_PROPERTY(DenominationCounter* counter READ counter NOTIFY stateChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
  Q_PROPERTY(QString handOverLabel READ handOverLabel NOTIFY stateChanged)
  Q_PROPERTY(bool canHandOver READ canHandOver NOTIFY stateChanged)
  Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)

 public:
  // Reading how the shop counts cash, the read failed, or counting the drawer.
  enum class Face { Loading, Failed, Counting };
  Q_ENUM(Face)

  explicit ChangeCashierController(CountScreenInputs inputs, QObject* parent = nullptr);

  [[nodiscard]] QString place() const;
  [[nodiscard]] bool inTraining() const;
  [[nodiscard]] Face face() const;
  [[nodiscard]] QString loadFailure() const { return _loadFailure.value_or(QString()); }
  [[nodiscard]] DenominationCounter* counter() const { return _counter; }
  [[nodiscard]] bool busy() const { return _busy; }
  [[nodiscard]] QString handOverLabel() const {
    return _busy ? QStringLiteral("Saving…") : QStringLiteral("Hand over");
  }
  [[nodiscard]] bool canHandOver() const { return !_busy && _counter && _count.complete; }
  [[nodiscard]] QString failure() const { return _failure.value_or(QString()); }
  [[nodiscard]] const CountedCash& count() const { return _count; }
  [[nodiscard]] bool isClosed() const { return _closed; }
  [[nodiscard]] const std::optional<bool>& result() const { return _result; }

  Q_INVOKABLE void handOver();
  QCoro::Task<> runHandOver();
  // "Not now", and "Close" of a failed load: closes with false.
  Q_INVOKABLE void notNow();
  // "Try again" of a failed load.
  Q_INVOKABLE void tryAgain();
  // The back action: closes with no answer, unless a save is running.
  Q_INVOKABLE void back();

 signals:
  void stateChanged();
  void closed();

 private:
  QCoro::Task<> loadCounting();
  void finish(std::optional<bool> result);

  CountScreenInputs _inputs;
  QPointer<DenominationCounter> _counter;
  std::optional<QString> _loadFailure;
  CountedCash _count;
  bool _busy = false;
  std::optional<QString> _failure;
  // The hand-over was refused on a shift closed elsewhere, and its count kept.
  bool _shiftClosedElsewhere = false;
  bool _closed = false;
  std::optional<bool> _result;
};

// Shows the dialog full-screen over the screen `over` is in.
QCoro::Task<std::optional<bool>> showChangeCashierDialog(QQuickItem* over, CountScreenInputs inputs);
