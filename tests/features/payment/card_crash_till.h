// A till taking cards on the linked card machine over a real database and the
// PC's own store in one app folder, built the same way by the card crash
// test's selling child and by the test that restarts it after each kill.
// Time moves on a fake clock: a card payment's polls run as soon as nothing
// else is happening, so a payment takes milliseconds, not seconds.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "core/db/client_schema.h"
#include "core/db/sync/sync_database.h"
#include "core/hardware/device_log.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/data/linked_card_terminal.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/data/powersync_sale_repository.h"
#include "features/sale/session/open_sale_fixture.h"
#include "features/sale/session/restart_shop.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/device_local_store.h"
#include "keelson/storage/memory_secret_store.h"
#include "support/fake_clock.h"
#include "support/fake_payment_services.h"
#include "support/task_wait.h"

inline const QString kCrashKeyHex = QStringLiteral("3c1f9a0b6d2e47c8a5b9e0f1d2c3b4a5968778695a4b3c2d1e0f9e8d7c6b5a41");

// Runs the event loop until `done` holds, moving the fake clock on to the next
// card machine poll whenever the loop has had a moment with nothing to do.
// Longer timers (the HTTP time-outs) never move: an answer on loopback comes
// long before them. False when `limit` of real time passed first.
template <typename Done>
bool driveUntil(FakeClock& clock, Done done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    bool moment = false;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&moment] { moment = true; });
    probe.start(2);
    while (!moment && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (done()) break;
    const Micros next = clock.nextDueIn();
    if (next >= Micros(0) && next <= Micros(LinkedCardTerminal::kPollEvery)) clock.advance(next);
  }
  return true;
}

// Runs a task to its end under driveUntil; false when it did not end in time.
inline bool driveTask(FakeClock& clock, QCoro::Task<> task) {
  bool finished = false;
  auto runner = [](QCoro::Task<> inner, bool& flag) -> QCoro::Task<> {
    co_await inner;
    flag = true;
  };
  auto running = runner(std::move(task), finished);
  return driveUntil(clock, [&finished] { return finished; });
}

inline QCoro::Task<std::optional<QString>> crashTillAuthorization() { co_return QStringLiteral("Till t1:secret"); }

struct CardCrashTill {
  std::shared_ptr<SyncDatabase> db;
  std::shared_ptr<DeviceLocalStore> device;
  std::shared_ptr<BasketStore> kept = std::make_shared<BasketStore>(*device);
  std::shared_ptr<PowerSyncSaleRepository> sales =
      std::make_shared<PowerSyncSaleRepository>(db, [] { return std::optional(restartTill()); });
  FakeOpenSaleContext context;
  CashLines cashLines;
  LeftOpenHolder leftOpen{std::nullopt};
  std::unique_ptr<BasketNotifier> notifier;
  ApiClient client;
  std::shared_ptr<RestCardPaymentsApi> api = std::make_shared<RestCardPaymentsApi>(client, crashTillAuthorization);
  std::shared_ptr<CardTerminal> terminal =
      std::make_shared<LinkedCardTerminal>(api, QStringLiteral("Linked card machine"));
  std::shared_ptr<PendingCardStore> cards = std::make_shared<PendingCardStore>(device);
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<AbandonedCards> abandoned;
  std::unique_ptr<FakePaymentServices> seams;
  std::unique_ptr<PaymentController> payment;

  // `shiftId` is the shift open on the till; `askBackend` lets the abandoned
  // card payments be settled with the card payments service.
  CardCrashTill(const QString& folder, const QString& baseUrl, const QString& shiftId, bool askBackend)
      : db(awaitTask(SyncDatabase::open(SyncOpenOptions{
            folder + QStringLiteral("/pos.db"), QStringLiteral("x'%1'").arg(kCrashKeyHex), clientSchema(), {}}))),
        device(awaitTask(DeviceLocalStore::open(std::make_unique<MemorySecretStore>()))),
        client(baseUrl) {
    context.shiftId = shiftId;
    notifier = std::make_unique<BasketNotifier>(
        context, BasketNotifier::Services{sales, std::make_shared<MockCatalogueRepository>(restartShop()), kept},
        cashLines, leftOpen);
    abandoned = std::make_shared<AbandonedCards>(
        AbandonedCards::Services{.store = cards, .api = askBackend ? api : nullptr, .sales = sales, .log = log});
    seams = std::make_unique<FakePaymentServices>(*notifier);
    seams->machine = [this] { return terminal; };
    seams->followUp = [this] { return terminal; };
    seams->shift = [this] { return context.shiftId; };
    payment = std::make_unique<PaymentController>(seams->paymentServices(*notifier, cards, abandoned, sales, log));
  }

  // Ends the till as a process exit would after everything it queued for the
  // stores was written.
  void close() {
    payment.reset();
    abandoned.reset();
    notifier.reset();
    awaitTask(kept->read());
    awaitTask(db->close());
  }
};
