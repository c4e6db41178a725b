// The touch time picker: three wheels for the hour (1 to 12), the minute
// and AM or PM. It closes with the time the wheels show on "Choose", or with
// none.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QTime>

#include <optional>

#include <qcoro/qcorotask.h>

#include "features/receipt/domain/history/picker_rules.h"

class QQuickItem;

class TimePickerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen that asks for a time")
  // Wheel positions; the hour and minute wheels' may lie beyond their items.
  Q_PROPERTY(int hour READ hour NOTIFY changed)
  Q_PROPERTY(int minute READ minute NOTIFY changed)
  Q_PROPERTY(int period READ period NOTIFY changed)
  // The wheels' items: "1" to "12", "00" to "59", "AM" and "PM".
  Q_PROPERTY(QStringList hourItems READ hourItems CONSTANT)
  Q_PROPERTY(QStringList minuteItems READ minuteItems CONSTANT)
  Q_PROPERTY(QStringList periodItems READ periodItems CONSTANT)
  // "9:05 AM": what "Choose" gives.
  Q_PROPERTY(QString valueText READ valueText NOTIFY changed)

 public:
  explicit TimePickerController(QTime initial, QObject* parent = nullptr);

  [[nodiscard]] int hour() const { return _wheels.hour; }
  [[nodiscard]] int minute() const { return _wheels.minute; }
  [[nodiscard]] int period() const { return _wheels.period; }
  [[nodiscard]] QStringList hourItems() const { return timeWheelItems().hours; }
  [[nodiscard]] QStringList minuteItems() const { return timeWheelItems().minutes; }
  [[nodiscard]] QStringList periodItems() const { return timeWheelItems().periods; }
  [[nodiscard]] const TimeWheels& wheels() const { return _wheels; }
  [[nodiscard]] QTime value() const { return timeOnWheels(_wheels); }
  [[nodiscard]] QString valueText() const;
  [[nodiscard]] const std::optional<QTime>& result() const { return _result; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // A tap on the item `index` of the wheel "hour", "minute" or "period".
  Q_INVOKABLE void jump(const QString& wheel, int index);
  // Where a drag left the wheel.
  Q_INVOKABLE void turnTo(const QString& wheel, int position);
  Q_INVOKABLE void choose();
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();

 private:
  int* wheel(const QString& name);
  void finish(std::optional<QTime> result);

  TimeWheels _wheels;
  std::optional<QTime> _result;
  bool _closed = false;
};

// Shows the picker over the screen `over` is in; the time chosen, or none.
QCoro::Task<std::optional<QTime>> showPosTimePicker(QQuickItem* over, QTime initial);
