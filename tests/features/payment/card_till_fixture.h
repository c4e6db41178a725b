// An open sale whose payment controller takes cards on the linked card
// machine through the fake backend's card payments service, as a live till
// does, with the PC's own store for the pending card. Time moves only on the
// test's fake clock, one poll at a time while the sockets are quiet.
#pragma once

#include <QCoreApplication>
#include <QTimer>

#include <memory>

#include "core/hardware/device_log.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/data/linked_card_terminal.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/session/open_sale_fixture.h"
#include "keelson/api/api_client.h"
#include "support/fake_card_service.h"
#include "support/fake_payment_services.h"

inline QCoro::Task<std::optional<QString>> cardTillAuthorization() { co_return QStringLiteral("Till t1:secret"); }

// A card machine the till is not linked to.
class UnlinkedTerminal final : public CardTerminal {
 public:
  QString describe() const override { return QStringLiteral("Standalone card machine"); }
  bool linked() const override { return false; }
  QCoro::Task<CardResult> charge(qint64, QString reference, CardChargeOptions) override {
    co_return CardResult{.outcome = CardOutcome::declined, .reference = reference};
  }
  QCoro::Task<std::optional<CardResult>> recover(QString, CardRecoverOptions) override { co_return std::nullopt; }
  QCoro::Task<> cancel(QString, bool) override { co_return; }
  QCoro::Task<DeviceStatus> status() override { co_return DeviceStatus{}; }
};

struct CardTill {
  FakeClock& clock;
  OpenSaleWorld world;
  OpenSale sale{world};
  FakeBackend backend;
  FakeCardService service{backend};
  ApiClient client{backend.baseUrl()};
  std::shared_ptr<RestCardPaymentsApi> api = std::make_shared<RestCardPaymentsApi>(client, cardTillAuthorization);
  std::shared_ptr<CardTerminal> linked = std::make_shared<LinkedCardTerminal>(api, QStringLiteral("Teya card machine"));
  std::shared_ptr<CardTerminal> unlinked = std::make_shared<UnlinkedTerminal>();
  bool isLinked = true;
  std::shared_ptr<MemoryLocalStore> device = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<PendingCardStore> cards = std::make_shared<PendingCardStore>(device);
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<AbandonedCards> abandoned =
      std::make_shared<AbandonedCards>(AbandonedCards::Services{.store = cards, .sales = world.sales, .log = log});
  FakePaymentServices seams{sale.notifier};
  PaymentController payment{seams.paymentServices(sale.notifier, cards, abandoned, world.sales, log)};

  // The short-change check and the cash the drawer should hold.
  bool& shortWarning = seams.shortWarning;
  std::optional<qint64>& drawer = seams.drawer;

  explicit CardTill(FakeClock& c) : clock(c) {
    seams.machine = [this] { return terminal(); };
    seams.followUp = [this] { return linked; };
    seams.byHand = true;
    seams.shift = [this] { return sale.context.shiftId; };
  }

  std::shared_ptr<CardTerminal> terminal() const { return isLinked ? linked : unlinked; }
  void sell(qint64 pence, const QString& id = QStringLiteral("a")) {
    QCOMPARE(sale.notifier.add(world.stock(item(id, pence))), AddOutcome::added);
  }
  // The machine's answers to the payment's checks, in turn; the last repeats.
  void machineSays(const QList<nlohmann::ordered_json>& answers) {
    service.checks.clear();
    for (const auto& answer : answers) service.checks << jsonReply(200, envelopeOk(answer));
  }
  std::optional<PendingCard> pending() { return awaitTask(cards->read()); }

  // Lets the sockets and the UI settle, then moves the clock on to the next
  // timer (one poll at most), until `done` holds; false when it never did.
  template <typename Done>
  bool pumpUntil(Done done, int rounds = 60) {
    for (int i = 0; i < rounds; ++i) {
      if (done()) return true;
      bool quiet = false;
      QTimer probe;
      probe.setSingleShot(true);
      QObject::connect(&probe, &QTimer::timeout, [&quiet] { quiet = true; });
      probe.start(60);
      while (!quiet && !done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (done()) return true;
      const Micros next = clock.nextDueIn();
      if (next >= Micros(0)) clock.advance(std::min<Micros>(next, Millis(1000)));
    }
    return done();
  }
};

inline nlohmann::ordered_json approvedVisa() {
  return {{"status", "approved"}, {"provider", "teya"},  {"providerRef", "P1"},
          {"cardType", "Visa"},   {"cardLast4", "4242"}, {"authCode", "A1"}};
}
