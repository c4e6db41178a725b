// An open sale with its payment controller over a scripted card machine and
// the PC's own store, which outlives a till process as a real PC's does.
#pragma once

#include <QStringList>

#include <memory>

#include "core/hardware/device_log.h"
#include "features/payment/data/pending_card_store.h"
#include "features/payment/scripted_terminal.h"
#include "features/payment/session/abandoned_cards.h"
#include "features/payment/session/payment_controller.h"
#include "features/sale/session/open_sale_fixture.h"
#include "support/fake_payment_services.h"

// The PC's own store outlives a till process; everything else is remade.
struct Pc {
  std::shared_ptr<MemoryLocalStore> device = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<PendingCardStore> cards = std::make_shared<PendingCardStore>(device);

  std::optional<PendingCard> pending() { return awaitTask(cards->read()); }
  QList<AbandonedCard> abandoned() { return awaitTask(cards->readAbandoned()); }
};

struct Till {
  OpenSaleWorld& world;
  Pc& pc;
  OpenSale sale{world};
  std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
  std::shared_ptr<ScriptedTerminal> terminal = std::make_shared<ScriptedTerminal>();
  std::shared_ptr<ScriptedTerminal> followUp = std::make_shared<ScriptedTerminal>();
  std::shared_ptr<AbandonedCards> abandoned =
      std::make_shared<AbandonedCards>(AbandonedCards::Services{.store = pc.cards, .sales = world.sales, .log = log});
  FakePaymentServices seams{sale.notifier};
  bool& byHand = seams.byHand;
  // The short-change check and the drawer it reads; none: the drawer is not known.
  bool& shortWarning = seams.shortWarning;
  std::optional<qint64>& drawer = seams.drawer;
  int& drawerRefreshes = seams.drawerRefreshes;
  QList<CashLine>& paidOuts = seams.paidOutLines;
  bool& cashLinesCleared = seams.paidOutsCleared;
  std::function<QCoro::Task<>()>& sound = seams.sound;
  bool& paymentsaveMachine = seams.machineCannotSendBack;
  std::unique_ptr<PaymentController> payment =
      std::make_unique<PaymentController>(seams.paymentServices(sale.notifier, pc.cards, abandoned, world.sales, log));

  Till(OpenSaleWorld& w, Pc& p) : world(w), pc(p) {
    seams.machine = [this] { return std::static_pointer_cast<CardTerminal>(terminal); };
    seams.followUp = [this] { return std::static_pointer_cast<CardTerminal>(followUp); };
    seams.shift = [this] { return sale.context.shiftId; };
  }

  const PaymentState& state() const { return payment->state(); }
  void sell(std::int64_t pence, const QString& id = QStringLiteral("a")) {
    QCOMPARE(sale.notifier.add(world.stock(item(id, pence))), AddOutcome::added);
  }
  void card() { awaitTask(payment->card()); }
  QStringList logOps() const {
    QStringList ops;
    for (const DeviceLogEntry& entry : log->entries())
      ops << entry.op + QLatin1Char(':') + entry.code.value_or(QString());
    return ops;
  }
};
