// The router: the screen the session's state calls for, staying put on or
// below the target, and the app root following every watched value, also
// one put in place after the app root first read it.
#include <QSignalSpy>
#include <QTest>

#include "app/routes/pos_app.h"
#include "app/routes/route_rules.h"
#include "app/routes/route_table.h"
#include "app/session/session_providers.h"
#include "support/fake_clock.h"
#include "support/till_fixture.h"

using namespace std::chrono;

namespace {

// Noon on 9 March 2025, and the same shop day's morning and the day before.
const Instant kNow = Instant(sys_days(year(2025) / 3 / 9)) + hours(12);
// 09:00 on the same date as kNow, so a shift opened then is not overdue for its Z.
const Instant kThisMorning = kNow - hours(3);
// Noon on 8 March: exactly one day back, so the date differs although the time of day is the same.
const Instant kYesterday = kNow - hours(24);

// Being signed in needs only a staff value to be present, so an id is enough and the other fields
// keep their defaults.
StaffMember member() {
  StaffMember staff;
  staff.id = QStringLiteral("p1");
  return staff;
}

Shift shiftOpenedAt(Instant openedAt) {
  Shift shift;
  shift.id = QStringLiteral("sh1");
  shift.openedAt = openedAt;
  return shift;
}

}  // namespace

// The rules are tried first as plain functions with the time passed in; the last two methods then
// drive them through a PosApp that watches a ProviderContainer.
class TestRoutes : public QObject {
  Q_OBJECT
 private slots:
  // The rows fix the order of the rules: identity and sign-in come first, then the guide, then the
  // missing shift, and only then the float. A row that sets several flags shows which of them
  // wins.
  void redirectSendsTheTillWhereItsStateCalls_data() {
    QTest::addColumn<bool>("identity");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("guide");
    QTest::addColumn<int>("shiftHoursAgo");  // -1: no open shift
    QTest::addColumn<bool>("floatDue");
    QTest::addColumn<bool>("xFinishing");
    QTest::addColumn<bool>("zLock");
    QTest::addColumn<QString>("target");
    QTest::newRow("nothing") << false << false << false << -1 << false << false << false << "/login";
    QTest::newRow("till, nobody signed in") << true << false << false << 3 << false << false << false << "/login";
    QTest::newRow("signed in, no till") << false << true << false << 3 << false << false << false << "/login";
    QTest::newRow("guide wins over a missing shift")
        << true << true << true << -1 << false << false << false << "/getting-started";
    QTest::newRow("guide wins over a shift")
        << true << true << true << 3 << true << false << false << "/getting-started";
    QTest::newRow("no shift") << true << true << false << -1 << false << false << false << "/open-till";
    QTest::newRow("selling") << true << true << false << 3 << false << false << false << "/sale";
    QTest::newRow("float due") << true << true << false << 3 << true << false << false << "/open-till";
    // Differs from the row above only in xFinishing: an X still finishing keeps the till on the
    // sale screen although the float is due.
    QTest::newRow("float due while an X finishes") << true << true << false << 3 << true << true << false << "/sale";
    // The lock alone changes nothing: opened three hours ago, at 09:00, the shift belongs to the
    // same day, so the float still decides.
    QTest::newRow("float due, Z lock on, same day")
        << true << true << false << 3 << true << false << true << "/open-till";
    // 24 hours back puts the opening at noon on 8 March, so the Z is overdue. With the lock on,
    // that outranks the float and the till goes to the sale screen; the next row, without the
    // lock, goes back to the float.
    QTest::newRow("float due, Z overdue under the lock")
        << true << true << false << 24 << true << false << true << "/sale";
    QTest::newRow("float due, Z overdue without the lock")
        << true << true << false << 24 << true << false << false << "/open-till";
  }
  void redirectSendsTheTillWhereItsStateCalls() {
    QFETCH(bool, identity);
    QFETCH(bool, signedIn);
    QFETCH(bool, guide);
    QFETCH(int, shiftHoursAgo);
    QFETCH(bool, floatDue);
    QFETCH(bool, xFinishing);
    QFETCH(bool, zLock);
    QFETCH(QString, target);
    RouteState state;
    state.hasIdentity = identity;
    state.signedIn = signedIn;
    state.gettingStarted = guide;
    // A negative number leaves shiftOpenedAt empty, which is how the state says that no shift is
    // open.
    if (shiftHoursAgo >= 0) state.shiftOpenedAt = kNow - hours(shiftHoursAgo);
    state.floatDue = floatDue;
    state.xFinishing = xFinishing;
    state.zDueLock = zLock;
    QCOMPARE(redirectTarget(state, kNow), target);
  }

  void theTillStaysOnOrBelowItsTarget_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("goesTo");  // empty: stays
    QTest::newRow("on it") << "/sale"
                           << "/sale"
                           << "";
    QTest::newRow("below it") << "/sale/refund"
                              << "/sale"
                              << "";
    // The text "/sales" starts with "/sale", so a bare prefix test would let it stay. Being below
    // a target needs a slash straight after it, as in "/sale/refund".
    QTest::newRow("a longer name is not below") << "/sales"
                                                << "/sale"
                                                << "/sale";
    QTest::newRow("elsewhere") << "/login"
                               << "/sale"
                               << "/sale";
    QTest::newRow("nowhere yet") << ""
                                 << "/login"
                                 << "/login";
  }
  void theTillStaysOnOrBelowItsTarget() {
    QFETCH(QString, location);
    QFETCH(QString, target);
    QFETCH(QString, goesTo);
    // allowedRoute gives no value when the till may stay; value_or turns that into the empty text
    // used in the table.
    QCOMPARE(allowedRoute(location, target).value_or(QString()), goesTo);
  }

  // With no shift there is nothing to be overdue. Of the other two, 09:00 today passes and noon
  // yesterday does not.
  void zOverdueComparesShopDays() {
    QVERIFY(!zOverdue(std::nullopt, kNow));
    QVERIFY(!zOverdue(kThisMorning, kNow));
    QVERIFY(zOverdue(kYesterday, kNow));
  }

  // The checks compare addresses: findRoute returns a pointer into the table it is given, so the
  // loop must take each entry by reference, and a found entry is valid only as long as its table.
  void everyRouteIsFoundByItsPathAndBelow() {
    const RouteTable routes = tillRoutes();
    // A route added to or taken from the till's table has to change this count too.
    QCOMPARE(routes.size(), size_t(4));
    for (const RouteEntry& entry : routes) {
      QCOMPARE(findRoute(routes, entry.path), &entry);
      QCOMPARE(findRoute(routes, entry.path + QStringLiteral("/x")), &entry);
      QVERIFY(entry.screen.isValid());
    }
    QCOMPARE(findRoute(routes, QStringLiteral("/elsewhere")), nullptr);
    // Only the sale screen keeps the window from closing.
    QVERIFY(!findRoute(routes, kSaleRoute)->mayClose);
    QVERIFY(findRoute(routes, kLoginRoute)->mayClose);
  }

  // Walks one session from start to sign-out. Every route's controller is replaced by a plain
  // object named after its path, so the test can tell which entry made the current one and how
  // many were made.
  void appRootFollowsTheSessionAndMakesEachScreensController() {
    FakeClock clock;
    installClock(&clock);
    ProviderContainer container;
    int made = 0;
    RouteTable routes = tillRoutes();
    for (RouteEntry& entry : routes) {
      // The path is copied into the lambda, which PosApp calls after the loop has ended. The
      // object is handed to the given parent, which deletes it as Qt parents do.
      entry.controller = [&made, path = entry.path](ProviderContainer&, QObject* parent) {
        ++made;
        auto* controller = new QObject(parent);
        controller->setObjectName(path);
        return controller;
      };
    }
    PosApp app(container, routes);
    QCOMPARE(app.location(), kLoginRoute);
    QCOMPARE(app.controller()->objectName(), kLoginRoute);
    QVERIFY(app.mayClose());
    // Attached after the app root is built, so the sign-in screen it starts on is not among the
    // counted signals.
    QSignalSpy screens(&app, &PosApp::screenChanged);

    container.read(tillIdentityProvider)->set(sampleTillIdentity());
    QCOMPARE(app.location(), kLoginRoute);  // nobody signed in yet
    container.read(currentStaffProvider)->set(member());
    QCOMPARE(app.location(), kOpenTillRoute);
    container.read(currentShiftProvider)->set(shiftOpenedAt(clock.pcNow() - hours(1)));
    QCOMPARE(app.location(), kSaleRoute);
    QVERIFY(!app.mayClose());
    QCOMPARE(app.controller()->objectName(), kSaleRoute);
    // One each for sign-in, open till and sale; setting the identity alone moved nothing and made
    // nothing.
    QCOMPARE(made, 3);

    // Somewhere below the sale screen the till stays; signing out goes to sign-in.
    app.go(QStringLiteral("/sale/refund"));
    QCOMPARE(app.location(), QStringLiteral("/sale/refund"));
    // "/sale/refund" is served by the sale screen's entry, so the controller is kept and a sale in
    // progress there does not lose it.
    QCOMPARE(made, 3);
    // Asking for a screen does not get round the rules: with a shift open the target is the sale
    // screen, and the open-till path is neither on it nor below it.
    app.go(kOpenTillRoute);
    QCOMPARE(app.location(), kSaleRoute);
    container.read(currentStaffProvider)->set(std::nullopt);
    QCOMPARE(app.location(), kLoginRoute);
    // Four values were set after the app root was built: identity, staff, shift and the sign-out.
    // A lower bound leaves room for further refreshes.
    QVERIFY(app.refreshCount() >= 4);
    // The five moves: open till, sale, refund, back to sale, and sign-in. The move to the refund
    // path counts although no new controller was made for it.
    QCOMPARE(screens.count(), 5);
    installClock(nullptr);
  }

  void appRootWatchesAValuePutInPlaceAfterItWasRead() {
    ProviderContainer container;
    // The identity is in place before the app root is built, so signing in is the only thing still
    // missing; without it the till would stay on sign-in whatever the staff holder said.
    container.overrideWithValue(tillIdentityProvider, std::make_shared<TillIdentityHolder>(sampleTillIdentity()));
    PosApp app(container);
    QCOMPARE(app.location(), kLoginRoute);
    // Training or a test binds another holder, already signed in: the app
    // root learns of it and follows the new holder from then on.
    auto signedIn = std::make_shared<StaffHolder>(member());
    container.overrideWithValue(currentStaffProvider, signedIn);
    // Retries while events run, as the app root may take up the new holder only after the override
    // call has returned. With no shift set, the till lands on open till.
    QTRY_COMPARE(app.location(), kOpenTillRoute);
    // Changes the new holder itself, and is checked at once: by now the app root must be listening
    // to this holder and not to the one it first read.
    signedIn->set(std::nullopt);
    QCOMPARE(app.location(), kLoginRoute);
  }
};

QTEST_GUILESS_MAIN(TestRoutes)
#include "tst_routes.moc"
