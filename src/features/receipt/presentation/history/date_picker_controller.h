// The touch date picker: a month calendar with large day cells between a
// first and a last allowed day. It closes with the picked day on "Choose",
// or with none.
#pragma once

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

#include <qcoro/qcorotask.h>

class QQuickItem;

class DatePickerController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the screen that asks for a day")
  // "March 2025".
  Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
  Q_PROPERTY(QStringList dayNames READ dayNames CONSTANT)
  // The shown month's cells in order: the empty ones first ({blank: true}),
  // then each day ({key, day, date, enabled, picked, today}).
  Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)

 public:
  // Only the calendar dates count. `today` is the shop's date.
  DatePickerController(QDate first, QDate initial, QDate last, QDate today, QObject* parent = nullptr);

  [[nodiscard]] QString monthTitle() const;
  [[nodiscard]] bool canGoBack() const;
  [[nodiscard]] bool canGoForward() const;
  [[nodiscard]] QStringList dayNames() const;
  [[nodiscard]] QVariantList cells() const;
  [[nodiscard]] QDate picked() const { return _picked; }
  [[nodiscard]] QDate month() const { return _month; }
  [[nodiscard]] const std::optional<QDate>& result() const { return _result; }
  [[nodiscard]] bool isClosed() const { return _closed; }

  // Shows the month `delta` months on; the picked day stays.
  Q_INVOKABLE void shift(int delta);
  // Picks a day ("yyyy-MM-dd") of the allowed range; others are ignored.
  Q_INVOKABLE void pick(const QString& date);
  Q_INVOKABLE void choose();
  // Closed without choosing: by "Close" or a tap outside.
  Q_INVOKABLE void dismiss();

 signals:
  void changed();
  void closed();

 private:
  void finish(std::optional<QDate> result);

  QDate _first;
  QDate _last;
  QDate _today;
  QDate _picked;
  QDate _month;
  std::optional<QDate> _result;
  bool _closed = false;
};

// Shows the picker over the screen `over` is in; the day chosen, or none.
QCoro::Task<std::optional<QDate>> showPosDatePicker(QQuickItem* over, QDate first, QDate initial, QDate last);
