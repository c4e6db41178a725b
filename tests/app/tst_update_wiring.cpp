// The update controller in the session: what it reads of the till (who is
// signed in, the open sale, a card payment on screen, a Z being closed) and
// the sign-ins and the sign-in screen that make a check due sooner.
#include <QFile>
#include <QTest>

#include "app/session/hardware_check_inputs.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/session_providers.h"
#include "app/session/support_providers.h"
#include "app/session/till_login_session.h"
#include "app/session/update_surroundings.h"
#include "app/start/composition_root.h"
#include "core/demo/mock_store.h"
#include "features/payment/session/payment_controller.h"
#include "support/fake_update_engine.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

StaffMember person(const QString& id) {
  StaffMember member;
  member.id = id;
  member.name = QStringLiteral("Ann Smith");
  return member;
}

Shift openShift() {
  Shift shift;
  shift.id = QStringLiteral("shift-1");
  shift.openedBy = QStringLiteral("ann");
  shift.openedAt = tillNow();
  return shift;
}

// Picks the first product that has a price above zero, is sold singly and needs no age check, kit,
// department or per-sale limit handling, so adding it gives AddOutcome::added with no question to
// answer first.
Product demoProduct(ProviderContainer& container) {
  for (const Product& product : container.read(mockStoreProvider)->products) {
    if (product.forSale() && product.pricePence && *product.pricePence > 0 && product.saleUnit == SaleUnit::each &&
        !product.ageRestricted && !product.isKit && !product.departmentItem && !product.maxPerSale)
      return product;
  }
  // Throwing stops the test here, where a default Product would only fail later at the basket.
  throw std::logic_error("the demo shop sells nothing at a fixed price");
}

}  // namespace

class TestUpdateWiring : public QObject {
  Q_OBJECT
 private slots:
  // One TillUpdateSurroundings is built before anything changes and asked again after each change,
  // so its answers have to follow the container's present state. Each cause of being busy is also
  // undone and checked before the next, so no check passes on a leftover.
  void theTillIsBusyDuringASaleACardPaymentOrAZ() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    TillUpdateSurroundings till(*container);
    QCOMPARE(till.signedInStaffId(), std::nullopt);
    QVERIFY(!till.tillBusy());

    // An open shift with somebody signed in is still an idle till; the checks below hold that
    // apart from the three causes of being busy.
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(person(QStringLiteral("ann")));
    QCOMPARE(till.signedInStaffId(), QStringLiteral("ann"));
    QVERIFY(!till.tillBusy());
    QVERIFY(!awaitTask(till.cardPending()));

    {
      // The Z counts as running for as long as this object lives. It needs a name, since an
      // unnamed temporary would be gone before the next line; the closing brace ends it.
      const ZCloseRunning closing(*container);
      QVERIFY(till.tillBusy());
    }
    QVERIFY(!till.tillBusy());

    container->read(paymentProvider)->setCardWindowOpen(true);
    QVERIFY(till.tillBusy());
    container->read(paymentProvider)->setCardWindowOpen(false);
    QVERIFY(!till.tillBusy());

    auto basket = container->read(basketProvider);
    QCOMPARE(basket->add(demoProduct(*container)), AddOutcome::added);
    QVERIFY(till.tillBusy());
  }

  void aSignInAndTheSignInScreenMakeACheckDueSooner() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto engine = std::make_shared<FakeUpdateEngine>();
    // The override goes in before the controller is first read, so the controller works with the
    // engine whose feedReads are counted below.
    container->overrideWithValue<UpdateEngine>(updateEngineProvider, engine);
    auto updates = container->read(updateControllerProvider);
    updates->start();
    QCOMPARE(engine->feedReads, 1);

    // Ten minutes on, a plain tick finds no check due; a sign-in does.
    pc.clock.advance(600s);
    QCOMPARE(engine->feedReads, 1);
    // The clock stands still between the two counts, so the read that takes feedReads from 1 to 2
    // comes from the sign-in alone.
    container->read(currentStaffProvider)->set(person(QStringLiteral("ann")));
    QCOMPARE(engine->feedReads, 2);

    pc.clock.advance(600s);
    TillLoginSession login(*container);
    login.signInShown();
    QCOMPARE(engine->feedReads, 3);
  }

  void systemDiagnosticsOffersUpdatesOnlyOnABuildThatUpdates() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto plain = demo.makeContainer();
    // The test build carries no update key.
    QVERIFY(!hardwareCheckInputs(*plain, nullptr).updatesEnabled);

    // A second container from the same bindings differs only in its engine, so that alone turns
    // updates on.
    auto updating = demo.makeContainer();
    updating->overrideWithValue<UpdateEngine>(updateEngineProvider, std::make_shared<FakeUpdateEngine>());
    const HardwareCheckController::Inputs inputs = hardwareCheckInputs(*updating, nullptr);
    QVERIFY(inputs.updatesEnabled);
    // Compares addresses: the diagnostics must be handed the session's own controller, not another
    // one.
    QCOMPARE(inputs.updates, updating->read(updateControllerProvider).get());
    QVERIFY(QFile::exists(QStringLiteral(":/qt/qml/") + inputs.updatesPage));
  }
};

QTEST_MAIN(TestUpdateWiring)
#include "tst_update_wiring.moc"
