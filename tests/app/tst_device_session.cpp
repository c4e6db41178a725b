// The session's devices as the running till has them: the Data tab's till
// data over the live database and sync client, the tab's code keyed by the
// build's key, the refused uploads for a support request, the shop's
// own rows, the sounds rung for the session's events, the diagnostics
// dialog's inputs, the count screens' drawer, and the sale screen telling a
// scanner's burst of keys from typing.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include "app/routes/sale_screen_parts.h"
#include "app/routes/screen_controllers.h"
#include "app/routes/session_sale_screen.h"
#include "app/session/device_providers.h"
#include "app/session/hardware_check_inputs.h"
#include "app/session/open_sale_providers.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "core/db/connector/cloud_fallback.h"
#include "core/db/sync/sync_client.h"
#include "core/db/sync/sync_database.h"
#include "core/demo/mock_store.h"
#include "core/net/app_version.h"
#include "app/session/customer_display_providers.h"
#include "features/customer_display/session/display_test.h"
#include "features/hardware/presentation/screen_monitors.h"
#include "features/sale_screen/presentation/screen/sale_screen_controller.h"
#include "features/sale_screen/screen/screen_services_fake.h"
#include "features/sale_screen/session/till_actions.h"
#include "features/shift/presentation/count_screen_inputs.h"
#include "keelson/errors.h"
#include "keelson/format/shop_time.h"
#include "keelson/storage/memory_local_store.h"
#include "keelson/storage/secret_store.h"
#include "support/answered_drawer_question.h"
#include "support/recorded_customer_display.h"
#include "support/qml_harness.h"
#include "support/start_pc.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

namespace {

qint64 countOf(const QList<TableGroup>& groups, const QString& table) {
  for (const TableGroup& group : groups)
    for (const TableCount& count : group.tables)
      if (count.table == table) return count.rows;
  return -2;
}

// Notes which sound each event rang.
class RecordingSound final : public TillSound {
 public:
  QStringList rung;
  QCoro::Task<> memberChime() override { return ring(QStringLiteral("member chime")); }
  QCoro::Task<> unknownBarcode() override { return ring(QStringLiteral("unknown barcode")); }
  QCoro::Task<> zReminder() override { return ring(QStringLiteral("z reminder")); }
  QCoro::Task<> prepareCard() override { return ring(QStringLiteral("prepare card")); }
  QCoro::Task<> cardProcessing() override { return ring(QStringLiteral("card processing")); }

 private:
  QCoro::Task<> ring(QString sound) {
    rung << sound;
    co_return;
  }
};

// A key as a shop's build would be given.
const QByteArray kBuildKey("the build's data code key");
// A typed code that is no day's.
constexpr int kJunk = 1000;

// Binds the build's key as a build given `key` would.
void buildWithKey(StartBindings& start, const QByteArray& key) {
  start.overrides.push_back([key](ProviderContainer& container) {
    container.overrideWithValue(dataCodeKeyProvider, std::make_shared<QByteArray>(key));
  });
}

LinkedCardMachine linkedTo(std::optional<QString> id) {
  return LinkedCardMachine{.loaded = true, .failed = false, .id = id};
}

StaffMember ann() {
  StaffMember member;
  member.id = QStringLiteral("ann");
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

}  // namespace

class TestDeviceSession : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    _reports.clear();
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reports << where; });
  }
  void cleanup() { errorListeners().pop_back(); }

  // The live till's Data tab counts its own database, fetches missing
  // products from the backend and rebuilds through its sync client, which
  // is cleared and connected again.
  void theLiveTillsDataIsCountedFetchedAndRebuilt() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    auto db = live.context->database.db;
    awaitTask(keepSyncedRows(*db, Json{{"products", Json::array({Json{{"id", "p1"}, {"name", "Milk"}}})}}));
    auto data = container->read(tillDataProvider);
    QCOMPARE(countOf(awaitTask(data->tables()), QStringLiteral("products")), 1);

    pc.backend.on("GET", "/sync/pull")
        .reply(200, envelopeOk({{"cursor", "c1"},
                                {"more", false},
                                {"tables", {{"products", Json::array({Json{{"id", "p2"}, {"name", "Tea"}}})}}}}));
    QVERIFY(awaitTask(data->fetchMissing()));
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/sync/pull")).size(), 1);
    QCOMPARE(countOf(awaitTask(data->tables()), QStringLiteral("products")), 2);

    QVERIFY(!live.context->sync->currentStatus().connecting && !live.context->sync->currentStatus().connected);
    bool connecting = false;
    QObject watching;
    QObject::connect(live.context->sync.get(), &SyncStatusStream::statusChanged, &watching,
                     [&connecting](const SyncClientStatus& status) { connecting = connecting || status.connecting; });
    QCOMPARE(awaitTask(data->rebuild(true, false)), std::optional<RebuildBlock>());
    QCOMPARE(countOf(awaitTask(data->tables()), QStringLiteral("products")), 0);
    QVERIFY(connecting);
    live.context->sync->disconnectFromService();
  }

  // Staff reach the Data tab of the running till with the day's code and
  // see its own counts; fetching missing products asks the backend.
  void theLiveTillsDataTabOpensWithTheDaysCodeAndFetches() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    buildWithKey(live, kBuildKey);
    auto container = live.makeContainer();
    awaitTask(keepSyncedRows(*live.context->database.db,
                             Json{{"products", Json::array({Json{{"id", "p1"}, {"name", "Milk"}}})}}));
    pc.backend.on("GET", "/sync/pull")
        .reply(200, envelopeOk({{"cursor", "c1"}, {"more", false}, {"tables", Json::object()}}));
    const QString code = dataCodeFor(shopNow().date(), kBuildKey);

    auto owned = std::make_unique<HardwareCheckController>(
        hardwareCheckInputs(*container, std::make_shared<AnsweredDrawerQuestion>()));
    auto* controller = owned.get();
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel.Hardware\n"
                          "Item { id: root; width: 1440; height: 900; property var controller\n"
                          "  function open() { dialog.open() }\n"
                          "  HardwareCheckDialog { id: dialog; anchors.fill: parent; controller: root.controller } }\n",
                          {{QStringLiteral("controller"), QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    QMetaObject::invokeMethod(harness.root(), "open");
    harness.settle();
    QCOMPARE(harness.find("hardware-version")->property("text").toString(),
             QStringLiteral("Version ") + appVersionText().section(QLatin1Char('+'), 0, 0));
    for (int i = 0; i < 3; ++i) harness.click("hardware-version");
    harness.settle();
    harness.finishAnimations();
    QVERIFY(controller->codeEntry());
    harness.type(code);
    harness.settle();
    harness.finishAnimations();
    QVERIFY(controller->dataTabSelected());
    QTRY_VERIFY(harness.find("data-table-products"));
    QTRY_COMPARE(harness.find("data-table-products")->property("value").toString(), QStringLiteral("1"));

    harness.click("data-fetch");
    QTRY_VERIFY(harness.find("data-said") && harness.find("data-said")->isVisible());
    QCOMPARE(harness.find("data-said")->property("text").toString(), QStringLiteral("Your products are up to date."));
    QCOMPARE(pc.backend.requestsTo(QStringLiteral("/sync/pull")).size(), 1);
    harness.saveScreen("hardware-check-live-data-tab");
    controller->close();
  }

  void theDemoTillHasNoDataToCountOrRepair() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto data = container->read(tillDataProvider);
    QVERIFY(awaitTask(data->tables()).isEmpty());
    QVERIFY(!awaitTask(data->fetchMissing()));
    QCOMPARE(awaitTask(data->rebuild(true, false)), std::optional<RebuildBlock>(RebuildBlock::offline));
  }

  // Two tills of one build, each started on its own PC with its own
  // secrets, take the same code on one shop day, so support can tell staff
  // the day's code: the day's code opens both, another day's does not, and
  // five wrong codes shut the gate even to the right one. Neither the code
  // nor the key ever reaches the device log.
  void theDaysCodeIsTheSameOnEveryTillOfTheBuild_data() {
    QTest::addColumn<QList<int>>("typed");    // days from today, or kJunk for a made-up code
    QTest::addColumn<QList<int>>("answers");  // DataCodeGate::Answer
    const int right = static_cast<int>(DataCodeGate::Answer::right);
    const int wrong = static_cast<int>(DataCodeGate::Answer::wrong);
    const int locked = static_cast<int>(DataCodeGate::Answer::locked);
    QTest::newRow("today's code") << QList<int>{0} << QList<int>{right};
    QTest::newRow("tomorrow's code") << QList<int>{1} << QList<int>{wrong};
    QTest::newRow("yesterday's code") << QList<int>{-1} << QList<int>{wrong};
    QTest::newRow("a wrong code, then today's") << QList<int>{kJunk, 0} << QList<int>{wrong, right};
    QTest::newRow("five wrong codes shut the gate")
        << QList<int>{kJunk, 1, -1, kJunk, kJunk, 0} << QList<int>{wrong, wrong, wrong, wrong, wrong, locked};
  }
  void theDaysCodeIsTheSameOnEveryTillOfTheBuild() {
    QFETCH(QList<int>, typed);
    QFETCH(QList<int>, answers);
    const QDate today = shopNow().date();
    const QString todays = dataCodeFor(today, kBuildKey);
    for (const bool second : {false, true}) {
      StartPc pc;
      StartBindings live = awaitTask(buildOverrides(pc.options()));
      buildWithKey(live, kBuildKey);
      auto container = live.makeContainer();
      auto gate = container->read(dataCodeGateProvider);
      for (qsizetype i = 0; i < typed.size(); ++i) {
        const QString code = typed[i] == kJunk
                                 ? (todays == "123456" ? QStringLiteral("654321") : QStringLiteral("123456"))
                                 : dataCodeFor(today.addDays(typed[i]), kBuildKey);
        QVERIFY2(static_cast<int>(gate->check(code, today)) == answers[i],
                 qPrintable(QStringLiteral("try %1 on the %2 till").arg(i + 1).arg(second ? "second" : "first")));
      }
      for (const DeviceLogEntry& entry : container->read(deviceLogProvider)->entries()) {
        const QString text = entry.op + entry.detail.value_or(QString()) + entry.message.value_or(QString());
        QVERIFY(!text.contains(todays));
        QVERIFY(!text.contains(QString::fromLatin1(kBuildKey)));
      }
    }
    QVERIFY(dataCodeFor(today.addDays(1), kBuildKey) != todays);
  }

  // In a build without a key no code opens the Data tab, not even the one
  // an empty key would give.
  void aBuildWithoutAKeyKeepsTheDataTabShut() {
    StartPc pc;
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    buildWithKey(live, QByteArray());
    auto gate = live.makeContainer()->read(dataCodeGateProvider);
    const QDate today = shopNow().date();
    QVERIFY(!gate->keyed());
    QCOMPARE(gate->check(dataCodeFor(today, QByteArray()), today), DataCodeGate::Answer::wrong);
  }

  // A support request reads the newest 200 refused uploads, newest first,
  // each with the first 500 characters of its data.
  void theRefusedUploadsAreReadNewestFirst() {
    StartPc pc;
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    auto db = live.context->database.db;
    awaitTask(db->writeTransaction([](WriteContext& tx) -> QCoro::Task<> {
      for (int n = 0; n < 205; ++n) {
        const QString at = QStringLiteral("2025-03-09T12:%1:00.000Z").arg(n / 4, 2, 10, QLatin1Char('0'));
        const QString stamp = at.left(17) + QStringLiteral("%1.000Z").arg(n % 60, 2, 10, QLatin1Char('0'));
        const QVariantList params{QStringLiteral("e%1").arg(n), QStringLiteral("row-%1").arg(n), stamp,
                                  QString(n == 204 ? 600 : 10, QLatin1Char('x'))};
        co_await tx.execute(QStringLiteral("INSERT INTO upload_errors (id, table_name, row_id, code, message, data, "
                                           "created_at) VALUES (?1, 'sales', ?2, '23505', 'duplicate', ?4, ?3)"),
                            params);
      }
    }));
    const std::vector<Json> rows = awaitTask(container->read(uploadErrorRepositoryProvider)->newest());
    QCOMPARE(rows.size(), std::size_t(200));
    const Json newest{
        {"table_name", "sales"},  {"row_id", "row-204"},           {"code", "23505"},
        {"message", "duplicate"}, {"data", std::string(500, 'x')}, {"created_at", rows.front()["created_at"]}};
    QVERIFY2(rows.front() == newest, rows.front().dump().c_str());
    for (std::size_t n = 1; n < rows.size(); ++n)
      QVERIFY(rows[n - 1]["created_at"].get<std::string>() >= rows[n]["created_at"].get<std::string>());

    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    QVERIFY(awaitTask(demo.makeContainer()->read(uploadErrorRepositoryProvider)->newest()).empty());
  }

  // The crash reports' shop code and the Z reminder's opening hours are the
  // till database's on a running till; the demo shop has neither.
  void theShopsOwnRowsComeFromTheTillDatabase() {
    StartPc pc;
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    const QString weekly = QStringLiteral(R"({"fri": [{"open": "8:00", "close": "18:00"}]})");
    awaitTask(live.context->database.db->execute(
        QStringLiteral("INSERT INTO sites (id, shop_code, opening_hours) VALUES ('site-9', 'HS09', ?)"), {weekly}));
    auto shops = container->read(shopRepositoryProvider);
    QCOMPARE(awaitTask(shops->shopCode(QStringLiteral("site-9"))), std::optional<QString>(QStringLiteral("HS09")));
    QCOMPARE(awaitTask(shops->openingHours(QStringLiteral("site-9"), QStringLiteral("2025-03-07"))).weekly,
             std::optional<QString>(weekly));

    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto demoShops = demo.makeContainer()->read(shopRepositoryProvider);
    QCOMPARE(awaitTask(demoShops->shopCode(QStringLiteral("site-9"))), std::nullopt);
    QCOMPARE(awaitTask(demoShops->openingHours(QStringLiteral("site-9"), QStringLiteral("2025-03-07"))),
             OpeningHoursTexts{});
  }

  // The card sound is made ready when a machine is linked to the till (once
  // per linking), and the sale screen's X and Z reminder rings its sound.
  void eachSessionEventRingsItsSound() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto sound = std::make_shared<RecordingSound>();
    container->overrideWithValue<TillSound>(tillSoundProvider, sound);
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(ann());
    auto linked = container->read(linkedCardMachineProvider);

    std::unique_ptr<QObject> parts(makeSaleScreenParts(*container, nullptr));
    QVERIFY(sound->rung.isEmpty());
    linked->set(linkedTo(QStringLiteral("tm-1")));
    linked->set(linkedTo(QStringLiteral("tm-2")));
    QCOMPARE(sound->rung, QStringList{"prepare card"});
    linked->set(linkedTo(std::nullopt));
    linked->set(linkedTo(QStringLiteral("tm-1")));
    QCOMPARE(sound->rung, (QStringList{"prepare card", "prepare card"}));

    auto* actions = parts->findChild<TillActions*>();
    QVERIFY(actions);
    emit actions->zReminderSound();
    QCOMPARE(sound->rung, (QStringList{"prepare card", "prepare card", "z reminder"}));
  }

  // The count screens open the till's own drawer: a till without a drawer
  // answers that nothing opened, a practice drawer opens and is logged.
  void theCountScreensOpenTheTillsDrawer() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto devices = container->read(tillDevicesProvider);
    const CountScreenInputs counting = countScreenInputsOf(*container);
    const HardwareConfig none = devices->config().copyWith({.drawer = DrawerDriver::none});
    awaitTask(devices->configNotifier()->save(none));
    QVERIFY(!awaitTask(counting.session->openDrawerForCash()));
    const HardwareConfig practice = devices->config().copyWith({.drawer = DrawerDriver::practice});
    awaitTask(devices->configNotifier()->save(practice));
    // The practice drawer takes its pause on the PC's clock.
    auto opening = counting.session->openDrawerForCash();
    pc.clock.advance(PracticeDrawer::kPause);
    QVERIFY(awaitTask(opening));
    const std::deque<DeviceLogEntry>& entries = devices->log()->entries();
    QVERIFY(std::any_of(entries.begin(), entries.end(), [](const DeviceLogEntry& entry) {
      return entry.source == LogSource::drawer && entry.op == u"open" && entry.ok;
    }));
  }

  // On this test machine (offscreen, no sound device) the real sounds fail
  // without a crash, each failure reported once with its own phrase.
  void withoutASoundDeviceEachFailureIsReportedOnce() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto sounds = container->read(sessionSoundsProvider);
    container->read(linkedCardMachineProvider)->set(linkedTo(QStringLiteral("tm-1")));
    sounds->zReminder();
    QCoreApplication::processEvents();
    QVERIFY2(_reports.count(QStringLiteral("load the card processing sound")) <= 1, qPrintable(_reports.join(", ")));
    QVERIFY2(_reports.count(QStringLiteral("play the Z report reminder")) <= 1, qPrintable(_reports.join(", ")));
    for (const QString& where : _reports)
      QVERIFY2(where == QStringLiteral("load the card processing sound") ||
                   where == QStringLiteral("play the Z report reminder"),
               qPrintable(where));
  }

  // The diagnostics dialog shows "Checking…" while the linked card machine
  // is still looked up, and the Data tab works on the session's own data,
  // sale and sync status.
  void theDialogReadsTheSessionsLookUpAndData() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto linked = container->read(linkedCardMachineProvider);
    linked->set(LinkedCardMachine{});
    HardwareCheckController::Inputs inputs =
        hardwareCheckInputs(*container, std::make_shared<AnsweredDrawerQuestion>());
    QVERIFY(inputs.lookUp->lookingUp());
    {
      HardwareCheckController dialog(inputs, DeviceKind::terminal);
      QCOMPARE(dialog.cardOf(DeviceKind::terminal)[QStringLiteral("description")].toString(),
               QStringLiteral("Checking…"));
      linked->set(linkedTo(std::nullopt));
      QCOMPARE(dialog.cardOf(DeviceKind::terminal)[QStringLiteral("description")].toString(),
               QStringLiteral("Not linked"));
      dialog.close();
    }

    // The card machine's status is read from the session's machine of the moment.
    auto devices = container->read(tillDevicesProvider);
    devices->practiceFaults()->set(DeviceKind::terminal, PracticeFault::offline);
    awaitTask(container->read(hardwareConfigProvider)
                  ->save(devices->config().copyWith({.terminal = TerminalDriver::practice})));
    {
      HardwareCheckController dialog(inputs, DeviceKind::terminal);
      QTRY_COMPARE(dialog.cardOf(DeviceKind::terminal)[QStringLiteral("chip")].toMap()[QStringLiteral("text")],
                   QVariant(QStringLiteral("Not answering")));
      dialog.close();
    }

    QVERIFY(inputs.dataTab);
    QCOMPARE(inputs.dataTab->data, container->read(tillDataProvider));
    QCOMPARE(inputs.dataTab->log, container->read(deviceLogProvider));
    QVERIFY(!inputs.dataTab->sale->saleOpen());
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(ann());
    auto basket = container->read(basketProvider);
    for (const Product& product : container->read(mockStoreProvider)->products) {
      if (product.forSale() && product.pricePence && !product.ageRestricted &&
          basket->add(product) == AddOutcome::added)
        break;
    }
    QVERIFY(inputs.dataTab->sale->saleOpen());
    auto status = container->read(syncStatusProvider);
    SyncStatus live;
    live.online = true;
    live.live = true;
    status->setStatus(live);
    QVERIFY(inputs.dataTab->sync->syncSummary().live && inputs.dataTab->sync->syncSummary().online);
  }

  // The hardware check tests the session's own display: with no monitor
  // chosen (a headless run lists none) on the stand-in screen, showing its
  // thank-you screen for five seconds and then the sale as it stands.
  void theDisplayTestRunsOnTheSessionsDisplay() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto display = std::make_shared<RecordedDisplay>();
    container->overrideWithValue(customerDisplayDriverProvider, std::shared_ptr<CustomerDisplay>(display));
    auto basket = container->read(basketProvider);
    for (const Product& product : container->read(mockStoreProvider)->products) {
      if (product.forSale() && product.pricePence && !product.ageRestricted &&
          basket->add(product) == AddOutcome::added)
        break;
    }
    HardwareCheckController::Inputs inputs =
        hardwareCheckInputs(*container, std::make_shared<AnsweredDrawerQuestion>());

    auto showing = inputs.display->showTest();
    QCOMPARE(display->opened, QStringList{"tab"});
    QCOMPARE(display->sent.size(), 1);
    QCOMPARE(decodeDisplayMessage(display->sent.first())->snapshot.phase, DisplayPhase::thanks);
    pc.clock.advance(kDisplayTestFor - 1ms);
    QVERIFY(!showing.isReady());
    pc.clock.advance(1ms);
    QVERIFY(showing.isReady());
    QCOMPARE(display->sent.size(), 2);
    const auto live = decodeDisplayMessage(display->sent.last());
    QCOMPARE(live->snapshot.phase, DisplayPhase::sale);
    QCOMPARE(live->snapshot.lines.size(), 1);
  }

  // Keys reach the sale screen's product box as the window delivers them: a
  // scanner's quick burst ended by Enter is sold as one code and never shows
  // in the box; a person typing at their pace types.
  void aScannersBurstIsOneCodeAndTypingStaysTyping_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("box");
    QTest::newRow("scanner burst") << "5012345000046\n" << 5 << 1 << "";
    QTest::newRow("a person typing") << "tea" << 120 << 0 << "tea";
    QTest::newRow("quick typing, no Enter") << "tea" << 5 << 0 << "tea";
  }
  void aScannersBurstIsOneCodeAndTypingStaysTyping() {
    QFETCH(QString, keys);
    QFETCH(int, gapMs);
    QFETCH(int, lines);
    QFETCH(QString, box);
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    container->read(currentShiftProvider)->set(openShift());
    container->read(currentStaffProvider)->set(ann());
    WindowlessSaleScreen windowless;
    ScreenServicesFake handedOn;
    const SaleScreenModes modes{.receipts = handedOn, .wastageKeys = handedOn};
    auto* controller =
        qobject_cast<SaleScreenController*>(makeSaleScreenController(*container, nullptr, windowless, modes));
    QmlHarness harness;
    QVERIFY2(harness.load("import QtQuick\nimport Vantrel.SaleScreen\n"
                          "Item { id: root; width: 1440; height: 900; required property var controller\n"
                          "  SaleScreen { anchors.fill: parent; controller: root.controller } }\n",
                          {{QStringLiteral("controller"), QVariant::fromValue(controller)}}),
             qPrintable(harness.errors()));
    controller->setParent(harness.root());
    harness.settle();
    QVERIFY(harness.find("search-field")->hasActiveFocus());

    for (const QChar key : keys) {
      if (key == QLatin1Char('\n')) {
        harness.key(Qt::Key_Return);
      } else {
        harness.type(QString(key));
      }
      pc.clock.advance(Millis(gapMs));
      harness.settle();
    }
    pc.clock.advance(1s);
    harness.settle();
    QTRY_VERIFY(!controller->lookingUp());
    QCOMPARE(controller->lineCount(), lines);
    QCOMPARE(harness.find("search-field")->property("text").toString(), box);
  }

 private:
  QStringList _reports;
};

QTEST_MAIN(TestDeviceSession)
#include "tst_device_session.moc"
