/*
 * Holds the positions of three time wheels and turns them into a single result. Taps and drags
 * change a position through wheel() and emit changed, while choose() and dismiss() both end in
 * finish(). Its closed signal resumes showPosTimePicker(), which then reads the result and removes
 * the dialog.
 */
#include "features/receipt/presentation/history/time_picker_controller.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "features/receipt/domain/history/receipt_search_terms.h"
#include "keelson/widgets/dialog_opening.h"

TimePickerController::TimePickerController(QTime initial, QObject* parent)
    : QObject(parent), _wheels(wheelsFor(initial)) {}

QString TimePickerController::valueText() const { return clockText(value()); }

int* TimePickerController::wheel(const QString& name) {
  if (name == QLatin1String("hour")) return &_wheels.hour;
  if (name == QLatin1String("minute")) return &_wheels.minute;
  if (name == QLatin1String("period")) return &_wheels.period;
  return nullptr;
}

void TimePickerController::jump(const QString& name, int index) {
  int* position = wheel(name);
  if (!position) return;
  const bool loops = name != QLatin1String("period");
  const int count = name == QLatin1String("hour") ? 12 : name == QLatin1String("minute") ? 60 : 2;
  *position = wheelTarget(*position, index, count, loops);
  emit changed();
}

// Hour and minute positions are kept as they arrive, even past the last item. The period is held
// to 0 or 1, so a drag that ends at 3 stores 1.
void TimePickerController::turnTo(const QString& name, int position) {
  int* current = wheel(name);
  if (!current || *current == position) return;
  *current = name == QLatin1String("period") ? qBound(0, position, 1) : position;
  emit changed();
}

void TimePickerController::choose() { finish(value()); }

void TimePickerController::dismiss() { finish(std::nullopt); }

void TimePickerController::finish(std::optional<QTime> result) {
  // The first ending wins: a dismiss after a choose leaves the chosen time.
  if (_closed) return;
  _closed = true;
  // Stored before closed is emitted, because the waiting coroutine reads it on resuming.
  _result = result;
  emit closed();
}

QCoro::Task<std::optional<QTime>> showPosTimePicker(QQuickItem* over, QTime initial) {
  auto* controller = new TimePickerController(initial);
  QPointer<TimePickerController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Receipt/presentation/history/TimePickerDialog.qml"), controller, "the time picker");
  co_await qCoro(controller, &TimePickerController::closed);
  // A controller destroyed during the wait counts as no time chosen.
  const std::optional<QTime> result = alive ? alive->result() : std::nullopt;
  if (dialog) dialog->deleteLater();
  co_return result;
}
