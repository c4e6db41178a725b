/*
 * Holds the state of a month calendar and hands the outcome to a waiting coroutine. The shown
 * month and the picked day are separate: shift moves one, pick sets the other, and both emit
 * changed so that the cells are read again. choose and dismiss end in finish, whose closed signal
 * resumes showPosDatePicker.
 */
#include "features/receipt/presentation/history/date_picker_controller.h"

#include <QLocale>
#include <QPointer>
#include <QQuickItem>
#include <QVariantMap>

#include <qcoro/qcorosignal.h>

#include "features/receipt/domain/history/picker_rules.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/dialog_opening.h"

// _month is kept on the first day of its month, here and by shiftMonth. The initial day counts as
// picked, so choosing at once returns it.
DatePickerController::DatePickerController(QDate first, QDate initial, QDate last, QDate today, QObject* parent)
    : QObject(parent),
      _first(first),
      _last(last),
      _today(today),
      _picked(initial),
      _month(initial.year(), initial.month(), 1) {}

QString DatePickerController::monthTitle() const {
  return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(_month, QStringLiteral("MMMM yyyy"));
}

bool DatePickerController::canGoBack() const { return !sameMonth(_month, _first) && _month > _first; }

// The month check is needed because _month is a first day: with 20 March as the last day, 1 March
// is earlier, yet no later month may be shown.
bool DatePickerController::canGoForward() const { return !sameMonth(_month, _last) && _month < _last; }

QStringList DatePickerController::dayNames() const {
  return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
          QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
}

QVariantList DatePickerController::cells() const {
  QVariantList cells;
  // March 2025 starts on a Saturday, so five blank cells come before its first day.
  for (int n = 0; n < leadingBlankDays(_month); ++n) cells << QVariantMap{{"blank", true}};
  const int days = daysInMonthOf(_month.year(), _month.month());
  for (int day = 1; day <= days; ++day) {
    const QDate date(_month.year(), _month.month(), day);
    const QString iso = date.toString(Qt::ISODate);
    cells << QVariantMap{{"blank", false},
                         {"key", QStringLiteral("date-picker-") + iso},
                         {"date", iso},
                         {"day", day},
                         {"enabled", dayAllowed(date, _first, _last)},
                         {"picked", date == _picked},
                         {"today", date == _today}};
  }
  return cells;
}

// The range is not checked here; canGoBack and canGoForward report it, and days outside it get
// cells that are not enabled.
void DatePickerController::shift(int delta) {
  _month = shiftMonth(_month, delta);
  emit changed();
}

void DatePickerController::pick(const QString& date) {
  const QDate day = QDate::fromString(date, Qt::ISODate);
  if (!day.isValid() || !dayAllowed(day, _first, _last)) return;
  _picked = day;
  emit changed();
}

void DatePickerController::choose() { finish(_picked); }

void DatePickerController::dismiss() { finish(std::nullopt); }

void DatePickerController::finish(std::optional<QDate> result) {
  // The first close wins. The result is stored before closed is emitted, because the waiting
  // coroutine reads it on resuming.
  if (_closed) return;
  _closed = true;
  _result = result;
  emit closed();
}

QCoro::Task<std::optional<QDate>> showPosDatePicker(QQuickItem* over, QDate first, QDate initial, QDate last) {
  auto* controller = new DatePickerController(first, initial, last, shopNow().date());
  // Controller and dialog may be destroyed during the wait, so both are held by guarded pointers;
  // a lost controller counts as no day chosen.
  QPointer<DatePickerController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Receipt/presentation/history/DatePickerDialog.qml"), controller, "the date picker");
  co_await qCoro(controller, &DatePickerController::closed);
  const std::optional<QDate> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
