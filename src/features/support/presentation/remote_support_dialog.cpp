/*
 * Turns the remote-support state into what the dialog shows, and the taps of staff into calls on
 * the remote-support controller. The view is worked out afresh at each read from the state, the
 * time and whether a request was seen, so both a state change and the one-second tick only need to
 * emit changed. Accept, decline and end all pass through run(), which holds the busy flag, keeps a
 * failure on screen and closes the dialog on success. The coroutines check a QPointer after
 * waiting, as the dialog may be gone by then.
 */
#include "features/support/presentation/remote_support_dialog.h"

#include <QQuickItem>

#include <chrono>
#include <exception>

#include "features/support/platform/remote_host.h"
#include "features/support/session/remote_support_controller.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/platform/signal_wait.h"
#include "keelson/widgets/dialog_opening.h"

// A pure function of its arguments. A waiting request comes first, then a running session, then
// the closing message, so a state with both a request and a session shows the request.
RemoteSupportView remoteSupportView(const RemoteSupportState& state, Instant now, bool requestSeen) {
  RemoteSupportView view;
  if (state.request) {
    view.look = RemoteSupportLook::request;
    const QString sentence = QStringLiteral(" wants to see and control this till.");
    // A request nobody signed is from the support desk itself: said once.
    view.message = state.request->by == RemoteRequest::kDefaultBy
                       ? RemoteRequest::kDefaultBy + sentence
                       : state.request->by + QStringLiteral(" from ") + RemoteRequest::kDefaultBy + sentence;
    return view;
  }
  if (state.active) {
    view.look = RemoteSupportLook::active;
    view.message = state.by ? *state.by + QStringLiteral(" is connected.") : QStringLiteral("Support is connected.");
    view.left = leftText(state.left(now)) + QStringLiteral(" left");
    view.endingSoon = state.endingSoon(now);
    return view;
  }
  view.look = RemoteSupportLook::after;
  // A session that ended outranks a request that went away; "off" is left for a dialog that has
  // seen neither.
  view.message = state.ended     ? QStringLiteral("Remote support has ended.")
                 : requestSeen   ? QStringLiteral("This request has ended.")
                                 : QStringLiteral("Remote support is off.");
  return view;
}

RemoteSupportDialogController::RemoteSupportDialogController(std::shared_ptr<RemoteSupportController> remote,
                                                             RemoteSupportApproval& approval, QObject* parent)
    : QObject(parent), _remote(std::move(remote)), _approval(approval) {
  connect(_remote.get(), &RemoteSupportController::stateChanged, this, &RemoteSupportDialogController::stateChanged);
  // The time left counts down while the dialog is open.
  _tick.setInterval(std::chrono::seconds(1));
  connect(&_tick, &SeamTimer::timeout, this, &RemoteSupportDialogController::changed);
  _tick.start();
  // A request present at opening causes no stateChanged, so it is noted here.
  _requestSeen = _remote->state().request.has_value();
}

RemoteSupportView RemoteSupportDialogController::view() const {
  return remoteSupportView(_remote->state(), tillNow(), _requestSeen);
}

QString RemoteSupportDialogController::look() const {
  switch (view().look) {
    case RemoteSupportLook::request:
      return QStringLiteral("request");
    case RemoteSupportLook::active:
      return QStringLiteral("active");
    case RemoteSupportLook::after:
      break;
  }
  return QStringLiteral("after");
}

void RemoteSupportDialogController::stateChanged() {
  // Only ever set, so that after the request has gone the message says it ended.
  if (_remote->state().request) _requestSeen = true;
  emit changed();
}

void RemoteSupportDialogController::accept() {
  if (_busy || _closed || !_remote->state().request) return;
  auto accepting = reportingFailures(acceptFlow(), QStringLiteral("accept remote support"));
}

void RemoteSupportDialogController::decline() {
  if (_busy || _closed) return;
  // QCoro tasks start when called, so the decline is already under way when run() marks the dialog
  // busy.
  auto declining = run(_remote->decline(), QStringLiteral("decline remote support"));
}

void RemoteSupportDialogController::end() {
  if (_busy || _closed) return;
  auto ending = run(_remote->stop(), QStringLiteral("end remote support"));
}

void RemoteSupportDialogController::close() {
  // A running session keeps the dialog open; it goes away through end(), or once the session is
  // over.
  if (_remote->state().active) return;
  finish();
}

void RemoteSupportDialogController::finish() {
  // Reached from both close() and run(), so the guard keeps the closed signal to one.
  if (_closed) return;
  _closed = true;
  _tick.stop();
  emit closed();
}

QCoro::Task<> RemoteSupportDialogController::acceptFlow() {
  const QPointer<RemoteSupportDialogController> self(this);
  auto asking = _approval.approve();
  const std::optional<RemoteSupportAllower> allower = co_await asking;
  // A cancelled approval leaves the dialog as it was, with the request still waiting.
  if (!self || _closed || !allower) co_return;
  // Read again after the approval, because the request may have been withdrawn or replaced while
  // staff were being asked.
  const std::optional<RemoteRequest> request = _remote->state().request;
  if (!request) co_return;
  auto running = run(_remote->accept(allower->name, request, allower->id), QStringLiteral("accept remote support"));
  co_await running;
}

// Waits for an action and shows its outcome. The phrase names the action when an unexpected error
// is described.
QCoro::Task<> RemoteSupportDialogController::run(QCoro::Task<> action, QString phrase) {
  const QPointer<RemoteSupportDialogController> self(this);
  _busy = true;
  _error.reset();
  emit changed();
  std::optional<QString> failure;
  try {
    co_await action;
  } catch (const RemoteHostException& error) {
    // The agent's failures are already worded for staff, so the message is shown as it is.
    failure = error.message();
  } catch (...) {
    failure = describeError(std::current_exception(), std::nullopt, phrase);
  }
  if (!self) co_return;
  _busy = false;
  if (failure) {
    // The dialog stays open with the error, and with busy cleared staff can try again.
    _error = failure;
    emit changed();
    co_return;
  }
  emit changed();
  // Calls finish() and not close(), because after a successful accept the session is active and
  // close() would refuse.
  finish();
}

QCoro::Task<> showRemoteSupportDialog(QQuickItem* over, std::shared_ptr<RemoteSupportController> remote,
                                      RemoteSupportApproval& approval) {
  auto* controller = new RemoteSupportDialogController(std::move(remote), approval);
  const QPointer<RemoteSupportDialogController> alive(controller);
  const QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Support/presentation/RemoteSupportDialog.qml"), controller, "remote support");
  // The wait is skipped when the controller is already gone or closed, as no closed signal would
  // follow.
  if (alive && !alive->isClosed()) co_await nextSignal(controller, &RemoteSupportDialogController::closed);
  if (dialog) dialog->deleteLater();
}
