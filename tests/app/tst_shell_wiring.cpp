// The till's shell as it runs: the window's close button follows the screen
// on show, the idle sign-out runs over the session on the till's clock, a
// pending getting-started guide is where the till goes, devices come from the
// PC's hardware settings, the drawer watch and logo sync run with the till's
// identity, and the tap trace follows touches on the page shown.
#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>

#include "app/crash/crash_reporting.h"
#include "app/exit/till_close_guard.h"
#include "app/session/customer_display_providers.h"
#include "app/session/device_providers.h"
#include "app/session/hardware_check_inputs.h"
#include "app/session/idle_providers.h"
#include "app/session/open_sale_providers.h"
#include "app/session/payment_providers.h"
#include "app/session/service_controller.h"
#include "app/session/session_providers.h"
#include "app/start/composition_root.h"
#include "app/start/start_context.h"
#include "app/start/till_start.h"
#include "core/demo/mock_store.h"
#include "features/auth/data/mock_staff_repository.h"
#include "features/sale/data/mock_sale_repository.h"
#include "keelson/platform/app_folders.h"
#include "keelson/storage/memory_secret_store.h"
#include "keelson/widgets/dialog_watch.h"
#include "support/answered_drawer_question.h"
#include "support/fake_backend.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/recorded_customer_display.h"
#include "support/start_pc.h"
#include "support/task_wait.h"
#include "support/temp_app_folder.h"
#include "support/till_fixture.h"

using namespace std::chrono_literals;

namespace {

// What the guard asked of the window.
class FakeWindowControls final : public WindowControls {
 public:
  // Keeps the guard's handler, so a test presses the close button by calling onClose() itself. The
  // parameter hides the member of the same name, hence this->.
  void interceptClose(std::function<void()> onClose) override { this->onClose = std::move(onClose); }
  void setClosable(bool value) override { closable = value; }
  void destroyWindow() override { ++destroyed; }

  std::function<void()> onClose;
  bool closable = true;
  // A count and not a flag, so that a test can tell that later presses did not destroy the window
  // a second time.
  int destroyed = 0;
};

// The tags the crash reports carry.
class TagReporter final : public CrashReporter {
 public:
  // The map belongs to the test and has to outlive the reporter. CrashReporting owns the reporter
  // beyond the test, so tests put a NoCrashReporter in its place before their map goes.
  explicit TagReporter(std::map<QString, QString>& tags) : _tags(tags) {}
  void setTag(const QString& key, const QString& value) override { _tags[key] = value; }
  void removeTag(const QString& key) override { _tags.erase(key); }
  void addBreadcrumb(Breadcrumb) override {}
  void capture(CrashEvent) override {}

 private:
  std::map<QString, QString>& _tags;
};

// The name is the same for each id, so a test can tell this record from one read from the staff
// list.
StaffMember member(const QString& id) {
  StaffMember person;
  person.id = id;
  person.name = QStringLiteral("Sam");
  return person;
}

// The opening time is read through clockSeam(), so a test on a fake clock installs that clock
// before it opens the shift.
Shift openShift() {
  Shift shift;
  shift.id = QStringLiteral("sh1");
  shift.openedAt = clockSeam().pcNow();
  return shift;
}

TillSettings autoSignOutAfter(std::optional<int> minutes) {
  TillSettings settings = TillSettings::noSettings();
  settings.autoSignOutMinutes = minutes;
  return settings;
}

// A demo till with a member signed in on an open shift.
void signInOnShift(ProviderContainer& container) {
  // The member goes in last, so whatever reacts to the sign-in already finds a till and an open
  // shift.
  container.read(tillIdentityProvider)->set(sampleTillIdentity());
  container.read(currentShiftProvider)->set(openShift());
  container.read(currentStaffProvider)->set(member(QStringLiteral("p1")));
}

// A demo till on its own clock, signed in on a shift, that signs out after a
// minute idle; shut down with the test, however the test ends.
struct IdleTill {
  // Declared before the till so that it is destroyed after it; the till runs on this clock until
  // the end.
  FakeClock clock;
  std::unique_ptr<TillStart> start;

  IdleTill() {
    // Installed before the TillStart is made, so that nothing in the till begins on the real
    // clock.
    installClock(&clock);
    start = std::make_unique<TillStart>(StartOptions{.demo = true});
    awaitTask(start->start());
    signInOnShift(container());
    // What the sign-in queued on the event loop runs first, and the one-minute setting is put in
    // after it.
    QCoreApplication::processEvents();
    container().read(tillSettingsProvider)->set(autoSignOutAfter(1));
  }
  ~IdleTill() {
    // The till shuts down while its clock is still installed. Only then is the clock taken out,
    // before the member it points to is destroyed.
    start->shutDown();
    installClock(nullptr);
  }
  // The installed clock is the address of this object's own member, so an IdleTill has to stay
  // where it was made.
  IdleTill(const IdleTill&) = delete;
  IdleTill& operator=(const IdleTill&) = delete;
  // Usable only once start() has finished, which the constructor waits for.
  ProviderContainer& container() { return *start->container(); }
};

}  // namespace

// Tests that need a whole till either run a demo TillStart on a fake clock, or build a container
// from a StartPc with buildOverrides() and, where the root's own wiring matters, put a PosApp on
// it. The installed clock, close guard, crash reporter and dialog watch are shared by the whole
// process, so what a test sets there must be undone before its locals go.
class TestShellWiring : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this after each test function, a failed one too. The guard is a single instance
  // and would otherwise keep the close test's handler, which refers to a local list.
  void cleanup() { TillCloseGuard::instance().reset(); }

  void theCloseButtonFollowsTheScreenOnShow() {
    FakeClock clock;
    installClock(&clock);
    auto controls = std::make_shared<FakeWindowControls>();
    // The guard has its window controls and exit handler before any QML is loaded, so it is ready
    // when the first screen appears.
    TillCloseGuard::instance().start(controls);
    QList<QQuickItem*> exits;
    TillCloseGuard::instance().setExitTill([&](QQuickItem* screen) { exits << screen; });

    TillStart start(StartOptions{.demo = true});
    // The app's own root document, read from the built-in resources, so the gates tried here are
    // the ones the till shows.
    QFile main(QStringLiteral(":/qt/qml/Vantrel/App/Main.qml"));
    QVERIFY(main.open(QIODevice::ReadOnly));
    QmlHarness harness;
    QVERIFY2(harness.load(main.readAll(), {{QStringLiteral("start"), QVariant::fromValue(&start)}}),
             qPrintable(harness.errors()));
    // Before the till runs no screen has a gate: closing quits.
    controls->onClose();
    // With no gate on show the guard destroys the window itself and never calls the exit handler.
    QCOMPARE(controls->destroyed, 1);
    QVERIFY(exits.isEmpty());

    awaitTask(start.start());
    harness.settle();
    QCOMPARE(start.app()->location(), QStringLiteral("/login"));
    // Sign-in has a gate that allows closing: the press goes to the exit handler with that gate's
    // item, and the window is left alone, so destroyed stays at 1.
    QVERIFY(controls->closable);
    controls->onClose();
    QCOMPARE(exits.size(), 1);
    QCOMPARE(exits.first(), harness.find(QStringLiteral("till-close-gate")));
    QCOMPARE(controls->destroyed, 1);

    signInOnShift(*start.container());
    QTRY_COMPARE(start.app()->location(), QStringLiteral("/sale"));
    harness.settle();
    // On the sale screen the button is off, and a press that arrives all the same does nothing:
    // neither count moves.
    QVERIFY(!controls->closable);
    controls->onClose();
    QCOMPARE(exits.size(), 1);
    QCOMPARE(controls->destroyed, 1);

    // Back at sign-in the button may close again.
    start.container()->read(currentStaffProvider)->set(std::nullopt);
    QTRY_COMPARE(start.app()->location(), QStringLiteral("/login"));
    QVERIFY(controls->closable);
    controls->onClose();
    QCOMPARE(exits.size(), 2);
    start.shutDown();
    installClock(nullptr);
  }

  // The setting is one minute and the lock looks at the idle time on clock ticks. The press at 50
  // s makes the tick at 90 s too early, the dialog holds the one at 120 s, and the one at 150 s
  // signs out.
  void theIdleLockSignsOutOnTheTillsClock() {
    IdleTill till;
    FakeClock& clock = till.clock;
    TillStart& start = *till.start;
    ProviderContainer& container = till.container();
    auto staff = container.read(currentStaffProvider);
    auto store = container.read(mockStoreProvider);
    // The till may have written entries while starting, so the sign-out is counted from here.
    const qsizetype journalBefore = store->journal.size();

    // A press on the window at 50 s starts the minute again.
    QWindow window;
    window.resize(100, 100);
    window.show();
    clock.advance(50s);
    // The window is a plain one that is not part of the till's QML, yet the press counts as
    // activity.
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(10, 10));
    clock.advance(40s);  // the tick at 90 s: 40 s since the press
    QVERIFY(staff->value());
    // An open dialog keeps the person signed in.
    DialogWatch::instance()->dialogShown();
    // Now 70 s since the press, over the minute, so only the dialog can be holding the lock.
    clock.advance(30s);  // 120 s
    QVERIFY(staff->value());
    DialogWatch::instance()->dialogHidden();
    // Only 30 s after the dialog went, yet the lock signs out: hiding a dialog is not activity and
    // does not start the minute again.
    clock.advance(30s);  // 150 s
    QVERIFY(!staff->value());
    QCOMPARE(start.app()->location(), QStringLiteral("/login"));
    // Exactly one entry more, so the sign-out is not journaled twice.
    QCOMPARE(store->journal.size(), journalBefore + 1);
    QCOMPARE(store->journal.last().event, TillJournalEvent::signOut);
    QCOMPARE(store->journal.last().staffId, std::optional<QString>(QStringLiteral("p1")));
  }

  // Signing out would break a payment with a tender taken, wastage being
  // recorded or a card payment stored on the PC: the lock waits for each to
  // end. A sale with lines but no tender stays open, marked as left idle.
  void theIdleLockWaitsForWorkInProgress_data() {
    // The test body branches on this word; the row names are only for the test report.
    QTest::addColumn<QString>("work");
    QTest::newRow("a tender taken") << "tender";
    QTest::newRow("wastage being recorded") << "wastage";
    QTest::newRow("a card payment stored") << "card";
  }
  void theIdleLockWaitsForWorkInProgress() {
    QFETCH(QString, work);
    IdleTill till;
    FakeClock& clock = till.clock;
    ProviderContainer& container = till.container();
    auto staff = container.read(currentStaffProvider);
    auto basket = container.read(basketProvider);
    // Each row starts with a line in the basket, so there is an open sale to find again after the
    // sign-out.
    QCOMPARE(basket->add(container.read(mockStoreProvider)->products.value(QStringLiteral("p4"))), AddOutcome::added);
    auto payment = container.read(paymentProvider);
    auto pending = container.read(pendingCardStoreProvider);
    if (work == u"tender") {
      payment->key(QStringLiteral("10"));
      awaitTask(payment->cash());
      // Makes sure a tender is really there; otherwise the wait checked below would have nothing
      // behind it.
      QVERIFY(!payment->state().tenders.isEmpty());
    } else if (work == u"wastage") {
      container.read(wastageProvider)->set(WastageMode{QStringLiteral("p1")});
    } else {
      awaitTask(pending->save(PendingCard{.reference = QStringLiteral("card-1"), .amountPence = 500}));
    }

    // Half a minute past the limit with no input at all. Events are processed before the check, so
    // a sign-out that was only queued would show up too.
    clock.advance(90s);
    QCoreApplication::processEvents();
    QVERIFY(staff->value());

    if (work == u"tender") {
      // Takes back the only tender, which ends the payment but leaves the basket's line.
      payment->remove(0);
    } else if (work == u"wastage") {
      container.read(wastageProvider)->set(std::nullopt);
    } else {
      awaitTask(pending->clear());
    }
    // The work ended just now, but the idle time kept running through it: the next 30 s are
    // enough, with no fresh minute.
    clock.advance(30s);
    QTRY_VERIFY(!staff->value());
    // The sale stays open for the next person, left by the idle lock.
    QVERIFY(!basket->empty());
    // Written-off goods are not a sale left for anyone.
    if (work == u"wastage") return;
    // Someone other than p1 signs in, because the note about a sale left open is meant for the
    // next person.
    staff->set(member(QStringLiteral("p2")));
    QCoreApplication::processEvents();
    auto leftOpen = container.read(leftOpenProvider);
    QTRY_VERIFY(leftOpen->value());
    QCOMPARE(leftOpen->value()->leftHow, std::optional<LeftHow>(LeftHow::idle));
  }

  void crashReportsFollowTheTill() {
    FakeClock clock;
    installClock(&clock);
    // Starts with a tag from an earlier till, to show that starting without an identity clears it.
    std::map<QString, QString> tags{{QStringLiteral("shop"), QStringLiteral("OLD")}};
    CrashReporting::instance().use(std::make_unique<TagReporter>(tags));
    TillStart start(StartOptions{.demo = true});
    awaitTask(start.start());
    // No till: no old tag stays.
    QVERIFY(tags.empty());
    TillIdentity identity = sampleTillIdentity();
    start.container()->read(tillIdentityProvider)->set(identity);
    QTRY_COMPARE(tags[QStringLiteral("till")], identity.tillName);
    QCOMPARE(tags[QStringLiteral("till_number")], QString::number(identity.tillNumber));
    // Asked with contains(), because reading a std::map with [] would add the key being looked
    // for.
    QVERIFY(!tags.contains(QStringLiteral("shop")));  // the demo knows no shop code
    start.container()->read(tillIdentityProvider)->set(std::nullopt);
    QVERIFY(tags.empty());
    // The till shuts down while the reporter and its map are still there; the reporter is replaced
    // next, before the map goes.
    start.shutDown();
    CrashReporting::instance().use(std::make_unique<NoCrashReporter>());
    installClock(nullptr);
  }

  void aLiveTillTellsTheCrashReportsItsShopCode() {
    std::map<QString, QString> tags;
    CrashReporting::instance().use(std::make_unique<TagReporter>(tags));
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    // The code is stored with a space on each side, and the tag is expected without them: ' HS1 '
    // becomes "HS1".
    awaitTask(live.context->database.db->execute(
        QStringLiteral("INSERT INTO sites (id, shop_code) VALUES (?, ' HS1 ')"), {sampleTillIdentity().site.id}));
    auto container = live.makeContainer();
    {
      // The inner scope ends the app before the reporter is replaced. The wait is needed because
      // the code is read from the database after the app has started.
      PosApp app(*container);
      QTRY_COMPARE(tags[QStringLiteral("shop")], QStringLiteral("HS1"));
      QCOMPARE(tags[QStringLiteral("till")], sampleTillIdentity().tillName);
    }
    CrashReporting::instance().use(std::make_unique<NoCrashReporter>());
  }

  // Two frames are open together, which shows that they are counted: closing one has to leave 1,
  // not 0.
  void everyDialogFrameCountsWhileItIsOnScreen() {
    QmlHarness harness;
    QVERIFY2(harness.load(R"(
import QtQuick
import Vantrel
Item {
    PosDialogFrame { objectName: "first"; title: "One" }
    PosDialogFrame { objectName: "second"; title: "Two" }
}
)"),
             qPrintable(harness.errors()));
    OpenDialogs dialogs;
    // The test object is given as the context so that one disconnect() at the end removes both
    // connections; the lambdas refer to the local counter and must not be called after it has
    // gone.
    connect(DialogWatch::instance(), &DialogWatch::shown, this, [&] { dialogs.dialogPushed(); });
    connect(DialogWatch::instance(), &DialogWatch::hidden, this, [&] { dialogs.dialogPopped(); });
    QObject* first = harness.root()->findChild<QObject*>(QStringLiteral("first"));
    QObject* second = harness.root()->findChild<QObject*>(QStringLiteral("second"));
    QVERIFY(first && second);
    QMetaObject::invokeMethod(first, "open");
    QMetaObject::invokeMethod(second, "open");
    QTRY_COMPARE(dialogs.count(), 2);
    QMetaObject::invokeMethod(first, "close");
    QTRY_COMPARE(dialogs.count(), 1);
    // A dialog that goes while on screen no longer counts.
    delete second;
    // Compared without waiting: deleting an open frame has to report it hidden at once, with no
    // close in between.
    QCOMPARE(dialogs.count(), 0);
    disconnect(DialogWatch::instance(), nullptr, this, nullptr);
  }

  void aPersonOffTheStaffListIsSignedOutWithoutAShift() {
    FakeClock clock;
    installClock(&clock);
    TillStart start(StartOptions{.demo = true});
    awaitTask(start.start());
    ProviderContainer& container = *start.container();
    // Identity and member only, without signInOnShift(), because the point is that no shift is
    // open.
    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    container.read(currentStaffProvider)->set(member(QStringLiteral("p1")));
    // Marking the person does not check the sign-out by itself; the test moves the clock on by 30
    // s before it looks.
    container.read(removedStaffLockProvider)->setRemoved(QStringLiteral("p1"));
    clock.advance(30s);
    QVERIFY(!container.read(currentStaffProvider)->value());
    // Once the sign-out is done the mark is gone too, so it cannot catch the next person.
    QVERIFY(!container.read(removedStaffLockProvider)->removed());
    start.shutDown();
    installClock(nullptr);
  }

  void aNewStaffListSignsOutWhoeverIsNoLongerOnIt_data() {
    QTest::addColumn<QString>("signedIn");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("setUpLater");
    QTest::newRow("on the list") << "p2" << true << false;
    QTest::newRow("off the list") << "p1" << false << false;
    // A till set up while running watches its new shop's list at once.
    QTest::newRow("off the list of a till set up since") << "p1" << false << true;
  }
  // The one row inserted lists p2. A signed-in p2 stays and takes the name from the list, while p1
  // is signed out with a single journal entry.
  void aNewStaffListSignsOutWhoeverIsNoLongerOnIt() {
    QFETCH(QString, signedIn);
    QFETCH(bool, stays);
    QFETCH(bool, setUpLater);
    StartPc pc;
    // Left without an identity in the last row; that till gets one further down, after the
    // repository has been made.
    if (!setUpLater) pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    // The sign-out's journal entry lands in memory, where it can be seen.
    auto shop = container->read(mockStoreProvider);
    container->overrideWithValue(saleRepositoryProvider,
                                 std::shared_ptr<SaleRepository>(std::make_shared<MockSaleRepository>(shop)));
    auto staff = container->read(currentStaffProvider);
    staff->set(member(signedIn));
    // The result is not used: reading the provider is what makes the repository. It has to exist
    // before the row is inserted, and in the last row before the till has an identity.
    container->read(staffRepositoryProvider);  // watches the shop's staff list
    if (setUpLater) container->read(tillIdentityProvider)->set(sampleTillIdentity());
    awaitTask(live.context->database.db->execute(
        QStringLiteral("INSERT INTO till_staff (id, user_id, site_id, name, role, active) "
                       "VALUES ('ts2', 'p2', ?, 'Pat', 'cashier', 1)"),
        {sampleTillIdentity().site.id}));
    if (stays) {
      // member() named this person Sam, so "Pat" can only have come from the inserted row.
      QTRY_COMPARE(staff->value()->name, QStringLiteral("Pat"));  // the record follows the list
      QVERIFY(shop->journal.isEmpty());
    } else {
      QTRY_VERIFY(!staff->value());
      // One entry only, although a new list and the lock are both involved in the sign-out.
      QCOMPARE(shop->journal.size(), 1);
      QCOMPARE(shop->journal.first().event, TillJournalEvent::signOut);
      QCOMPARE(shop->journal.first().staffId, std::optional<QString>(QStringLiteral("p1")));
    }
    QVERIFY(!container->read(removedStaffLockProvider)->removed());
  }

  void aPendingGuideIsWhereTheTillGoes_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("location");
    QTest::newRow("pending") << true << R"({"pending": true})"
                             << "/getting-started";
    QTest::newRow("none stored") << false << ""
                                 << "/open-till";
    QTest::newRow("not pending") << true << R"({"pending": false})"
                                 << "/open-till";
    // Valid JSON, but "yes" is a string and not a boolean, so it counts as no guide and the till
    // goes on to open a shift.
    QTest::newRow("unreadable") << true << R"({"pending": "yes"})"
                                << "/open-till";
  }
  void aPendingGuideIsWhereTheTillGoes() {
    QFETCH(bool, stored);
    QFETCH(QString, document);
    QFETCH(QString, location);
    StartPc pc;
    QList<std::pair<QString, OrderedJson>> documents;
    // The document is parsed only when one is to be stored; the "none stored" row has an empty
    // text that is not JSON.
    if (stored) documents.append({QStringLiteral("getting_started"), OrderedJson::parse(document.toStdString())});
    pc.enrol(documents);
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    // A member is signed in but no shift is set, which is why the location without a guide is
    // "/open-till".
    container->read(currentStaffProvider)->set(member(QStringLiteral("p1")));
    PosApp app(*container);
    // Read straight after construction, without waiting, so the guide has to be known before the
    // app chooses its first location.
    QCOMPARE(app.location(), location);
  }

  void devicesComeFromTheHardwareSettings_data() {
    QTest::addColumn<bool>("live");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<QString>("drawer");
    QTest::newRow("demo") << false << ""
                          << "system"
                          << "none";
    QTest::newRow("live, none stored") << true << ""
                                       << "system"
                                       << "none";
    QTest::newRow("live, stored") << true << R"({"printer": "escpos", "drawer": "printer"})"
                                  << "escpos"
                                  << "printer";
    // One bad field spoils the whole document: the printer is a number, so the drawer falls back
    // to "none" as well, although its own value is valid.
    QTest::newRow("live, damaged") << true << R"({"printer": 5, "drawer": "printer"})"
                                   << "system"
                                   << "none";
  }
  void devicesComeFromTheHardwareSettings() {
    QFETCH(bool, live);
    QFETCH(QString, document);
    QFETCH(QString, printer);
    QFETCH(QString, drawer);
    StartPc pc;
    QList<std::pair<QString, OrderedJson>> documents;
    // An empty text in a row means that nothing is stored, so it is never parsed.
    if (!document.isEmpty()) documents.append({QStringLiteral("hardware"), OrderedJson::parse(document.toStdString())});
    pc.keep(documents);
    StartOptions options = pc.options();
    options.demo = !live;
    StartBindings bindings = awaitTask(buildOverrides(options));
    auto container = bindings.makeContainer();
    auto devices = container->read(tillDevicesProvider);
    QCOMPARE(name(devices->config().printer), printer);
    QCOMPARE(name(devices->config().drawer), drawer);
    // Compares the pointers, not the values: a second holder with equal settings would not follow
    // later changes to the devices' own.
    QCOMPARE(container->read(hardwareConfigProvider).get(), devices->configNotifier().get());
    QVERIFY(devices->printer() && devices->drawer() && devices->terminal());
    auto lights = container->read(statusLightsProvider);
    QVERIFY(lights);
    QVERIFY(container->read(printerStatusProvider));
    if (live) QCOMPARE(container->read(deviceLogProvider).get(), bindings.context->log.get());
  }

  // A live till follows the machine linked to it in the back office and
  // reaches it through the card payments service.
  void aLinkedCardMachineIsReachedThroughTheService() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    auto linked = container->read(linkedCardMachineProvider);
    auto devices = container->read(tillDevicesProvider);
    QVERIFY(container->read(cardPaymentsApiProvider));
    // An empty id can mean "not read yet" or "no machine linked". Waiting for loaded first makes
    // the check below mean the second.
    QTRY_VERIFY(linked->value().loaded);
    QCOMPARE(linked->value().id, std::nullopt);
    QVERIFY(!devices->terminal()->linked());
    // The row carries this till's own id and site, which is how the link is found. It arrives
    // while the till is running, so the terminal has to pick it up without a restart.
    awaitTask(live.context->database.db->execute(
        QStringLiteral("INSERT INTO tills (id, site_id, number, card_terminal_id) VALUES (?, ?, 1, 'tmr-1')"),
        {sampleTillIdentity().tillId, sampleTillIdentity().site.id}));
    QTRY_COMPARE(linked->value().id, std::optional<QString>(QStringLiteral("tmr-1")));
    QTRY_VERIFY(devices->terminal()->linked());
  }

  void aTouchThatCannotCountIsLoggedWithThePageShown() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    container->read(currentStaffProvider)->set(member(QStringLiteral("p1")));
    PosApp app(*container);
    // The page shown is the app's location; the same text is looked for in the log entry further
    // down.
    QCOMPARE(container->read(shownPageProvider)->value(), app.location());
    auto trace = container->read(tapTraceProvider);
    QVERIFY(trace->isStarted());
    auto log = container->read(deviceLogProvider);
    // Starting the till may log entries of its own, so the taps are counted from here.
    const std::size_t before = log->entries().size();

    // A tap that stays put is only a breadcrumb; one that slides 30 px is logged.
    trace->pointerDown(1, {100, 100}, PointerKind::touch, QStringLiteral("Pay"));
    trace->pointerEnd(1, false);
    QCOMPARE(log->entries().size(), before);
    // A new pointer id and the same starting point, so the slide from x 100 to x 130 is all that
    // sets this touch apart from the first.
    trace->pointerDown(2, {100, 100}, PointerKind::touch, QStringLiteral("Pay"));
    trace->pointerMove(2, {130, 100});
    trace->pointerEnd(2, false);
    QCOMPARE(log->entries().size(), before + 1);
    const DeviceLogEntry& entry = log->entries().back();
    QCOMPARE(entry.op, QStringLiteral("tap not counted"));
    QVERIFY(!entry.ok);
    QVERIFY2(entry.detail && entry.detail->contains(" · " + app.location() + " · NOT A TAP: "),
             qPrintable(entry.detail.value_or(QString())));
    QVERIFY(container->read(tillSoundProvider));
    QVERIFY(container->read(slowFrameWatchProvider));
  }

  void theDiagnosticsDialogUsesTheSessionsDevices() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    // The till was enrolled above, so there is an identity to dereference.
    const TillIdentity identity = *container->read(tillIdentityProvider)->value();
    const auto inputs = hardwareCheckInputs(*container, std::make_shared<AnsweredDrawerQuestion>());
    // The dialog must get the session's own objects, which is why pointers are compared: a second
    // set of devices would not show the state of the ones in use.
    QCOMPARE(inputs.devices.get(), container->read(tillDevicesProvider).get());
    QCOMPARE(inputs.printerStatus.get(), container->read(printerStatusProvider).get());
    QCOMPARE(inputs.tillLine,
             std::optional<QString>(QStringLiteral("Till %1 · %2").arg(identity.tillNumber).arg(identity.site.name)));
    // The same gate for every dialog, so its lock outlives each of them.
    QCOMPARE(inputs.dataCodeGate.get(),
             hardwareCheckInputs(*container, std::make_shared<AnsweredDrawerQuestion>()).dataCodeGate.get());
    HardwareCheckController controller(inputs);
    QCOMPARE(controller.rows().size(), 5);
  }

  // The app root keeps the display's runner for as long as it runs: each
  // change of the sale reaches the session's display, and a display put in
  // its place is fed from then on instead.
  void theAppRootKeepsTheCustomerDisplayInStepWithTheSale() {
    StartPc pc;
    StartBindings demo = awaitTask(buildOverrides(pc.options(true)));
    auto container = demo.makeContainer();
    auto first = std::make_shared<RecordedDisplay>();
    // Put in place before the app is made, so the display's runner finds this one from the start.
    // The test keeps its own pointer and can still read the first display after it has been
    // replaced.
    container->overrideWithValue(customerDisplayDriverProvider, std::shared_ptr<CustomerDisplay>(first));
    PosApp app(*container);
    auto basket = container->read(basketProvider);
    // Adds the first product that is for sale, has a price and is not age restricted, and returns
    // its name, or an empty string if none could be added. The basket is tried last in the
    // condition, so unsuitable products never reach it.
    const auto sell = [&] {
      for (const Product& product : container->read(mockStoreProvider)->products) {
        if (product.forSale() && product.pricePence && !product.ageRestricted &&
            basket->add(product) == AddOutcome::added)
          return product.displayName();
      }
      return QString();
    };
    const QString sold = sell();
    QVERIFY(first->last());
    QCOMPARE(first->last()->snapshot.phase, DisplayPhase::sale);
    QCOMPARE(first->last()->snapshot.lines.first().name, sold);

    auto second = std::make_shared<RecordedDisplay>();
    container->overrideWithValue(customerDisplayDriverProvider, std::shared_ptr<CustomerDisplay>(second));
    // Anything still queued for the first display is delivered before its count is taken, so a
    // later change could only come from the next sale.
    QCoreApplication::processEvents();
    const qsizetype before = first->sent.size();
    // Sells again as well as comparing: the same search finds the same product, so its line goes
    // from 1 to 2.
    QCOMPARE(sell(), sold);
    QCOMPARE(first->sent.size(), before);
    QVERIFY(second->last());
    // The second display was never sent the first sale, yet it shows a quantity of 2: it receives
    // the whole sale, not just the change.
    QCOMPARE(second->last()->snapshot.lines.first().qty, std::int64_t(2));
  }

  void theDrawerWatchAndLogoSyncRunWithTheIdentity() {
    StartPc pc;
    pc.enrol();
    StartBindings live = awaitTask(buildOverrides(pc.options()));
    auto container = live.makeContainer();
    // The cast reaches running() and ran(), which belong to the concrete controller.
    auto controller = std::dynamic_pointer_cast<ServiceController>(container->read(syncControllerProvider));
    QVERIFY(controller->running());
    auto drawer = container->read(drawerWatchProvider);
    auto logos = container->read(receiptLogoSyncProvider);
    QVERIFY(drawer->running());
    QVERIFY(logos->isStarted());
    // Started after the uploader and before the heartbeat.
    const QStringList ran = controller->ran();
    QVERIFY(ran.indexOf("device-log uploader") < ran.indexOf("drawer watch"));
    QVERIFY(ran.indexOf("drawer watch") < ran.indexOf("logo sync"));
    QVERIFY(ran.indexOf("logo sync") < ran.indexOf("heartbeat"));

    // Taking the identity away has to stop both services, and the controller notes those steps
    // after the start steps.
    awaitTask(revoke(*container, *live.context));
    QVERIFY(!drawer->running());
    QVERIFY(!logos->isStarted());
    // mid() skips the start steps and filter() keeps just these two names. They stop in the order
    // they started, the drawer watch first.
    QCOMPARE(controller->ran().mid(ran.size()).filter(QRegularExpression("drawer watch|logo sync")),
             QStringList({"drawer watch", "logo sync"}));
  }
};

// QML and a real window are used here, so the tests need a full GUI application.
QTEST_MAIN(TestShellWiring)
#include "tst_shell_wiring.moc"
