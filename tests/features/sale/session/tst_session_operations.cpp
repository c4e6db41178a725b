// Signing in and out and writing journal entries without holding up the
// screen: the order of the entries against the change of person, the shift
// they carry, and a failed write that is reported, never shown.
#include <QtTest>

#include "core/db/till_db_fixture.h"
#include "features/sale/session/session_operations.h"
#include "open_sale_fixture.h"
#include "support/fake_clock.h"

namespace {

// The places read shiftId through the lambda at call time, so a test can reset it after the
// session is built. The lambda holds this, so a Session must stay where it was built.
struct Session {
  FakeClock clock;
  OpenSaleWorld world;
  ValueNotifierOf<std::optional<StaffMember>> staff{std::nullopt};
  ValueNotifierOf<std::optional<ShiftEndedBy>> endedBy{std::nullopt};
  std::optional<QString> shiftId = QStringLiteral("shift-1");
  SessionPlaces places{staff, [this] { return shiftId; }, endedBy, world.sales};

  [[nodiscard]] QList<TillJournalEntry> journal() const { return world.shop->journal; }
};

const StaffMember kAnn = person(QStringLiteral("ann"), QStringLiteral("Ann Smith"), 11);

}  // namespace

class TstSessionOperations : public QObject {
  Q_OBJECT

 private slots:
  void signingInThenLockingJournalsBothWithThePerson() {
    Session s;
    QList<int> journalAtChange;
    // Records how many entries exist at each change of person: 0 shows the sign-in was not yet
    // written, 2 shows the sign-out already was.
    QObject::connect(&s.staff, &ValueNotifier::changed, [&] { journalAtChange << int(s.journal().size()); });
    signIn(s.places, kAnn);
    QCOMPARE(s.staff.value(), kAnn);
    lockTill(s.places);
    QVERIFY(!s.staff.value().has_value());
    // The sign-in is written after the person is set, the sign-out before they go.
    QCOMPARE(journalAtChange, (QList<int>{0, 2}));
    QCOMPARE(s.journal().at(0).event, TillJournalEvent::signIn);
    QCOMPARE(s.journal().at(1).event, TillJournalEvent::signOut);
    QCOMPARE(s.journal().at(1).staffId, QStringLiteral("ann"));
    QCOMPARE(s.journal().at(1).shiftId, QStringLiteral("shift-1"));
  }

  void lockingWithNobodyWritesNothing() {
    Session s;
    // With no person set there is nobody to sign out, so the call must add no entry.
    lockTill(s.places);
    QVERIFY(s.journal().isEmpty());
    QVERIFY(!s.staff.value().has_value());
  }

  void signingInWithoutAShiftJournalsNoShift() {
    Session s;
    s.shiftId.reset();
    signIn(s.places, kAnn);
    QCOMPARE(s.journal().at(0).shiftId, std::nullopt);
  }

  void endingTheShiftNotesWhoEndedIt_data() {
    QTest::addColumn<bool>("shiftOpen");
    QTest::newRow("shift open") << true;
    QTest::newRow("no shift") << false;
  }
  void endingTheShiftNotesWhoEndedIt() {
    QFETCH(bool, shiftOpen);
    Session s;
    signIn(s.places, kAnn);
    if (!shiftOpen) s.shiftId.reset();
    // Starting from an older value makes both rows prove something: an open shift must overwrite
    // it, and no shift must clear it, not leave it.
    s.endedBy.set(ShiftEndedBy{QStringLiteral("old"), QStringLiteral("old")});
    endShiftSignOut(s.places);
    if (shiftOpen) {
      QCOMPARE(s.endedBy.value(), (ShiftEndedBy{QStringLiteral("shift-1"), QStringLiteral("ann")}));
    } else {
      QVERIFY(!s.endedBy.value().has_value());
    }
    // Signing out is journalled in both rows, whether or not a shift was open.
    QCOMPARE(s.journal().last().event, TillJournalEvent::signOut);
    QVERIFY(!s.staff.value().has_value());
  }

  void aFailedJournalWriteIsReportedAndTheSignInStands() {
    Session s;
    ReportedErrors reported;
    // Makes the fake store's journal write fail. The person is set before the write, so the
    // failure goes to the error report and the sign-in is not undone.
    s.world.sales->failing << QStringLiteral("logJournal");
    signIn(s.places, kAnn);
    QCOMPARE(s.staff.value(), kAnn);
    QVERIFY(reported.wheres.contains(QStringLiteral("till journal sign_in")));
  }

  void finishingSetUpShowsTheGuideBeforeTheIdentity() {
    ValueNotifierOf<std::optional<TillIdentity>> identity{std::nullopt};
    QStringList steps;
    // The guide callback and the identity signal add to one list, so the exact comparison checks
    // their order and also that each happens once.
    QObject::connect(&identity, &ValueNotifier::changed, [&] { steps << "identity"; });
    TillSetup setup;
    setup.identity.tillId = QStringLiteral("t1");
    finishTillSetup([&] { steps << "guide"; }, identity, setup);
    QCOMPARE(steps, (QStringList{"guide", "identity"}));
    QCOMPARE(identity.value()->tillId, QStringLiteral("t1"));
  }
};

QTEST_GUILESS_MAIN(TstSessionOperations)
#include "tst_session_operations.moc"
