// The demo till's customer box as it runs: a regular found by their phone
// number is put on the sale and shown as a chip, a new customer is added from
// it, a colleague confirms a staff purchase with their PIN, a member code
// typed into it puts the member on the sale, and keys typed into the box stay
// there, never read as scans by the sale screen.
#include <QQuickItem>
#include <QTest>
#include <QTimer>

#include "app/routes/pos_app.h"
#include "app/routes/sale_screen_parts.h"
#include "app/session/device_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "core/demo/mock_store.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "keelson/format/shop_time.h"
#include "support/qml_harness.h"
#include "support/running_screens.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/till_window.h"

namespace {

bool shown(QQuickItem* item) { return item && item->isVisible(); }

// The demo till on the PC, a cashier signed in on an open shift, on its sale screen.
struct RunningTill {
  StartPc pc;
  std::shared_ptr<MockStore> shop = std::make_shared<MockStore>();
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<PosApp> app;
  std::unique_ptr<QmlHarness> ui;

  RunningTill() {
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    demo.overrides.push_back([this](ProviderContainer& c) {
      c.overrideWithValue(mockStoreProvider, shop);
      c.overrideWithValue<TillSound>(tillSoundProvider, std::make_shared<QuietSound>());
    });
    container = demo.makeContainer();
    container->read(tillIdentityProvider)->set(sampleTillIdentity());
    const StaffMember cashier = demoStaff().at(2);
    Shift shift;
    shift.id = QStringLiteral("shift-1");
    shift.openedBy = cashier.id;
    shift.openedAt = tillNow();
    container->read(currentShiftProvider)->set(shift);
    container->read(currentStaffProvider)->set(cashier);
  }
  ~RunningTill() {
    ui.reset();
    app.reset();
    container.reset();
  }

  bool show() {
    app = std::make_unique<PosApp>(*container);
    ui = std::make_unique<QmlHarness>();
    if (!ui->load(kTillWindowQml, {{QStringLiteral("app"), QVariant::fromValue(app.get())}})) {
      qWarning() << ui->errors();
      return false;
    }
    return pumpUntil([this] { return app->location() == QStringLiteral("/sale") && find("sale-route"); });
  }

  [[nodiscard]] QQuickItem* find(const char* name) const { return ui->find(QString::fromLatin1(name)); }
  [[nodiscard]] std::shared_ptr<BasketNotifier> basket() const { return container->read(basketProvider); }
  [[nodiscard]] SaleScreenController* screen() const {
    auto* parts = qobject_cast<SaleScreenParts*>(find("sale-route")->property("controller").value<QObject*>());
    return qobject_cast<SaleScreenController*>(parts->screen());
  }

  // Keys as a scanner sends them: a burst a few milliseconds apart, then Enter.
  void burst(const QString& code) {
    for (const QChar c : code) {
      ui->type(QString(c));
      pc.clock.advance(Millis(8));
    }
    ui->key(Qt::Key_Return);
  }

  template <typename Done>
  bool pumpUntil(Done done, int rounds = 60) {
    return pumpScreens(ui.get(), pc.clock, done, rounds, 30);
  }
};

}  // namespace

class TestCustomerBoxWiring : public QObject {
  Q_OBJECT
 private slots:
  void aRegularFoundByPhoneIsPutOnTheSale() {
    RunningTill till;
    QVERIFY(till.show());
    QVERIFY(shown(till.find("customer-box")));
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("07700 900456"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-result-demo-customer-2")); }));
    till.ui->saveScreen(QStringLiteral("till-customer-found"));

    till.ui->click(QStringLiteral("customer-result-demo-customer-2"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-chip")); }));
    QCOMPARE(till.basket()->basket()->customer->id, QStringLiteral("demo-customer-2"));
    QCOMPARE(till.find("customer-name")->property("text").toString(), QStringLiteral("Tom"));
    QVERIFY(till.basket()->basket()->liveLines().empty());
    till.ui->saveScreen(QStringLiteral("till-customer-chip"));
  }

  void aNewCustomerIsAddedAndPutOnTheSale() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("07700 900999"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("create-customer")); }));
    till.ui->click(QStringLiteral("create-customer"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-nickname")); }));
    till.ui->finishAnimations();
    // The number typed in the box is already in the form.
    QCOMPARE(till.find("customer-phone")->property("text").toString(), QStringLiteral("07700 900999"));
    till.ui->click(QStringLiteral("customer-nickname"));
    till.ui->type(QStringLiteral("Ravi"));
    till.ui->saveScreen(QStringLiteral("till-new-customer"));
    till.ui->click(QStringLiteral("save-customer"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("customer-chip")); }));
    QCOMPARE(till.basket()->basket()->customer->phone, std::optional<QString>(QStringLiteral("+447700900999")));
    QCOMPARE(till.find("customer-name")->property("text").toString(), QStringLiteral("Ravi"));
    QVERIFY(!shown(till.find("customer-nickname")));
  }

  void aColleagueBuysAfterTypingTheirPin() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("1004"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("staff-result-demo-staff-cashier-2")); }));
    till.ui->click(QStringLiteral("staff-result-demo-staff-cashier-2"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("staff-buyer-keypad")); }));
    till.ui->finishAnimations();
    till.ui->settle();
    till.ui->type(MockStaffRepository::kDemoPin);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("staff-chip")); }));
    QCOMPARE(till.basket()->basket()->staffBuyer->id, QStringLiteral("demo-staff-cashier-2"));
    QCOMPARE(till.find("staff-name")->property("text").toString(), QStringLiteral("Tom Fletcher"));
    till.ui->saveScreen(QStringLiteral("till-staff-buyer"));
  }

  void aMemberCodeTypedInTheBoxPutsTheMemberOnTheSale() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->type(QStringLiteral("PRK1.gold.a.b"));
    till.ui->key(Qt::Key_Return);
    QVERIFY(till.pumpUntil([&] { return shown(till.find("member-chip")); }));
    QCOMPARE(till.basket()->basket()->member->nickname, QStringLiteral("Priya"));
    QVERIFY(till.basket()->basket()->liveLines().empty());
    till.ui->saveScreen(QStringLiteral("till-member-typed"));
  }

  void aMemberCodeScannedPutsTheMemberInTheCustomerBox() {
    RunningTill till;
    QVERIFY(till.show());
    till.burst(QStringLiteral("PRK1.silver.a.b"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("member-chip")); }));
    QCOMPARE(till.find("member-name")->property("text").toString(), QStringLiteral("Tom"));
    QVERIFY(till.basket()->basket()->liveLines().empty());
  }

  void keysInTheCustomerBoxAreNotScans() {
    RunningTill till;
    QVERIFY(till.show());
    till.ui->click(QStringLiteral("customer-search-field"));
    till.ui->settle();
    QCOMPARE(till.screen()->focusDescription(), QStringLiteral("customer box"));

    till.burst(QStringLiteral("5012345000046"));
    QVERIFY(till.pumpUntil([&] { return shown(till.find("no-customer-found")); }));
    // Nothing was sold or searched for on the product side, and the box kept the focus.
    QVERIFY(till.basket()->basket()->liveLines().empty());
    QCOMPARE(till.screen()->searchText(), QString());
    QCOMPARE(till.find("customer-search-field")->property("text").toString(), QStringLiteral("5012345000046"));
    QVERIFY(till.find("customer-search-field")->hasActiveFocus());
    till.ui->saveScreen(QStringLiteral("till-customer-keys"));

    // Escape lets go of the typed text; the screen did not take the focus back.
    till.ui->key(Qt::Key_Escape);
    till.ui->settle();
    QCOMPARE(till.find("customer-search-field")->property("text").toString(), QString());
    QVERIFY(till.basket()->basket()->liveLines().empty());
  }
};

QTEST_MAIN(TestCustomerBoxWiring)
#include "tst_customer_box_wiring.moc"
