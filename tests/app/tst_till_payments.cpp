// The demo till's sale screen as it runs, with its card machine linked
// through the fake card payments service: a paid sale whose write the store
// refuses holds the till until a retry saves it once; a product without a
// price is priced on the keypad, and a line waiting for its price is priced
// before payment; the short-change note's cash from the safe and going ahead
// reach the till's own steps; card legs of a refund reach the linked machine or the
// backend; after a restart a card payment in flight is finished in the card
// window and a card taken for part of a sale comes back on that sale.
#include <QJSValue>
#include <QQuickItem>
#include <QTest>

#include "app/session/payment_providers.h"
#include "features/payment/data/card_payments_api.h"
#include "features/payment/presentation/card_approved.h"
#include "features/sale/data/basket_store.h"
#include "features/sale/data/mock_sale_repository.h"
#include "features/sale/session/gated_sale_repository.h"
#include "keelson/api/api_client.h"
#include "keelson/storage/memory_local_store.h"
#include "support/fake_card_service.h"
#include "support/running_till.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kMilk = QStringLiteral("5012345000046");
const QString kCola = QStringLiteral("5012345000060");

Json approvedVisa(const char* providerRef = "P1") {
  return {{"status", "approved"}, {"provider", "teya"},  {"providerRef", providerRef},
          {"cardType", "Visa"},   {"cardLast4", "4242"}, {"authCode", "A1"}};
}

QCoro::Task<std::optional<QString>> tillAuthorization() { co_return QStringLiteral("Till t1:secret"); }

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QStringLiteral("<missing>"); }

// What outlives a restart of the till on this PC: its device store, the
// open sale kept there and the demo shop's records.
struct PcStores {
  std::shared_ptr<MemoryLocalStore> device = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<MemoryLocalStore> basket = std::make_shared<MemoryLocalStore>();
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
};

// What one start of the till pays through and keeps its sales and open sale
// in: the card payments service behind the PC's backend, with the card
// machine linked, and a sale store that can be made to refuse writes. A base
// of CardTill, so that it is made before the till starts on it and goes only
// after it.
struct CardTillParts {
  PcStores& stores;
  ApiClient client;
  std::shared_ptr<RestCardPaymentsApi> api;
  std::shared_ptr<GatedSaleRepository> sales;

  CardTillParts(const StartPc& pc, PcStores& s)
      : stores(s),
        client(pc.backend.baseUrl()),
        api(std::make_shared<RestCardPaymentsApi>(client, tillAuthorization)),
        sales(std::make_shared<GatedSaleRepository>(std::make_shared<MockSaleRepository>(stores.shop))) {}

  void bind(ProviderContainer& c) {
    c.overrideWithValue<SaleRepository>(saleRepositoryProvider, sales);
    c.overrideWithValue<LocalStore>(hardwareStoreProvider, stores.device);
    c.overrideWith(basketStoreProvider, [this](ProviderContainer&) {
      return std::shared_ptr<BasketStore>(stores.basket, new BasketStore(*stores.basket));
    });
    c.overrideWithValue<CardPaymentsApi>(cardPaymentsApiProvider, api);
    c.overrideWith(linkedCardMachineProvider, [](ProviderContainer&) {
      return std::make_shared<LinkedCardMachineNotifier>(
          LinkedCardMachine{.loaded = true, .failed = false, .id = QStringLiteral("teya:m1")});
    });
  }
};

// One start of the demo till on the PC, signed in on an open shift, with its
// card machine linked and its sale store able to refuse writes.
struct CardTill : CardTillParts, TillOnShift {
  CardTill(StartPc& pc, PcStores& stores, const StaffMember& signedIn = demoStaff().at(2))
      : CardTillParts(pc, stores),
        TillOnShift(pc, {.signedIn = signedIn,
                         .shop = stores.shop,
                         .overrides = [this](ProviderContainer& c) { bind(c); },
                         .quietMs = 60}) {}

  [[nodiscard]] std::shared_ptr<PaymentController> payment() const { return container->read(paymentProvider); }
};

}  // namespace

class TestTillPayments : public QObject {
  Q_OBJECT
 private slots:
  void aSaleThatDidNotSaveHoldsTheTillUntilARetrySavesItOnce() {
    StartPc pc;
    PcStores stores;
    FakeCardService service(pc.backend);
    CardTill till(pc, stores);
    QVERIFY(till.show());
    QVERIFY(!shown(till.find("sale-not-saved")));

    till.scan(kMilk);
    QTRY_COMPARE(till.lineCount(), 1);
    till.ui->click(QStringLiteral("charge-button"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("pay-card")); }));
    till.ui->finishAnimations();

    // The card is approved; the till's store refuses the sale.
    till.sales->failing << QStringLiteral("recordSale");
    service.checks = {jsonReply(200, envelopeOk(approvedVisa()))};
    till.ui->click(QStringLiteral("pay-card"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("sale-not-saved")); }));
    till.ui->finishAnimations();
    QCOMPARE(textOf(till.find("sale-not-saved-instruction")), QStringLiteral("Press Try again."));
    QVERIFY(!shown(till.find("sale-not-saved-close")));
    QVERIFY(stores.shop->sales.isEmpty());
    till.ui->saveScreen(QStringLiteral("till-sale-not-saved"));

    // Nothing scanned reaches the sale beneath the gate.
    till.scan(kCola);
    QCOMPARE(till.lineCount(), 1);

    // The store writes again: one retry saves the sale, once, and the till goes on.
    till.sales->failing.clear();
    till.ui->click(QStringLiteral("sale-not-saved-retry"));
    QVERIFY(till.pumpUntil([&] { return !stores.shop->sales.isEmpty() && !shown(till.find("sale-not-saved")); }));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 0; }));
    QCOMPARE(till.sales->calls.count(QStringLiteral("recordSale")), 2);
    QCOMPARE(stores.shop->sales.size(), 1);
    const SaleRecord saved = stores.shop->sales.first();
    QCOMPARE(saved.payments.size(), 1);
    QCOMPARE(saved.payments.first().method, PaymentMethod::card);
    QCOMPARE(saved.payments.first().card->providerRef, std::optional<QString>(QStringLiteral("P1")));
    QVERIFY(!awaitTask(till.container->read(pendingCardStoreProvider)->read()));
    QCOMPARE(service.backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
    // The next customer's scan reaches the screen again.
    till.scan(kCola);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
  }

  void aProductWithoutAPriceIsPricedOnTheKeypad() {
    StartPc pc;
    PcStores stores;
    CardTill till(pc, stores);
    QVERIFY(till.show());

    // The shop's catch-all item has no price of its own: found by name and
    // tapped, it asks for one.
    till.ui->type(QStringLiteral("Miscellaneous 20"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("product-p3")); }));
    till.ui->click(QStringLiteral("product-p3"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("amount-dialog")); }));
    till.ui->finishAnimations();
    for (const char* key : {"2", "5", "0"}) {
      QQuickItem* item = padKey(*till.ui, QString::fromLatin1(key));
      QVERIFY(item);
      till.ui->click(item);
    }
    QCOMPARE(textOf(till.find("amount-display")), QStringLiteral("£2.50"));
    till.ui->saveScreen(QStringLiteral("till-keyed-price"));
    till.ui->click(QStringLiteral("amount-confirm"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    const BasketLinePtr line = till.basket()->basket()->liveLines().front();
    QCOMPARE(line->product.id, QStringLiteral("p3"));
    QCOMPARE(till.basket()->basket()->totalPence(), 250);
  }

  void aPriceKeyedForABarcodeIsKeptForTheRestOfTheDay() {
    StartPc pc;
    PcStores stores;
    // A barcoded product the shop has not priced.
    const Product loose =
        unpricedCopy(*stores.shop, QStringLiteral("p4"), QStringLiteral("p-unpriced"), QStringLiteral("5012345999991"));
    // The manager may let a keyed price stand for the day.
    CardTill till(pc, stores, demoStaff().at(1));
    QVERIFY(till.show());
    QCOMPARE(till.basket()->add(loose), AddOutcome::added);
    QVERIFY(till.basket()->basket()->firstPriceNeeded());

    // The price keyed in the product box goes on the waiting line.
    QObject* screen =
        till.find("sale-route")->property("controller").value<QObject*>()->property("screen").value<QObject*>();
    QVERIFY(QMetaObject::invokeMethod(screen, "submit", Q_ARG(QString, QStringLiteral("2.50")),
                                      Q_ARG(QString, QStringLiteral("search box"))));
    QVERIFY(till.pumpUntil([&] { return !till.basket()->basket()->firstPriceNeeded(); }));
    QCOMPARE(till.basket()->basket()->totalPence(), 250);

    // The next scan of that barcode today is priced without asking.
    QVERIFY(till.pumpUntil([&] { return stores.shop->dayPrices.contains(loose.id); }));
    till.scan(*loose.barcode);
    QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->totalPence() == 500; }));
    QVERIFY(!shown(till.find("amount-dialog")));
  }

  void aLineWaitingForItsPriceIsPricedBeforePayment() {
    StartPc pc;
    PcStores stores;
    CardTill till(pc, stores);
    QVERIFY(till.show());
    QCOMPARE(till.basket()->add(stores.shop->products.value(QStringLiteral("p3"))), AddOutcome::added);
    QVERIFY(till.basket()->basket()->firstPriceNeeded());

    // Charge asks the price first and takes no payment in that turn.
    till.ui->click(QStringLiteral("charge-button"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("amount-dialog")); }));
    till.ui->finishAnimations();
    for (const char* key : {"1", "0", "0"}) {
      QQuickItem* item = padKey(*till.ui, QString::fromLatin1(key));
      QVERIFY(item);
      till.ui->click(item);
    }
    till.ui->click(QStringLiteral("amount-confirm"));
    QVERIFY(till.pumpUntil([&] { return !till.basket()->basket()->firstPriceNeeded(); }));
    QCOMPARE(till.basket()->basket()->totalPence(), 100);
    QVERIFY(!shown(till.find("payment-dialog")));

    // Every line priced: Charge now opens the payment window.
    till.ui->click(QStringLiteral("charge-button"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("payment-dialog")); }));
  }

  // The short-change note's ways on reach the till's own steps: cash from the
  // safe is the float top-up, keyed in the cash movement dialog and recorded
  // before the cash is tried again; going ahead takes it, as anyone signed in may.
  void theShortChangeNoteReachesTheTillsSteps_data() {
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("paid");
    QTest::newRow("cash from the safe") << "short-top-up" << QString() << true;
    QTest::newRow("go ahead anyway") << "short-continue" << QString() << true;
  }
  void theShortChangeNoteReachesTheTillsSteps() {
    QFETCH(QString, choice);
    QFETCH(QString, says);
    QFETCH(bool, paid);
    StartPc pc;
    TillOnShift till(pc, {.signedIn = demoStaff().at(0), .overrides = [](ProviderContainer& c) {
                            c.overrideWithValue(shortChangeWarningProvider, std::make_shared<bool>(true));
                          }});
    QVERIFY(till.show());
    Shift shift = *till.container->read(currentShiftProvider)->value();
    shift.floatPence = 100;
    till.container->read(currentShiftProvider)->set(shift);
    QCOMPARE(till.basket()->add(till.shop->products.value(QStringLiteral("p4"))), AddOutcome::added);
    till.ui->click(QStringLiteral("charge-button"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("payment-dialog")); }));
    till.ui->finishAnimations();
    till.ui->click(QStringLiteral("note-2000"));
    till.ui->click(QStringLiteral("pay-cash"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("short-change")); }));
    auto payment = till.container->read(paymentProvider);
    QVERIFY(payment->state().shortfall);

    const qsizetype salesBefore = till.shop->sales.size();
    const qsizetype movementsBefore = till.shop->cashMovements.size();
    till.ui->click(choice);
    if (choice == u"short-top-up") {
      QVERIFY(till.pumpUntil([&] { return till.find("cash-keypad") != nullptr; }));
      till.ui->settle();
      QJSValue key = till.find("cash-keypad")->property("keyAction").value<QJSValue>();
      for (const QString digit : {"5", "0", "0", "0"}) key.call({QJSValue(digit)});
      till.ui->settle();
      till.ui->click(QStringLiteral("save-cash-movement"));
      QVERIFY(till.pumpUntil([&] { return till.shop->cashMovements.size() > movementsBefore; }));
      QCOMPARE(till.shop->cashMovements.last().type, CashMovementType::floatTopUp);
      QCOMPARE(till.shop->cashMovements.last().amountPence, 5000);
    }
    QVERIFY(till.pumpUntil(
        [&] { return paid ? till.shop->sales.size() > salesBefore : shown(till.find("toast-message")); }));
    if (!says.isEmpty()) QCOMPARE(till.find("toast-message")->property("text").toString(), says);
    if (!paid) QVERIFY(payment->state().shortfall);
  }

  void refundCardLegsReachTheLinkedMachineOrTheBackend_data() {
    QTest::addColumn<bool>("onMachine");
    QTest::newRow("on the card machine, card present") << true;
    QTest::newRow("through the backend") << false;
  }
  void refundCardLegsReachTheLinkedMachineOrTheBackend() {
    QFETCH(bool, onMachine);
    StartPc pc;
    PcStores stores;
    FakeCardService service(pc.backend);
    pc.backend.on("POST", QStringLiteral("/card-payments/refunds"))
        .reply(200, envelopeOk({{"status", "approved"}, {"cardType", "Visa"}, {"cardLast4", "4242"}}));
    CardTill till(pc, stores);
    QVERIFY(till.show());

    PaymentRecord paid;
    paid.id = QStringLiteral("pay-1");
    paid.method = PaymentMethod::card;
    paid.amountPence = 500;
    paid.card = CardDetails{};
    paid.card->provider = QStringLiteral("teya");
    paid.card->providerRef = QStringLiteral("P1");
    const CardLeg leg{.payment = paid,
                      .pence = 300,
                      .reference = QStringLiteral("leg-1"),
                      .way = onMachine ? CardWay::machine : CardWay::linked};
    service.checks = {jsonReply(200, envelopeOk(approvedVisa("P9")))};
    auto refunder = cardLegRefunderOf(*till.container, till.find("sale-route"));
    auto giving = refunder->refundLeg(leg, QStringLiteral("Faulty"));
    if (!onMachine) {
      QVERIFY(till.pumpUntil([&] { return shown(till.find("linked-refund-send")); }));
      till.ui->click(QStringLiteral("linked-refund-send"));
    }
    QVERIFY(till.pumpUntil([&] { return giving.isReady(); }));
    const std::optional<CardLegDone> done = awaitTask(std::move(giving));
    QVERIFY(done);
    QCOMPARE(done->last4, std::optional<QString>(QStringLiteral("4242")));

    const QList<FakeRequest> started = pc.backend.requestsTo(QStringLiteral("/card-payments"));
    const QList<FakeRequest> backend = pc.backend.requestsTo(QStringLiteral("/card-payments/refunds"));
    if (onMachine) {
      QCOMPARE(started.size(), 1);
      QCOMPARE(started.first().json().value("refundOf", std::string()), std::string("P1"));
      QCOMPARE(started.first().json().value("amountPence", 0), 300);
      QVERIFY(backend.isEmpty());
      QVERIFY(!awaitTask(till.container->read(pendingCardStoreProvider)->read()));
    } else {
      QVERIFY(started.isEmpty());
      QCOMPARE(backend.size(), 1);
      QCOMPARE(backend.first().json().value("reference", std::string()), std::string("leg-1"));
      QCOMPARE(backend.first().json().value("refundOf", std::string()), std::string("P1"));
      // The session keeps one refunder: a leg it has seen given back is
      // refused, never sent again, even from another refund window.
      auto another = cardLegRefunderOf(*till.container, till.find("sale-route"));
      auto again = another->refundLeg(leg, QStringLiteral("Faulty"));
      QVERIFY(till.pumpUntil([&] { return !cardApprovedShowing() && shown(till.find("linked-refund-send")); }));
      till.ui->click(QStringLiteral("linked-refund-send"));
      QVERIFY(till.pumpUntil([&] { return shown(till.find("linked-refund-error")); }));
      till.ui->click(QStringLiteral("dialog-close"));
      QVERIFY(till.pumpUntil([&] { return again.isReady(); }));
      bool refused = false;
      try {
        awaitTask(std::move(again));
      } catch (const CardRefundRefused&) {
        refused = true;
      }
      QVERIFY(refused);
      QCOMPARE(pc.backend.requestsTo(QStringLiteral("/card-payments/refunds")).size(), 1);
    }
  }

  void aCardInFlightIsFinishedInTheCardWindowAfterARestart() {
    StartPc pc;
    PcStores stores;
    FakeCardService service(pc.backend);
    {
      CardTill first(pc, stores);
      QVERIFY(first.show());
      first.scan(kMilk);
      QTRY_COMPARE(first.lineCount(), 1);
      // The machine is still waiting for the card when the till stops.
      auto payment = first.payment();
      auto paying = payment->card();
      QVERIFY(first.pumpUntil([&] { return service.checked > 0; }));
      QVERIFY(!paying.isReady());
      QVERIFY(awaitTask(first.container->read(pendingCardStoreProvider)->read()));
    }

    CardTill second(pc, stores);
    QVERIFY(second.show());
    QVERIFY(second.pumpUntil([&] { return shown(second.find("card-machine-dialog")); }));
    QCOMPARE(textOf(second.find("card-window-text")),
             QStringLiteral("The till restarted during a card payment. Checking with the card machine…"));
    second.ui->saveScreen(QStringLiteral("till-card-resumed"));
    service.checks = {jsonReply(200, envelopeOk(approvedVisa()))};
    QVERIFY(second.pumpUntil([&] { return !stores.shop->sales.isEmpty(); }));
    QCOMPARE(stores.shop->sales.size(), 1);
    QCOMPARE(stores.shop->sales.first().payments.first().card->providerRef,
             std::optional<QString>(QStringLiteral("P1")));
    // Followed up, never started again.
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
    QVERIFY(second.pumpUntil([&] { return !awaitTask(second.container->read(pendingCardStoreProvider)->read()); }));
  }

  void aCardTakenForPartOfTheSaleComesBackAfterARestart() {
    StartPc pc;
    PcStores stores;
    FakeCardService service(pc.backend);
    qint64 total = 0;
    {
      CardTill first(pc, stores);
      QVERIFY(first.show());
      first.scan(kMilk);
      first.scan(kCola);
      QTRY_COMPARE(first.lineCount(), 2);
      total = first.basket()->basket()->totalPence();
      // £1.00 of it on a card; the till stops before the rest is paid.
      service.checks = {jsonReply(200, envelopeOk(approvedVisa()))};
      auto payment = first.payment();
      payment->key(QStringLiteral("1"));
      payment->key(QStringLiteral("0"));
      payment->key(QStringLiteral("0"));
      auto paying = payment->card();
      QVERIFY(first.pumpUntil([&] { return paying.isReady(); }));
      QCOMPARE(payment->state().tenders.size(), 1);
      QVERIFY(!payment->state().done);
    }

    CardTill second(pc, stores);
    QVERIFY(second.show());
    auto payment = second.payment();
    QVERIFY(second.pumpUntil([&] { return !payment->state().tenders.isEmpty(); }));
    QCOMPARE(second.lineCount(), 2);
    QCOMPARE(payment->state().tenders.size(), 1);
    QCOMPARE(payment->state().tenders.first().amountPence, 100);
    QCOMPARE(payment->state().tenders.first().card->providerRef, std::optional<QString>(QStringLiteral("P1")));
    QCOMPARE(payment->left(), total - 100);
    // Nothing was asked of the machine again.
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/card-payments")).size(), 1);
    QVERIFY(awaitTask(second.container->read(pendingCardStoreProvider)->readAbandoned()).isEmpty());
  }
};

QTEST_MAIN(TestTillPayments)
#include "tst_till_payments.moc"
