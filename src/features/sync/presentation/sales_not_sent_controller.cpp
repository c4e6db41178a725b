// The "Sync" dialog's texts, its list and its "Send now".
#include "features/sync/presentation/sales_not_sent_controller.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcoro/qcorosignal.h>

#include "features/sync/session/sync_status_notifier.h"
#include "keelson/errors.h"
#include "keelson/format/money.h"
#include "keelson/widgets/dialog_opening.h"

namespace {

// Feeds the dialog from two sources: the status notifier, asked afresh on each read of the online
// state and sync time, and the reader, whose result is kept in the item list until the next read.
// Opening starts a read, and a send is followed by another. Both coroutines hold their own copy of
// the alive flag, because the controller may be destroyed while they wait, and they check it
// before touching a member again.
QString hourMinute(const ShopDateTime& time) { return time.toQDateTime().toString(QStringLiteral("HH:mm")); }

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

QString lastSyncText(std::optional<Instant> lastSync, Instant now) {
  if (!lastSync) return QStringLiteral("Last sync never");
  const ShopDateTime at = shopTime(*lastSync);
  // Both times are compared as shop dates, so a sync at 23:50 on 8 March read at 00:10 on 9 March
  // gives "Last sync 8 Mar 23:50", although only twenty minutes have passed.
  if (at.date() == shopTime(now).date()) return QStringLiteral("Last sync ") + hourMinute(at);
  const QDate day = at.date();
  return QStringLiteral("Last sync %1 %2 %3")
      .arg(day.day())
      .arg(QLatin1String(kMonths[day.month() - 1]), hourMinute(at));
}

SalesNotSentController::SalesNotSentController(SyncStatusNotifier& status, UnsentReader reader, QObject* parent)
    : QObject(parent), _status(status), _reader(std::move(reader)) {
  connect(&_status, &SyncStatusNotifier::statusChanged, this, &SalesNotSentController::statusChanged);
  load();
}

SalesNotSentController::~SalesNotSentController() { *_alive = false; }

QVariantList SalesNotSentController::rows() const {
  QVariantList rows;
  for (const UnsentItem& item : _items) {
    // A record without pence gets a blank amount, while zero pence is still formatted as money.
    rows << QVariantMap{{QStringLiteral("time"), hourMinute(item.at)},
                        {QStringLiteral("what"), item.what},
                        {QStringLiteral("number"), item.number.value_or(QString())},
                        {QStringLiteral("amount"), item.pence ? formatPence(*item.pence) : QString()}};
  }
  return rows;
}

bool SalesNotSentController::offline() const { return !_status.status().online; }

QString SalesNotSentController::lastSync() const { return lastSyncText(_status.status().lastSync(), tillNow()); }

QString SalesNotSentController::sendLabel() const {
  return _sending ? QStringLiteral("Sending…") : QStringLiteral("Send now");
}

QCoro::Task<> SalesNotSentController::load() {
  const std::shared_ptr<bool> alive = _alive;
  // Numbers this read so that only the latest one may publish. If the opening read (1) is still
  // waiting when the read after a send (2) starts, read 1 finds 2 in the counter and drops its
  // result, and loading stays true until read 2 ends.
  const quint64 mine = ++_loads;
  _loading = true;
  _failureText.reset();
  Q_EMIT listChanged();
  std::vector<UnsentItem> items;
  std::exception_ptr failure;
  ErrorStack stack;
  try {
    auto reading = _reader();
    items = co_await reading;
  } catch (...) {
    failure = std::current_exception();
    stack = currentStack();
  }
  // A later read replaces this one.
  if (!*alive || mine != _loads) co_return;
  _loading = false;
  if (failure) {
    // Old rows stay in place during a reload but go when it fails, so the failure text never
    // stands beside a stale list.
    _items.clear();
    _failureText = describeError(failure, stack, QStringLiteral("sync"));
  } else {
    _items = std::move(items);
  }
  Q_EMIT listChanged();
}

void SalesNotSentController::send() { sendAndReload(); }

QCoro::Task<> SalesNotSentController::sendAndReload() {
  // A second press during a send starts nothing.
  if (_sending) co_return;
  const std::shared_ptr<bool> alive = _alive;
  _sending = true;
  Q_EMIT sendingChanged();
  try {
    auto sending = _status.sendNow();
    co_await sending;
  } catch (...) {
    // A failed send is only reported; the list is still read again below, as some records may have
    // gone.
    reportError(std::current_exception(), currentStack(), QStringLiteral("send now"));
  }
  // The alive flag comes first, since reading the open flag of a destroyed controller would be
  // invalid.
  if (!*alive || !_open) co_return;
  _sending = false;
  Q_EMIT sendingChanged();
  auto reloading = load();
  co_await reloading;
}

void SalesNotSentController::closed() {
  _open = false;
  Q_EMIT dialogClosed();
}

QCoro::Task<> showSalesNotSentDialog(QQuickItem* over, SyncStatusNotifier& status, UnsentReader reader) {
  auto* controller = new SalesNotSentController(status, std::move(reader));
  QPointer<QQuickItem> guard = openDialogOver(over, QStringLiteral("Vantrel/Sync/presentation/SalesNotSentDialog.qml"),
                                              controller, "the Sync dialog");
  // Waits here until closed() emits the signal.
  co_await qCoro(controller, &SalesNotSentController::dialogClosed);
  // The guard is null if the item was destroyed meanwhile; deletion is deferred because this can
  // resume from inside that signal.
  if (guard) guard->deleteLater();
}
