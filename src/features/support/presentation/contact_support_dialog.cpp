/*
 * Drives the contact-support dialog from opening to closing. load() shows the stored request and
 * then the backend's; while none is shown, choose() starts send(), which gathers the diagnostics,
 * sends a ticket and shows the request that comes back. The busy, sent and closed flags decide
 * which taps and late results still count. load() and send() hold a QPointer to the controller and
 * check it after waiting, because the dialog can go away in the meantime.
 */
#include "features/support/presentation/contact_support_dialog.h"

#include <QQuickItem>
#include <QVariantMap>

#include <chrono>
#include <exception>

#include "features/support/data/support_repository.h"
#include "keelson/api/api_exception.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/ids.h"
#include "keelson/platform/signal_wait.h"
#include "keelson/widgets/dialog_opening.h"

ContactSupportDialogController::ContactSupportDialogController(SupportRepository& repository, ContactSupportTill& till,
                                                               QObject* parent)
    : QObject(parent), _repository(repository), _till(till), _ticketId(newId()) {}

QVariantList ContactSupportDialogController::reasons() const {
  QVariantList chips;
  for (const SupportReason reason : kSupportReasons) {
    chips.append(QVariantMap{{QStringLiteral("value"), wireId(reason)}, {QStringLiteral("label"), label(reason)}});
  }
  return chips;
}

// An invalid QVariant stands for no choice, so QML can tell it from a wire id.
QVariant ContactSupportDialogController::chosen() const { return _chosen ? QVariant(wireId(*_chosen)) : QVariant(); }

// Passing no request brings the reason chips back, since showsRequest follows _request. The model
// is left as it was in that case.
void ContactSupportDialogController::show(std::optional<SupportRequest> request) {
  _request = std::move(request);
  if (_request) {
    _requestModel.setNumber(_request->number ? QVariant(*_request->number) : QVariant());
    // Counted in milliseconds since the epoch and marked as UTC; a request without a sent time
    // gives an invalid QDateTime.
    _requestModel.setSentAt(_request->sentAt ? QDateTime::fromMSecsSinceEpoch(
                                                   std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       _request->sentAt->time_since_epoch())
                                                       .count(),
                                                   Qt::UTC)
                                             : QDateTime());
  }
  emit changed();
}

QCoro::Task<> ContactSupportDialogController::load() {
  const QPointer<ContactSupportDialogController> self(this);
  std::optional<SupportRequest> stored;
  try {
    auto reading = _repository.saved();
    stored = co_await reading;
  } catch (...) {
    // A failed read is reported and then treated as no stored request, so the backend is still
    // asked.
    reportError(std::current_exception(), std::nullopt, QStringLiteral("read support request"));
  }
  if (!self || _closed) co_return;
  _loaded = true;
  show(stored);
  std::optional<SupportRequest> fresh;
  try {
    auto refreshing = _repository.refresh();
    fresh = co_await refreshing;
  } catch (const ApiException& error) {
    // Being offline is expected here and goes unreported. Either way the stored request stays on
    // screen.
    if (error.code() != QLatin1String("network")) {
      reportError(std::current_exception(), std::nullopt, QStringLiteral("check support request"));
    }
    co_return;
  } catch (...) {
    reportError(std::current_exception(), std::nullopt, QStringLiteral("check support request"));
    co_return;
  }
  // A send made meanwhile is newer than what the backend said before it.
  if (!self || _closed || _busy || _sent) co_return;
  show(fresh);
}

void ContactSupportDialogController::choose(const QString& reason) {
  // A request on screen blocks further tickets, as do a send under way and a closed dialog.
  if (_busy || _closed || _request) return;
  const std::optional<SupportReason> picked = supportReasonFromId(reason);
  if (!picked) return;
  auto sending = reportingFailures(send(*picked), QStringLiteral("contact support"));
}

QCoro::Task<> ContactSupportDialogController::send(SupportReason reason) {
  const QPointer<ContactSupportDialogController> self(this);
  // Set before the first wait, so the tapped chip shows at once and a second tap finds the dialog
  // busy.
  _chosen = reason;
  _busy = true;
  _error.reset();
  emit changed();
  std::optional<SupportRequest> answered;
  std::optional<QString> failure;
  try {
    SupportTicket ticket;
    ticket.id = _ticketId;
    ticket.reason = reason;
    ticket.staffId = _till.signedInStaffId();
    ticket.createdAt = tillNow();
    auto gathering = _till.diagnostics();
    // Gathering is inside the try, so diagnostics that fail end in the same error text as a failed
    // send.
    ticket.diagnostics = co_await gathering;
    auto sending = _repository.send(std::move(ticket));
    answered = co_await sending;
  } catch (...) {
    failure = describeError(std::current_exception(), std::nullopt, QStringLiteral("contact support"));
  }
  if (!self) co_return;
  _busy = false;
  if (failure) {
    // Clears the chip so that staff can pick again; the next try goes out under the same ticket
    // id.
    _chosen.reset();
    _error = failure;
    emit changed();
    co_return;
  }
  // Stays true from here on, so a refresh that load() began earlier cannot replace this answer.
  _sent = true;
  show(answered);
}

void ContactSupportDialogController::close() {
  // The closed signal goes out once, however often close is called.
  if (_closed) return;
  _closed = true;
  emit closed();
}

QCoro::Task<> showContactSupportDialog(QQuickItem* over, SupportRepository& repository, ContactSupportTill& till) {
  auto* controller = new ContactSupportDialogController(repository, till);
  const QPointer<ContactSupportDialogController> alive(controller);
  const QPointer<QQuickItem> dialog = openDialogOver(
      over, QStringLiteral("Vantrel/Support/presentation/ContactSupportDialog.qml"), controller, "contact support");
  // Loading is started but not awaited, so the dialog can close while the backend is still being
  // asked.
  auto loading = reportingFailures(controller->load(), QStringLiteral("read support request"));
  // A signal sent before the wait begins would be missed, so a controller already closed or gone
  // skips the wait.
  if (alive && !alive->isClosed()) co_await nextSignal(controller, &ContactSupportDialogController::closed);
  if (dialog) dialog->deleteLater();
}
