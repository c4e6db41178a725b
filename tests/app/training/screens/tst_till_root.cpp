// The till's root swapping the screens between the till's container and a
// training's: a fresh set of screens for every training, the session thrown
// away only after the till's own screens are back, the training left open by
// the last run closed once the root is up, and the status bar's clock.
#include <QSignalSpy>
#include <QTest>

#include "../training_fixture.h"
#include "app/routes/route_rules.h"
#include "app/routes/route_table.h"
#include "app/session/shop_data_providers.h"
#include "app/training/screens/till_root.h"
#include "app/training/screens/training_bar.h"
#include "features/sale_screen/session/till_actions.h"
#include "support/running_till.h"

using namespace std::chrono_literals;
using namespace training_test;

namespace {

// Training data that cannot be made, as when the copy of the shop fails.
class BrokenData final : public TrainingDataSource {
 public:
  QCoro::Task<TrainingData> open(TillIdentity) override {
    throw std::runtime_error("the shop could not be copied");
    co_return TrainingData{};
  }
};

// Screens whose controllers are bare objects named after their route.
TillRoot::MakeApp bareScreens() {
  return [](ProviderContainer& container) {
    RouteTable routes = tillRoutes();
    for (RouteEntry& entry : routes) {
      entry.controller = [path = entry.path](ProviderContainer&, QObject* parent) {
        auto* controller = new QObject(parent);
        controller->setObjectName(path);
        return controller;
      };
    }
    return std::make_unique<PosApp>(container, routes);
  };
}

}  // namespace

class TestTillRoot : public QObject {
  Q_OBJECT

 private slots:
  void trainingGetsScreensOfItsOwnAndTheTillsComeBackAfter() {
    Till till;
    Shift open;
    open.id = QStringLiteral("shift-1");
    open.openedAt = till.clock.pcNow() - 1h;
    till.container.read(currentShiftProvider)->set(open);
    TillRoot root(till.container, bareScreens());
    QSignalSpy swapped(&root, &TillRoot::appChanged);
    QCOMPARE(root.app()->location(), kSaleRoute);
    QVERIFY(!root.training());
    QVERIFY(!root.bar());

    std::shared_ptr<TrainingSession> first = till.train();
    QCOMPARE(swapped.count(), 1);
    QVERIFY(root.training());
    // The training database holds no shift: the trainee opens the till first.
    QCOMPARE(root.app()->location(), kOpenTillRoute);
    QVERIFY(root.bar());
    // On the sale screen the bar shows only where the layout has no status
    // line of its own.
    QSignalSpy bars(&root, &TillRoot::barChanged);
    auto layout = first->container().read(activeTemplateProvider);
    PosTemplate plain = layout->value();
    plain.items.removeIf([](const LayoutItem& item) { return item.kind == ItemKind::statusLine; });
    layout->set(plain);
    Shift practice;
    practice.id = QStringLiteral("practice-shift");
    practice.openedAt = till.clock.pcNow();
    first->container().read(currentShiftProvider)->set(practice);
    QCOMPARE(root.app()->location(), kSaleRoute);
    QVERIFY(bars.count() >= 1);
    QVERIFY(root.bar());
    PosTemplate withStatus = plain;
    LayoutItem status;
    status.id = QStringLiteral("status");
    status.kind = ItemKind::statusLine;
    withStatus.items << status;
    layout->set(withStatus);
    root.app()->go(kSaleRoute);
    QVERIFY(!root.bar());

    awaitTask(till.mode().end(QStringLiteral("Exit training")));
    QCOMPARE(swapped.count(), 2);
    QVERIFY(!root.training());
    QCOMPARE(root.app()->location(), kSaleRoute);
    // Thrown away only after the till's screens have had their frame.
    QVERIFY(!first->disposed());
    QTRY_VERIFY(first->closed()->value());
    QCOMPARE(till.data->closed, 1);

    // The next training starts again from opening the till, on new screens.
    QPointer<PosApp> tillScreens(root.app());
    std::shared_ptr<TrainingSession> second = till.train();
    QCOMPARE(root.app()->location(), kOpenTillRoute);
    QTRY_VERIFY(!tillScreens);
    QVERIFY(&second->container() != &till.container);
  }

  void aSignOutInTrainingComesBackToSignIn() {
    Till till;
    TillRoot root(till.container, bareScreens());
    std::shared_ptr<TrainingSession> session = till.train();
    session->container().read(currentStaffProvider)->set(std::nullopt);
    QTRY_VERIFY(!root.training());
    QCOMPARE(root.app()->location(), kLoginRoute);
    QTRY_VERIFY(session->disposed());
  }

  void aTrainingLeftOpenIsJournalledOnceTheRootIsUp() {
    Till till;
    awaitTask(till.device->writeJson(TrainingStore::kDocument,
                                     LocalDocument::parse(R"({"staffId":"s4","shiftId":"shift-0"})")));
    TillRoot root(till.container, bareScreens());
    QVERIFY(till.journal().isEmpty());
    root.setWindow(nullptr);
    QTRY_COMPARE(till.journal(), QStringList{"training_end s4 shift-0 Till closed"});
    root.setWindow(nullptr);
    QCoreApplication::processEvents();
    QCOMPARE(till.journal().size(), 1);
  }

  void theStatusBarMovesTheShopClockOnEveryTwentySeconds() {
    Till till;
    std::shared_ptr<TrainingSession> session = till.train();
    TrainingBar bar(session->container());
    QSignalSpy changed(&bar, &TrainingBar::changed);
    QVERIFY(bar.training());
    QCOMPARE(bar.segments(), (QStringList{"Sam Till", "Till No " + QString::number(sampleTillIdentity().tillNumber)}));
    bar.shown();
    const Instant first = session->container().read(tillClockProvider)->value();
    QCOMPARE(first, tillNow());
    const QString shownAt = bar.time();
    till.clock.advance(19s);
    QCOMPARE(session->container().read(tillClockProvider)->value(), first);
    till.clock.advance(1s);
    QCOMPARE(session->container().read(tillClockProvider)->value(), first + 20s);
    till.clock.advance(40s);
    QVERIFY(bar.time() != shownAt);
    QVERIFY(changed.count() >= 3);
  }

  // The clock is moved on only while some bar is on screen: a dialog's bar
  // going leaves the screen's ticking, and with none up the clock is left
  // alone until a bar comes back.
  void theStatusBarClockRunsOnlyWhileABarIsShown() {
    Till till;
    std::shared_ptr<TrainingSession> session = till.train();
    auto clock = session->container().read(tillClockProvider);
    TrainingBar bar(session->container());
    QVERIFY(!bar.ticking());
    bar.shown();
    bar.shown();
    bar.hidden();
    QVERIFY(bar.ticking());
    const Instant before = clock->value();
    till.clock.advance(20s);
    QCOMPARE(clock->value(), before + 20s);

    bar.hidden();
    QVERIFY(!bar.ticking());
    till.clock.advance(60s);
    QCOMPARE(clock->value(), before + 20s);
    // One hide too many does not leave the next bar without its clock.
    bar.hidden();
    bar.shown();
    QVERIFY(bar.ticking());
    QCOMPARE(clock->value(), tillNow());
  }

  // Through the sale screen's Menu: every failure to start ends in the one
  // toast, with the getting-ready dialog gone and the till as it was.
  void aStartThatFailsSaysSoAndLeavesTheTillAsItWas() {
    RunningTill till(demoStaff().at(0), [](ProviderContainer& c) {
      c.overrideWithValue<TrainingDataSource>(trainingDataProvider, std::make_shared<BrokenData>());
    });
    QVERIFY(till.show());
    const qsizetype journalled = till.shop->journal.size();
    QCoro::connect(till.parts()->actions()->doors().runMenuAction(QStringLiteral("training-mode")), till.parts(),
                   [] {});
    QVERIFY(till.pumpUntil([&] { return shown(till.find("training-start-confirm")); }));
    till.ui->saveScreen("training-start-question");
    till.ui->click("training-start-confirm");
    const auto toast = [&] {
      QQuickItem* message = till.find("toast-message");
      return shown(message) ? message->property("text").toString() : QString();
    };
    QVERIFY(till.pumpUntil([&] { return toast() == QStringLiteral("Training mode couldn\u2019t start. Try again."); }));
    QVERIFY(!shown(till.find("training-getting-ready")));
    QVERIFY(!till.container->read(trainingProvider)->running());
    QCOMPARE(till.app->location(), kSaleRoute);
    QCOMPARE(till.shop->journal.size(), journalled);
  }
};

QTEST_MAIN(TestTillRoot)
#include "tst_till_root.moc"
