/*
 * Lists the sales on hold and brings the tapped one back as the open sale. A watch on the
 * repository keeps the list current, while staff names are read separately and join the subtitles
 * once they arrive. A recall runs as a coroutine with the busy flag set, which refuses a second
 * tap and a dismissal until it ends. Success stores the left-out names and closes; failure keeps
 * the dialog open with the error. The show function waits for the close signal and answers what
 * was stored.
 */
#include "features/sale_ops/presentation/recall/recall_dialog.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariantMap>

#include <utility>

#include <qcoro/qcorosignal.h>

#include "features/auth/data/staff_repository.h"
#include "features/sale/data/sale_repository.h"
#include "features/sale/session/basket_notifier.h"
#include "features/sale_ops/domain/refund_figures.h"
#include "features/staff_login/domain/staff_code_rules.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/format/shop_time.h"
#include "keelson/widgets/dialog_opening.h"
#include "keelson/widgets/toasts.h"

RecallController::RecallController(std::shared_ptr<SaleRepository> sales, BasketNotifier& notifier,
                                   std::shared_ptr<StaffRepository> staff, std::optional<QString> approverId,
                                   QObject* parent)
    : QObject(parent),
      _sales(std::move(sales)),
      _notifier(&notifier),
      _staff(std::move(staff)),
      _approverId(std::move(approverId)) {
  _watch = _sales->watchParked(
      [this](const QList<HeldSale>& list) {
        _list = list;
        emit listChanged();
      },
      [](const std::exception_ptr& error) { reportError(error, std::nullopt, QStringLiteral("watchParked")); });
  // The task object can be dropped: QCoro starts the coroutine at once and it goes on without it.
  auto loading = _loadNames();
}

// Coroutines hold their own copy of this shared flag, so they can still read it after the
// controller is gone and stop before touching a member.
RecallController::~RecallController() { *_alive = false; }

QCoro::Task<> RecallController::_loadNames() {
  if (!_staff) co_return;
  const std::shared_ptr<bool> alive = _alive;
  try {
    QCoro::Task<QList<StaffMember>> reading = _staff->savedStaff();
    const QList<StaffMember> people = co_await reading;
    if (!*alive) co_return;
    for (const StaffMember& person : people) _names.insert(person.id, pickerName(person));
    emit listChanged();
  } catch (...) {
    // A failed read costs only the names: rows() leaves them out and recalling still works.
    if (*alive) reportError(std::current_exception(), currentStack(), QStringLiteral("names on the held sales"));
  }
}

QVariantList RecallController::rows() const {
  QVariantList rows;
  if (!_list) return rows;
  for (const HeldSale& held : *_list) {
    const QString count = itemCountText(held.itemCount);
    // A label of spaces counts as none. With the label "Blue coat", that is the title and the
    // count opens the subtitle; without one, the count is the title and the subtitle starts at
    // "held 14:05".
    const bool labelled = held.label && !held.label->trimmed().isEmpty();
    QStringList parts;
    if (labelled) parts << count;
    parts << QStringLiteral("held ") + shopTime(held.heldAt).toQDateTime().toString(QStringLiteral("HH:mm"));
    if (_names.contains(held.staffId)) parts << _names.value(held.staffId);
    rows << QVariantMap{{"id", held.id},
                        {"key", QStringLiteral("parked-") + held.id},
                        {"title", labelled ? *held.label : count},
                        {"subtitle", parts.join(QStringLiteral(" · "))},
                        {"total", formatPence(held.totalPence)}};
  }
  return rows;
}

void RecallController::recall(const QString& heldSaleId) { auto recalling = recallSale(heldSaleId); }

QCoro::Task<> RecallController::recallSale(QString heldSaleId) {
  if (_busy || _closed || !_list) co_return;
  // A copy, because the watch may replace _list while the recall is awaited.
  std::optional<HeldSale> held;
  for (const HeldSale& sale : *_list) {
    if (sale.id == heldSaleId) held = sale;
  }
  if (!held) co_return;
  const std::shared_ptr<bool> alive = _alive;
  _busy = true;
  _error.clear();
  emit busyChanged();
  try {
    QCoro::Task<QList<QString>> recalling = _notifier->recall(*held, _approverId);
    const QList<QString> leftOut = co_await recalling;
    if (!*alive || _closed) co_return;
    // Stored before _finish(), because closed() wakes showRecallDialog, which reads it. An empty
    // list still means a sale was recalled; no value means none was.
    _recalled = leftOut;
    _busy = false;
    emit busyChanged();
    _finish();
    co_return;
  } catch (...) {
    if (!*alive || _closed) co_return;
    _error = describeError(std::current_exception(), currentStack(), QStringLiteral("recall a parked sale"));
  }
  _busy = false;
  emit busyChanged();
}

void RecallController::dismiss() {
  if (_busy) return;
  _finish();
}

void RecallController::_finish() {
  // A second call does nothing, so closed() is sent once.
  if (_closed) return;
  _closed = true;
  emit closed();
}

QString leftOutWarning(const QList<QString>& names) {
  return QStringLiteral("Some items are no longer sold, so they were left out: ") + names.join(QStringLiteral(", "));
}

QCoro::Task<std::optional<QList<QString>>> showRecallDialog(QQuickItem* over, std::shared_ptr<SaleRepository> sales,
                                                            BasketNotifier& notifier,
                                                            std::shared_ptr<StaffRepository> staff,
                                                            std::optional<QString> approverId) {
  // Taken now and held weakly: the screen item may be gone when the dialog closes, and the toast
  // needs the window.
  QPointer<QQuickWindow> window(over ? over->window() : nullptr);
  auto* controller = new RecallController(std::move(sales), notifier, std::move(staff), std::move(approverId));
  QPointer<RecallController> alive(controller);
  QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/SaleOps/presentation/recall/RecallDialog.qml"), controller, "the recall dialog");
  co_await qCoro(controller, &RecallController::closed);
  const std::optional<QList<QString>> recalled = alive ? alive->recalled() : std::nullopt;
  if (dialog) dialog->deleteLater();
  if (recalled && !recalled->isEmpty() && window) showToastOn(window, leftOutWarning(*recalled), ToastKind::warning);
  co_return recalled;
}
