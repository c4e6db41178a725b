// Prices keyed on the running demo till and the cashback key, through its
// real screen: a keyed price stands for the rest of the day only for someone
// trusted with price overrides and never for a department key, so a second
// press of the key asks again; the cashback key is offered by the shop's
// settings and its card machine, and pressing it takes cashback onto the sale.
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/session/device_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/shop_data_providers.h"
#include "core/hardware/till_devices.h"
#include "features/pos_template/data/mock_pos_template_repository.h"
#include "features/sale_screen/presentation/items/product_pages.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "support/running_till.h"

// Each test starts a demo till, works it through scans, keypad clicks and the screen's controller,
// and reads the outcome from the basket, the payment state and the shop behind it. The till
// answers in its own time, so each step waits on pumpUntil before the next one relies on it. Card
// machine and cashback settings are put in place before the till is shown. The tables of rows pair
// a set-up with the outcome expected, and one test body branches on that outcome.
Q_DECLARE_METATYPE(TerminalDriver)

namespace {

const QString kMilk = QStringLiteral("5012345000046");
const QString kUnpriced = QStringLiteral("5012345999991");

// Both helpers pick staff by position, so they depend on the order of demoStaff.
StaffMember cashier() { return demoStaff().at(2); }
StaffMember manager() { return demoStaff().at(1); }

bool keypadShown(const RunningTill& till) { return shown(till.find("amount-dialog")); }

// Keys `keys` on the amount keypad on show and confirms them.
void keyAmount(RunningTill& till, const QString& keys) {
  // The keypad opens some time after the scan or key press that calls for it, so it is waited for
  // and its animations finished before a key is looked up.
  QVERIFY(till.pumpUntil([&] { return keypadShown(till); }));
  till.ui->finishAnimations();
  for (const QChar key : keys) {
    QQuickItem* item = padKey(*till.ui, QString(key));
    QVERIFY(item);
    till.ui->click(item);
  }
  till.ui->click(QStringLiteral("amount-confirm"));
  // Waiting for the keypad to go means that a caller who next sees one on show is seeing a new
  // question, not this one still closing.
  QVERIFY(till.pumpUntil([&] { return !keypadShown(till); }));
}

// The demo layout with a cashback key after its quick keys.
void withCashbackKey(ProviderContainer& c) {
  PosTemplate layout = MockPosTemplateRepository::demoLayout();
  QList<QuickKeyPage> pages = layout.quickKeyPages;
  // The key joins the end of the first page, so the demo layout must have at least one page.
  pages.first().keys << QuickKey::cashback();
  layout = layout.copyWith({.quickKeyPages = pages});
  c.overrideWithValue<PosTemplateRepository>(
      posTemplateRepositoryProvider,
      std::make_shared<MockPosTemplateRepository>(layout, std::make_shared<PosTemplateChannel>()));
}

// The till's card machine: the practice machine gives cashback, a machine
// keyed by hand gives none.
void useCardMachine(RunningTill& till, TerminalDriver terminal) {
  auto devices = till.container->read(tillDevicesProvider);
  // Only the terminal is changed in a copy of the present configuration, so the other devices stay
  // as they were. The save is awaited, so the new machine is in force when this returns.
  awaitTask(till.container->read(hardwareConfigProvider)->save(devices->config().copyWith({.terminal = terminal})));
}

}  // namespace

class TestDayPricesAndCashback : public QObject {
  Q_OBJECT

 private slots:
  void aKeyedPriceStandsForTheDayOnlyForThoseWhoMayOverridePrices_data() {
    QTest::addColumn<StaffMember>("signedIn");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a cashier without price overrides") << cashier() << false;
    QTest::newRow("a manager") << manager() << true;
  }
  void aKeyedPriceStandsForTheDayOnlyForThoseWhoMayOverridePrices() {
    QFETCH(StaffMember, signedIn);
    QFETCH(bool, kept);
    RunningTill till(signedIn);
    // The copy carries its own id and barcode. The id is what the shop's day prices are looked up
    // by further down.
    const Product loose = unpricedCopy(*till.shop, QStringLiteral("p4"), QStringLiteral("p-unpriced"), kUnpriced);
    QVERIFY(till.show());

    till.scan(kUnpriced);
    // The keypad takes pence: 2, 5, 0 is £2.50, which makes the first line's total 250.
    keyAmount(till, QStringLiteral("250"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    QCOMPARE(till.basket()->basket()->totalPence(), 250);

    // The next scan of that barcode today is priced by itself only where the price was kept.
    till.scan(kUnpriced);
    if (kept) {
      // A kept price adds a second 250 with no question, giving 500. The total is waited for
      // first, because a keypad check straight after the scan would pass before the till had
      // answered it.
      QVERIFY(till.pumpUntil([&] { return till.basket()->basket()->totalPence() == 500; }));
      QVERIFY(!keypadShown(till));
      QCOMPARE(till.shop->dayPrices.value(loose.id), 250);
    } else {
      // The keypad coming back is the proof that nothing was kept. It is left unanswered, as the
      // day prices can be checked without it.
      QVERIFY(till.pumpUntil([&] { return keypadShown(till); }));
      QVERIFY(!till.shop->dayPrices.contains(loose.id));
    }
  }

  void eachPressOfADepartmentKeyAsksItsPrice() {
    // The manager may keep prices, so only the department rule stops it.
    RunningTill till(manager());
    QVERIFY(till.show());
    SaleScreenController* screen = till.screen();

    // The key is pressed through the controller, with the department's id, rather than by a click
    // on the screen.
    screen->departmentKey(QStringLiteral("bakery"));
    keyAmount(till, QStringLiteral("120"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));

    screen->departmentKey(QStringLiteral("bakery"));
    keyAmount(till, QStringLiteral("95"));
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 2; }));
    // The newest line is last and carries the second price. The first line keeps its own, so the
    // total is 120 + 95 = 215.
    QCOMPARE(till.basket()->basket()->liveLines().back()->unitPricePence, std::int64_t(95));
    QCOMPARE(till.basket()->basket()->totalPence(), 215);
    // Neither 120 nor 95 was stored as a day price, though this member's keyed product prices are.
    QVERIFY(till.shop->dayPrices.isEmpty());
  }

  void theCashbackKeyIsOfferedByTheSettingsAndTheCardMachine_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<qint64>("chargePence");
    QTest::addColumn<bool>("chargeDepartment");
    QTest::addColumn<TerminalDriver>("machine");
    QTest::addColumn<bool>("offered");
    const TerminalDriver givesCashback = TerminalDriver::practice;
    // In these rows the key is offered when cashback is on, the machine gives it, and the charge
    // is either nothing or has a department. A 50p charge passes with a department and fails
    // without one.
    QTest::newRow("cashback on, a machine that gives it") << true << qint64(0) << false << givesCashback << true;
    QTest::newRow("cashback off") << false << qint64(0) << false << givesCashback << false;
    QTest::newRow("card payments keyed by hand") << true << qint64(0) << false << TerminalDriver::standalone << false;
    QTest::newRow("a charge booked to its department") << true << qint64(50) << true << givesCashback << true;
    QTest::newRow("a charge with nowhere to book it") << true << qint64(50) << false << givesCashback << false;
  }
  void theCashbackKeyIsOfferedByTheSettingsAndTheCardMachine() {
    QFETCH(bool, enabled);
    QFETCH(qint64, chargePence);
    QFETCH(bool, chargeDepartment);
    QFETCH(TerminalDriver, machine);
    QFETCH(bool, offered);
    RunningTill till(cashier(), withCashbackKey);
    useCardMachine(till, machine);
    // A reference, so the lines below write to the shop's own settings and not to a copy.
    TillSettings& settings = till.shop->tillSettings;
    settings.cashbackEnabled = enabled;
    settings.cashbackMaxPence = 5000;
    settings.cashbackChargePence = chargePence;
    if (chargeDepartment) settings.cashbackChargeDepartmentId = QStringLiteral("services");
    QVERIFY(till.show());
    // Cashback needs shopping in the basket first. Without this line the press below could be
    // refused for that reason instead of the one under test.
    till.scan(kMilk);
    QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));

    QVERIFY(till.pumpUntil([&] { return shown(till.find("quick-cashback")) == offered; }));
    // A key left over from before the settings changed does nothing where none is offered.
    QVERIFY(QMetaObject::invokeMethod(till.parts()->pages(), "chooseCashback"));
    // The outcome of the wait is itself compared: true where the dialog must open, false where it
    // must still be absent when the wait gives up.
    QCOMPARE(till.pumpUntil([&] { return shown(till.find("cashback-dialog")); }, 5), offered);
  }

  void pressingTheCashbackKey_data() {
    QTest::addColumn<bool>("shopping");
    QTest::addColumn<QString>("keyed");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<qint64>("cashback");
    // An empty toast marks the row that succeeds; the test body branches on it. The amounts are
    // pence, so 2000 is £20.00.
    QTest::newRow("an amount keyed first") << true << "2000"
                                           << "" << qint64(2000);
    // 6000 is over the limit of 5000 set in the test, so nothing is taken and the toast names the
    // limit as £50.00.
    QTest::newRow("more than the most") << true << "6000"
                                        << "The most cashback is £50.00." << qint64(0);
    QTest::newRow("before any shopping") << false << "2000"
                                         << "Add the shopping first." << qint64(0);
  }
  void pressingTheCashbackKey() {
    QFETCH(bool, shopping);
    QFETCH(QString, keyed);
    QFETCH(QString, toast);
    QFETCH(qint64, cashback);
    RunningTill till(cashier(), withCashbackKey);
    useCardMachine(till, TerminalDriver::practice);
    till.shop->tillSettings.cashbackEnabled = true;
    till.shop->tillSettings.cashbackMaxPence = 5000;
    QVERIFY(till.show());
    SaleScreenController* screen = till.screen();
    // The spy listens from before the key is pressed, so it catches a refusal's toast and can also
    // show that a success raised none.
    QSignalSpy toasts(screen, &SaleScreenController::toastShown);
    if (shopping) {
      till.scan(kMilk);
      QVERIFY(till.pumpUntil([&] { return till.lineCount() == 1; }));
    }

    till.ui->type(keyed);
    // The cashback key takes its amount from the search box, so the whole amount must have arrived
    // there before the press.
    QVERIFY(till.pumpUntil([&] { return screen->searchText() == keyed; }));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("quick-cashback")); }));
    till.ui->click(QStringLiteral("quick-cashback"));
    auto payment = till.container->read(paymentProvider);
    if (toast.isEmpty()) {
      QVERIFY(till.pumpUntil([&] { return payment->state().cashbackPence == cashback; }));
      // The key shows the cashback taken, and stands selected.
      const auto key = [&] { return till.find("quick-cashback")->property("key").toMap(); };
      // The key is looked up afresh on each try, so the wait sees its new label even if the item
      // has been replaced.
      QVERIFY(
          till.pumpUntil([&] { return key().value(QStringLiteral("label")) == QStringLiteral("Cashback £20.00"); }));
      QVERIFY(key().value(QStringLiteral("selected")).toBool());
      till.ui->finishAnimations();
      till.ui->saveScreen(QStringLiteral("cashback-key-taken"));
      // The amount was used up by the press, so it does not stay behind as a product search.
      QCOMPARE(screen->searchText(), QString());
      QCOMPARE(toasts.count(), 0);
    } else {
      QVERIFY(till.pumpUntil([&] { return !toasts.isEmpty(); }));
      QCOMPARE(toasts.first().first().toString(), toast);
      // A refusal leaves the payment at the row's 0; the keyed amount is not cut down to the
      // limit.
      QCOMPARE(payment->state().cashbackPence, cashback);
    }
    // With an amount already keyed there is nothing to ask, so the dialog stays shut in every row,
    // refused or not.
    QVERIFY(!shown(till.find("cashback-dialog")));
  }
};

QTEST_MAIN(TestDayPricesAndCashback)
#include "tst_day_prices_and_cashback.moc"
