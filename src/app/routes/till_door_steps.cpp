/*
 * Opens the till's other dialogs and screens from the sale screen, and passes line moves on to the
 * line editor. A dialog step takes the item to show over from the place, starts the dialog and
 * waits for it to close; steps such as exitTill and profile end at once when there is no item.
 * Locking signs the session out without a dialog, and the getting-started step only sets a flag.
 */
#include "app/routes/till_door_steps.h"

#include <QPointer>
#include <QQuickItem>

#include <qcoro/qcorosignal.h>

#include "app/exit/exit_till.h"
#include "app/idle/idle_lock.h"
#include "app/session/contact_support_till.h"
#include "app/session/hardware_check_inputs.h"
#include "app/session/idle_providers.h"
#include "app/session/receipt_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "features/hardware/presentation/drawer_question.h"
#include "features/hardware/presentation/hardware_check_controller.h"
#include "features/sale_screen/presentation/items/line_editor.h"
#include "features/sale_screen/presentation/items/till_profile.h"
#include "keelson/errors.h"
#include "keelson/platform/provider_container.h"
#include "keelson/widgets/dialog_opening.h"

void ScreenDoorSteps::lockTill() { signOutIdle(sessionSignOut(_place.container())); }

QCoro::Task<void> ScreenDoorSteps::exitTill() {
  QQuickItem* item = _place.over();
  if (!item) co_return;
  auto exiting = exitRunningTill(item, _place.container());
  co_await std::move(exiting);
}

// Answers true when the lock was asked for in the dialog. Nothing is locked here; that is left to
// the caller.
QCoro::Task<bool> ScreenDoorSteps::profile() {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  // A profile of its own for the dialog, which takes it away when it closes.
  TillProfile* profile = _place.followedProfile();
  // Shared with the signal handler, which belongs to the profile and may outlast this coroutine.
  const auto lock = std::make_shared<bool>(false);
  QObject::connect(profile, &TillProfile::lockAsked, [lock] { *lock = true; });
  // Both the profile and the dialog may be destroyed by others while this waits, so each is
  // checked again before use.
  const QPointer<TillProfile> open(profile);
  const QPointer<QQuickItem> shown = openDialogOver(
      item, QStringLiteral("Vantrel/SaleScreen/presentation/items/ProfileDialog.qml"), profile, "the profile");
  // The wait is skipped if the profile has already gone, since its dialogClosed could then never
  // arrive.
  if (open) co_await qCoro(open.data(), &TillProfile::dialogClosed);
  // Taken away only now: the answer reaches here after the signal.
  if (shown) shown->deleteLater();
  // Stays false when the dialog closes without lockAsked having been sent.
  co_return *lock;
}

QCoro::Task<void> ScreenDoorSteps::receiptHistory() {
  QQuickItem* item = _place.over();
  if (item) co_await openTransactionHistory(_place.container(), item);
}

QCoro::Task<void> ScreenDoorSteps::reprintLast() {
  QQuickItem* item = _place.over();
  if (item) co_await reprintLastReceipt(_place.container(), item);
}

QCoro::Task<void> ScreenDoorSteps::hardwareCheck() {
  QQuickItem* over = _place.over();
  auto showing =
      showHardwareCheck(_place.container(), over, std::make_shared<ScreenDrawerQuestion>(over), DeviceKind::printer);
  co_await std::move(showing);
}

QCoro::Task<void> ScreenDoorSteps::remoteSupport() {
  if (!_place.over()) co_return;
  // Kept in this coroutine's frame, so it lives until the awaited dialog has finished.
  GuardRemoteSupportApproval approval(_place.container());
  auto showing = showRemoteSupportDialog(_place.over(), _place.container().read(remoteSupportProvider), approval);
  co_await showing;
}

QCoro::Task<void> ScreenDoorSteps::contactSupport() {
  if (!_place.over()) co_return;
  // Like the approval above, this has to live until the dialog awaited below is done with it.
  SessionContactSupportTill till(_place.container());
  auto showing = showContactSupportDialog(_place.over(), *_place.container().read(supportRepositoryProvider), till);
  co_await showing;
}

QCoro::Task<void> ScreenDoorSteps::gettingStarted() {
  // The router shows the guide while it is wanted, and comes back after.
  if (_place.over()) _place.container().read(gettingStartedProvider)->set(true);
  // Nothing is awaited here; the co_return is what makes this function a coroutine that can return
  // a task.
  co_return;
}

// The line editor is made with the screen, before any key can be pressed.
void LineEditorMoves::moveLine(int step) { _place.lineEditor()->moveLine(step); }

void LineEditorMoves::discountLine() { _place.lineEditor()->discountLine(); }
