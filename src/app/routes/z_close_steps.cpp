/*
 * Runs the Z close over the sale screen and answers what it asks of the rest of the till.
 * runZClose gathers the inputs, shows the dialog and waits for it; during that time the dialog can
 * call back through ScreenZCloseSteps. Those calls show further dialogs, run the X count through
 * the shared counts object, or read the card and sync state. sendNow differs in that it starts
 * work and returns without waiting for it.
 */
#include "app/routes/z_close_steps.h"

#include <memory>
#include <utility>

#include "app/routes/held_at_z_steps.h"
#include "app/routes/screen_controllers.h"
#include "app/routes/x_count_steps.h"
#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/update_surroundings.h"
#include "features/payment/data/pending_card_store.h"
#include "features/shift/presentation/close_question.h"
#include "features/sync/data/unsent_reader.h"
#include "features/sync/presentation/sales_not_sent_controller.h"
#include "features/sync/session/sync_status_notifier.h"
#include "keelson/errors.h"
#include "keelson/platform/provider_container.h"

QCoro::Task<bool> ScreenZCloseSteps::closeQuestion(QString question) {
  QQuickItem* item = _place.over();
  if (!item) co_return false;
  co_return co_await showCloseQuestion(item, std::move(question));
}

QCoro::Task<int> ScreenZCloseSteps::heldSalesAtZ(QList<QPair<QString, QString>> tills) {
  QList<HeldAtZTill> held;
  held.reserve(tills.size());
  // Each pair is an id followed by a name, so ("t1", "Front") becomes a till with id t1 and name
  // Front; the order is kept.
  for (const auto& [id, name] : tills) held.append(HeldAtZTill{.id = id, .name = name});
  SessionHeldSalesAtZ step(_place.container());
  const int voided = co_await step.heldSalesAtZ(_place.over(), std::move(held));
  co_return voided;
}

QCoro::Task<bool> ScreenZCloseSteps::runX() { co_return co_await _counts.xCountInZ(); }

QCoro::Task<void> ScreenZCloseSteps::salesNotSent() {
  QQuickItem* item = _place.over();
  if (!item) co_return;
  ProviderContainer& c = _place.container();
  // The dialog is given references, so these shared pointers keep both objects alive until it
  // closes.
  std::shared_ptr<SyncStatusNotifier> sync = c.read(syncStatusProvider);
  std::shared_ptr<UnsentReader> unsent = c.read(unsentReaderProvider);
  co_await showSalesNotSentDialog(item, *sync, *unsent);
}

// Looks only at the store's pending payment. Abandoned ones are not read here, though
// cardPaymentWaiting in the report's reads does count them.
QCoro::Task<bool> ScreenZCloseSteps::cardPending() {
  std::shared_ptr<PendingCardStore> cards = _place.container().read(pendingCardStoreProvider);
  const auto pending = co_await cards->read();
  co_return pending.has_value();
}

void ScreenZCloseSteps::sendNow() {
  std::shared_ptr<SyncStatusNotifier> sync = _place.container().read(syncStatusProvider);
  // The notifier is passed as a parameter, not captured: a parameter is kept in the coroutine's
  // frame, while a capture would go with the lambda when sendNow returns.
  auto sending = [](std::shared_ptr<SyncStatusNotifier> status) -> QCoro::Task<> { co_await status->queuedSendNow(); };
  // The send runs on after this returns. Its failures go to reportingFailures, as there is no
  // caller left to catch them.
  QCoro::connect(reportingFailures(sending(sync), QStringLiteral("send the Z now")), sync.get(), [] {});
}

QCoro::Task<bool> runZClose(const ScreenPlace& place, ScreenShiftCounts& counts, bool resumed) {
  QQuickItem* item = place.over();
  if (!item) co_return false;
  ProviderContainer& c = place.container();
  // No update installs over a Z that is being closed.
  const ZCloseRunning running(c);
  ZCloseInputs inputs;
  inputs.count = countScreenInputsOf(c);
  inputs.reports = sessionShiftReads(c);
  inputs.deviceLog = c.read(deviceLogProvider);
  // These steps keep references to place and counts, so both must outlive the Z close.
  inputs.steps = std::make_shared<ScreenZCloseSteps>(place, counts);
  ZCloseWay way;
  way.resumed = resumed;
  // With nobody signed in, openedFor keeps its default value.
  if (const std::optional<StaffMember> person = c.read(currentStaffProvider)->value()) way.openedFor = person->id;
  auto showing = showCloseTillDialog(item, std::move(inputs), std::move(way));
  const std::optional<bool> closed = co_await std::move(showing);
  // A dialog that ends without an answer counts as not closed.
  co_return closed.value_or(false);
}
