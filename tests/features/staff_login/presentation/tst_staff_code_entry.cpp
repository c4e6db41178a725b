// The staff code entry driven as its hosts drive it, on the fake clock: the
// words of refusals and tries left, the lock countdown, submitting by itself
// on the sixth digit or a right quiet check, what is missing, the steps and
// the focus, the people list as it loads and changes, and a PIN that never
// outlives its check.
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include "features/staff_login/presentation/fake_staff.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// The tests rely on these people of highStreetStaff: Bea has Staff ID 1002 and PIN 2468, Cal has
// 1003 and 135790, and Dan has PIN 4321 and, like Ann, no Staff ID.
const QString bea = QStringLiteral("user-bea");
const QString cal = QStringLiteral("user-cal");
const QString ann = QStringLiteral("user-ann");
const QString dan = QStringLiteral("user-dan");

// The lock sentence with its wait put in, "30 seconds" or "1 second", so the tests compare the
// whole wording, singular included.
QString lockText(const char* wait) {
  return QStringLiteral("Too many wrong tries. Ask a manager, or wait ") + QLatin1String(wait) + QLatin1Char('.');
}

// Which of the entry's change signals fire while `action` runs.
QStringList signalsDuring(StaffCodeEntry& entry, const std::function<void()>& action) {
  // Change signals that are missing from this table go unnoticed, so a new one on the entry has to
  // be added here to be covered.
  const std::vector<std::pair<QString, void (StaffCodeEntry::*)()>> signalsByName{
      {"typed", &StaffCodeEntry::typedChanged},   {"showCode", &StaffCodeEntry::showCodeChanged},
      {"busy", &StaffCodeEntry::busyChanged},     {"message", &StaffCodeEntry::messageChanged},
      {"people", &StaffCodeEntry::peopleChanged}, {"step", &StaffCodeEntry::stepChanged}};
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  // The spies are connected before the action runs; a signal sent earlier, while a test sets up,
  // is not counted.
  for (const auto& [name, signal] : signalsByName) spies.push_back(std::make_unique<QSignalSpy>(&entry, signal));
  action();
  QStringList fired;
  for (std::size_t i = 0; i < spies.size(); ++i) {
    // A signal is named once however often it fired, so the result says what changed and not how
    // many times.
    if (!spies[i]->isEmpty()) fired << signalsByName[i].first;
  }
  return fired;
}

using FocusBox = StaffCodeEntry::FocusBox;

// Reads the box out of each recorded focus request, in the order they were sent.
QList<FocusBox> focusMoves(const QSignalSpy& spy) {
  QList<FocusBox> moves;
  for (const QList<QVariant>& call : spy) moves << call.at(0).value<FocusBox>();
  return moves;
}

}  // namespace

// A StaffHost stands in for the screen around the entry: it holds the entry and the staff fake,
// and records submits and the people signed in. The fake answers at once unless a delay is set, so
// a result can usually be read on the next line; with a delay it comes when the clock is advanced.
// Setting an empty people list puts the entry in Staff ID mode, a filled one in picker mode.
class TestStaffCodeEntry : public QObject {
  Q_OBJECT
 private slots:
  void init() {
    resetShopTimeForTests();
    _reported.clear();
    // Collects the names under which errors are reported, so a test can tell a reported failure
    // from one that is only shown. The listener refers to this object and the list is shared by
    // the process, so cleanup has to empty it.
    errorListeners().push_back(
        [this](const QString& where, const std::exception_ptr&, const ErrorStack&) { _reported << where; });
  }
  void cleanup() {
    errorListeners().clear();
    resetShopTimeForTests();
  }

  // The two ways in differ in wording: with a picked name only the PIN can be wrong, while with a
  // typed Staff ID the sentence does not say which of the two was.
  void wrongPinsCountTheTriesLeftThenLock_data() {
    QTest::addColumn<bool>("picking");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("picked name") << true
                                 << QStringList{"Incorrect PIN. Please try again. 2 tries left.",
                                                "Incorrect PIN. Please try again. 1 try left.", lockText("30 seconds")};
    QTest::newRow("typed Staff ID") << false
                                    << QStringList{"Staff ID or PIN is incorrect. 2 tries left.",
                                                   "Staff ID or PIN is incorrect. 1 try left.", lockText("30 seconds")};
  }
  // Three wrong PINs use up the tries. The first two answers count down 2 and 1, and the third is
  // already the lock of 30 seconds.
  void wrongPinsCountTheTriesLeftThenLock() {
    QFETCH(bool, picking);
    QFETCH(QStringList, messages);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    if (picking) {
      host.entry.setPeople(host.staff->people);
      host.entry.pick(cal);
    } else {
      host.entry.setPeople({});
      host.type(QStringLiteral("1003"));
      host.entry.next();
      QVERIFY(host.entry.onCode());
    }
    QStringList shown;
    for (int attempt = 0; attempt < 3; ++attempt) {
      // The sixth digit submits.
      host.type(QStringLiteral("999999"));
      shown << host.entry.message();
      // The PIN is emptied after each refusal. The loop depends on it: the next six digits start
      // from nothing, and their sixth submits again.
      QCOMPARE(host.entry.pin(), QString());
      QVERIFY(!host.entry.busy());
    }
    QCOMPARE(shown, messages);
    // One counted check for each six digits; the quiet checks made while typing are not among
    // them.
    QCOMPARE(host.staff->verifies, 3);
    QVERIFY(host.signedIn.isEmpty());
  }

  void theLockCountsDownEachSecondUntilItEnds() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(cal);
    // The third wrong PIN starts the lock, and the clock has not moved since, so the full 30
    // seconds are shown.
    for (int attempt = 0; attempt < 3; ++attempt) host.type(QStringLiteral("999999"));
    QCOMPARE(host.entry.message(), lockText("30 seconds"));
    clock.advance(1s);
    QCOMPARE(host.entry.message(), lockText("29 seconds"));
    // A key clears the message; the next tick writes it again.
    host.entry.key(QStringLiteral("1"));
    // The key takes away the sentence and not the countdown, which goes on underneath.
    QVERIFY(!host.entry.hasMessage());
    clock.advance(1s);
    QCOMPARE(host.entry.message(), lockText("28 seconds"));
    // By now 1 + 1 + 27 = 29 of the 30 seconds are gone, so one is left and the wording turns
    // singular.
    clock.advance(27s);
    QCOMPARE(host.entry.message(), lockText("1 second"));
    clock.advance(1s);
    QVERIFY(!host.entry.hasMessage());
    QVERIFY(!host.entry.counting());
    // The countdown has to stop its own timer. One left running would go on ticking with nothing
    // to count.
    QCOMPARE(clock.pendingTimers(), std::size_t(0));
    // The lock is over: the right PIN goes in.
    host.entry.clear();
    // The PIN box is empty again, so these six digits are the whole PIN and the last one submits
    // them.
    host.type(QStringLiteral("135790"));
    QCOMPARE(host.signedIn.size(), 1);
  }

  // The lock belongs to the person and is kept by the lockout, not by the entry. The entry has to
  // look it up when a name is picked, even though no wrong PIN was typed into it.
  void pickingALockedPersonShowsTheCountdownAtOnce() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    // Three failures are counted straight on the lockout, which locks Bea for 30 seconds. Ten
    // seconds later, picking Bea shows the 20 that remain.
    for (int wrong = 0; wrong < 3; ++wrong) host.staff->lockout->failed(bea);
    clock.advance(10s);
    host.entry.setPeople(host.staff->people);
    host.entry.pick(bea);
    QCOMPARE(host.entry.message(), lockText("20 seconds"));
    QVERIFY(host.entry.counting());
    // Picking someone else stops it.
    host.entry.pick(cal);
    QVERIFY(!host.entry.hasMessage());
    QVERIFY(!host.entry.counting());
  }

  // A quiet check tries the digits so far without counting a wrong try. It is made for a picked
  // name alone, and the allowance for one person can run out, here after ten checks in a row.
  void aRightShortPinGoesInWithoutAFurtherKeyOnlyForAPickedName_data() {
    QTest::addColumn<bool>("picking");
    QTest::addColumn<bool>("quietChecksUsedUp");
    QTest::addColumn<bool>("inAfterFourDigits");
    QTest::newRow("picked name") << true << false << true;
    QTest::newRow("picked name, ten quiet checks just made") << true << true << false;
    QTest::newRow("typed Staff ID") << false << false << false;
  }
  void aRightShortPinGoesInWithoutAFurtherKeyOnlyForAPickedName() {
    QFETCH(bool, picking);
    QFETCH(bool, quietChecksUsedUp);
    QFETCH(bool, inAfterFourDigits);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    if (quietChecksUsedUp) {
      // Uses up Bea's allowance. QVERIFY shows that all ten were granted, so it is the next one,
      // asked for by the entry, that is refused.
      for (int check = 0; check < 10; ++check) QVERIFY(host.staff->lockout->takeQuietCheck(bea));
    }
    if (picking) {
      host.entry.setPeople(host.staff->people);
      host.entry.pick(bea);
    } else {
      host.type(QStringLiteral("1002"));
      host.entry.next();
    }
    // Four digits are Bea's whole PIN, too short to submit by the sixth-digit rule, so getting in
    // here can only come from a quiet check.
    host.type(QStringLiteral("2468"));
    QCOMPARE(host.signedIn.size(), inAfterFourDigits ? 1 : 0);
    if (!inAfterFourDigits) {
      // Nothing was counted; the action button checks it.
      QCOMPARE(host.staff->verifies, 0);
      // On the PIN step next submits what has been typed. The same four digits that were left
      // waiting are now checked in full and accepted.
      host.entry.next();
      QCOMPARE(host.signedIn.size(), 1);
    }
    QCOMPARE(host.signedIn.first().id, bea);
  }

  // With answers half a second late, 2468 starts one quiet check and the added 0 starts another
  // for 24680. The first answer says the PIN is right, but the box no longer holds that PIN, so
  // nothing is submitted.
  void aQuietCheckThatAnswersLateActsOnlyOnTheSamePin() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.staff->delay = 500ms;
    host.entry.setPeople(host.staff->people);
    host.entry.pick(bea);
    host.type(QStringLiteral("2468"));
    host.entry.key(QStringLiteral("0"));
    clock.advance(1s);
    QCOMPARE(host.staff->quietChecks, 2);
    QCOMPARE(host.submits, 0);

    // Gone before the answer comes: nothing happens.
    host.entry.clear();
    host.type(QStringLiteral("2468"));
    // The second check is still on its way when the entry is disposed of. Its answer must not
    // submit for a host that has gone.
    host.entry.dispose();
    clock.advance(1s);
    QCOMPARE(host.submits, 0);
  }

  // Three digits count as an unfinished PIN and none as a missing one. With a full-length PIN but
  // nobody named, the sentence asks for the name or the Staff ID, depending on how the person is
  // chosen.
  void aSubmitSaysWhatIsMissingAndKeepsWhatWasTyped_data() {
    QTest::addColumn<bool>("picking");
    QTest::addColumn<QString>("staffId");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("message");
    QTest::newRow("three digits") << false << "1002"
                                  << "123"
                                  << "Please enter your full PIN.";
    QTest::newRow("no PIN") << false << "1002"
                            << ""
                            << "Enter your PIN.";
    QTest::newRow("no Staff ID") << false << ""
                                 << "1234"
                                 << "Enter your Staff ID.";
    QTest::newRow("no name picked") << true << ""
                                    << "1234"
                                    << "Choose your name.";
  }
  void aSubmitSaysWhatIsMissingAndKeepsWhatWasTyped() {
    QFETCH(bool, picking);
    QFETCH(QString, staffId);
    QFETCH(QString, pin);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(picking ? host.staff->people : QList<StaffMember>{});
    host.entry.typeStaffId(staffId);
    host.entry.typePin(pin);
    // Submitted directly, without the steps of next, so an entry with missing parts reaches the
    // submit itself.
    host.entry.submit();
    QTEST(host.entry.message(), "message");
    // What was typed stays, unlike after a refused check, so the person has only the missing part
    // to add. No check is made, so no try is lost.
    QCOMPARE(host.entry.pin(), pin);
    QCOMPARE(host.staff->verifies, 0);
  }

  // This host does not ask about the Staff ID on next, so the unknown 9999 gets as far as the PIN.
  // There is nobody to count a wrong try against, which is why the sentence gives no number of
  // tries left.
  void anUnknownStaffIdCountsNoWrongPin() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.type(QStringLiteral("9999"));
    host.entry.next();
    host.type(QStringLiteral("123456"));
    QCOMPARE(host.entry.message(), QStringLiteral("Staff ID or PIN is incorrect."));
    QCOMPARE(host.staff->verifies, 0);
  }

  void aPickedPersonGoneFromTheListIsAskedToPickAgain() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(cal);
    // Cal is first in the list. Cal goes from the staff source while the entry still holds the
    // list it was given, so the loss is noticed only when the PIN is submitted.
    host.staff->people.removeAt(0);
    host.type(QStringLiteral("135790"));
    QCOMPARE(host.entry.message(), QStringLiteral("We can’t find you on the list. Pick your name again."));
    QCOMPARE(host.staff->verifies, 0);
  }

  // A person without a Staff ID has 0 in its place, and Dan and Ann share that. A check by number
  // could not tell them apart, so the picked person's own id has to decide.
  void aPickedPersonWithoutAStaffIdIsCheckedAsThemselves() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(dan);
    QCOMPARE(host.entry.staffId(), QStringLiteral("0"));
    host.entry.typePin(QStringLiteral("999999"));
    QCOMPARE(host.entry.message(), QStringLiteral("Incorrect PIN. Please try again. 2 tries left."));
    // Ann, the other person without a Staff ID, was not counted against.
    QCOMPARE(host.staff->lockout->failed(ann), PinResult(PinRejected{2}));
    host.entry.typePin(QStringLiteral("4321"));
    QCOMPARE(host.signedIn.size(), 1);
    QCOMPARE(host.signedIn.first().id, dan);
  }

  // A check that throws is neither a right nor a wrong PIN. The person sees a general sentence,
  // the error is reported under "sign in", and the entry is free for another attempt with an empty
  // PIN.
  void aFailedCheckShowsItsSentenceAndEmptiesThePin() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.staff->failVerify = true;
    host.type(QStringLiteral("1003"));
    host.entry.next();
    host.type(QStringLiteral("135790"));
    QCOMPARE(host.entry.message(), QStringLiteral("Something went wrong. Nothing was saved; please try again."));
    QCOMPARE(host.entry.pin(), QString());
    QVERIFY(!host.entry.busy());
    QCOMPARE(_reported, QStringList{"sign in"});
  }

  // With the picker there is no box to type a name in, so the focus is asked to leave; with the
  // Staff ID box it is sent there.
  void aPinKeyWithNobodyChosenGoesBackToWho_data() {
    QTest::addColumn<bool>("picking");
    QTest::addColumn<QString>("message");
    QTest::addColumn<FocusBox>("focus");
    QTest::newRow("picker") << true << "Choose your name." << FocusBox::None;
    QTest::newRow("Staff ID box") << false << "Enter your Staff ID." << FocusBox::StaffId;
  }
  void aPinKeyWithNobodyChosenGoesBackToWho() {
    QFETCH(bool, picking);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(picking ? host.staff->people : QList<StaffMember>{});
    QSignalSpy focus(&host.entry, &StaffCodeEntry::focusRequested);
    // The PIN box takes the focus before anyone is chosen.
    host.entry.setPinFocused(true);
    QTEST(host.entry.message(), "message");
    QVERIFY(!host.entry.pinFocused());
    // In Staff ID mode the entry must be back on the Staff ID step. The picker row is let through,
    // because its keys belong to the PIN from the start.
    QVERIFY(!host.entry.onCode() || picking);
    QTEST(focusMoves(focus).last(), "focus");
    if (picking) {
      // With the picker every key is a PIN key: it types nothing.
      host.entry.key(QStringLiteral("5"));
      QCOMPARE(host.entry.pin(), QString());
      QTEST(host.entry.message(), "message");
    }
  }

  // The step follows the focus: entering the PIN box goes to the PIN step once a Staff ID is
  // there, and entering the Staff ID box goes back.
  void focusMovesBetweenTheSteps() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople({});
    host.entry.typeStaffId(QStringLiteral("1002"));
    host.entry.setPinFocused(true);
    QVERIFY(host.entry.onCode());
    host.entry.setPinFocused(false);
    host.entry.setIdFocused(true);
    QVERIFY(!host.entry.onCode());
    // Keys go to the Staff ID on its step.
    host.entry.key(QStringLiteral("7"));
    // The 7 is added to the 1002 already there, and the PIN stays empty: the step decides where a
    // key goes.
    QCOMPARE(host.entry.staffId(), QStringLiteral("10027"));
    QCOMPARE(host.entry.pin(), QString());
  }

  void keysAndBoxesKeepTheirLimits() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople({});
    host.type(QString(35, QLatin1Char('1')));
    // Keypad keys can make a Staff ID of up to 30 digits, so five of the 35 are dropped. The typed
    // box further down stops at six.
    QCOMPARE(host.entry.staffId().size(), 30);
    host.entry.backspace();
    QCOMPARE(host.entry.staffId().size(), 29);
    host.entry.clear();
    QCOMPARE(host.entry.staffId(), QString());

    // The box takes digits only, at most six, and is told when a rule cut it.
    QSignalSpy changes(&host.entry, &StaffCodeEntry::typedChanged);
    host.entry.typeStaffId(QStringLiteral("10a"));
    QCOMPARE(host.entry.staffId(), QStringLiteral("10"));
    host.entry.typeStaffId(QStringLiteral("10a"));
    // The second 10a leaves the value at 10 and still sends the signal. Without it the box would
    // go on showing the letter that the rule cut away.
    QCOMPARE(changes.size(), 2);
    // The space goes first, leaving 10034567, and then the first six digits are kept: 100345.
    host.entry.typeStaffId(QStringLiteral("1003 4567"));
    QCOMPARE(host.entry.staffId(), QStringLiteral("100345"));

    host.entry.typeStaffId(QStringLiteral("1003"));
    host.entry.next();
    host.type(QStringLiteral("13579"));
    QCOMPARE(host.entry.pin(), QStringLiteral("13579"));
    host.entry.backspace();
    QCOMPARE(host.entry.pin(), QStringLiteral("1357"));
    // Five digits were typed and one was taken back, so the PIN never reached its sixth digit and
    // nothing was submitted.
    QCOMPARE(host.submits, 0);
    // After 1357 the 9 and the 0 complete 135790, and the sixth digit submits it. The 7 arrives
    // after that and must not cause a second submit.
    host.type(QStringLiteral("907"));
    QCOMPARE(host.submits, 1);
    QCOMPARE(host.signedIn.size(), 1);
  }

  // Backspace and C have nothing to remove on an empty box, so the typed value does not change;
  // the message still has to go.
  void aKeyOnAnEmptyBoxTakesTheMessageAway_data() {
    QTest::addColumn<bool>("onPin");
    QTest::addColumn<bool>("backspace");
    QTest::newRow("backspace on an empty PIN") << true << true;
    QTest::newRow("C on an empty PIN") << true << false;
    QTest::newRow("backspace on an empty Staff ID") << false << true;
    QTest::newRow("C on an empty Staff ID") << false << false;
  }
  void aKeyOnAnEmptyBoxTakesTheMessageAway() {
    QFETCH(bool, onPin);
    QFETCH(bool, backspace);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople({});
    if (onPin) {
      host.type(QStringLiteral("1002"));
      host.entry.next();
      QVERIFY(host.entry.onCode());
    }
    // Pressing next with the current box empty brings up the message that the key is then to
    // remove. In the PIN rows the earlier next has already moved on from the Staff ID.
    host.entry.next();
    QCOMPARE(host.entry.message(), onPin ? QStringLiteral("Enter your PIN.") : QStringLiteral("Enter your Staff ID."));
    QSignalSpy messages(&host.entry, &StaffCodeEntry::messageChanged);
    if (backspace) {
      host.entry.backspace();
    } else {
      host.entry.clear();
    }
    QVERIFY(!host.entry.hasMessage());
    QCOMPARE(messages.size(), 1);
    // C on the empty PIN does not reach back into the Staff ID, and neither key changes the step.
    QCOMPARE(host.entry.staffId(), onPin ? QStringLiteral("1002") : QString());
    QCOMPARE(host.entry.onCode(), onPin);
  }

  // Screens bind to these signals, so a missing one leaves old text on screen and an extra one
  // causes needless updates. A refusal has two, because it empties the PIN as well as writing the
  // message, and the first list changes busy and step along with the people.
  void eachChangeTellsOnlyWhatItChanged_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("a Staff ID digit") << "id digit" << QStringList{"typed"};
    QTest::newRow("a PIN digit") << "pin digit" << QStringList{"typed"};
    QTest::newRow("showing the PIN") << "show code" << QStringList{"showCode"};
    QTest::newRow("the check starts") << "busy" << QStringList{"busy"};
    QTest::newRow("a second of the lock") << "tick" << QStringList{"message"};
    QTest::newRow("a refusal empties the PIN") << "refusal" << QStringList{"typed", "message"};
    QTest::newRow("the list arrives") << "list" << QStringList{"busy", "people", "step"};
    QTest::newRow("the PIN box takes the focus") << "pin focus" << QStringList{"step"};
  }
  void eachChangeTellsOnlyWhatItChanged() {
    QFETCH(QString, change);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    StaffCodeEntry& entry = host.entry;
    // The list case starts before any list has come, because the arrival itself is the change
    // under test; the others begin in Staff ID mode.
    if (change != QLatin1String("list")) entry.setPeople({});
    if (change == QLatin1String("pin digit") || change == QLatin1String("refusal") ||
        change == QLatin1String("pin focus")) {
      entry.typeStaffId(QStringLiteral("1002"));
    }
    // A digit has to be in the PIN before the refusal, or emptying it would change nothing and
    // typed would not fire.
    if (change == QLatin1String("pin digit") || change == QLatin1String("refusal")) {
      entry.next();
      entry.key(QStringLiteral("1"));
    }
    // The lock ends 30 seconds from the till's present time, so the countdown is running before
    // the spies are connected and advancing one second gives a single tick.
    if (change == QLatin1String("tick")) entry.showRefused(StaffCodeRefused{{}, bea, tillNow() + 30s});

    const std::map<QString, std::function<void()>> changes{
        {"id digit", [&] { entry.key(QStringLiteral("1")); }},
        {"pin digit", [&] { entry.key(QStringLiteral("2")); }},
        {"show code", [&] { entry.toggleShowCode(); }},
        {"busy", [&] { entry.setBusy(true); }},
        {"tick", [&] { clock.advance(1s); }},
        {"refusal", [&] { entry.showRefused(StaffCodeRefused{QStringLiteral("Staff ID or PIN is incorrect.")}); }},
        {"list", [&] { entry.setPeople(host.staff->people); }},
        {"pin focus", [&] { entry.setPinFocused(true); }},
    };
    QStringList fired = signalsDuring(entry, changes.at(change));
    QFETCH(QStringList, told);
    // Both lists are sorted, so the rows need not follow the order of the table in signalsDuring.
    fired.sort();
    told.sort();
    QCOMPARE(fired, told);
  }

  // A Staff ID that is known moves on to the PIN. An unknown one and a list that cannot be had
  // both stay on the step, each with its own sentence, so a server that is out of reach is not
  // taken for a wrong ID.
  void nextOnTheStaffIdStepAsksWhetherTheIdExists_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("listFails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("onCode");
    QTest::newRow("nothing typed") << "" << false << "Enter your Staff ID." << false;
    QTest::newRow("known") << "1002" << false << "" << true;
    QTest::newRow("unknown") << "9999" << false << "We can’t find that Staff ID. Check it and try again." << false;
    QTest::newRow("list unavailable") << "1002" << true
                                      << "Can’t reach the server, and this till has no saved staff list yet." << false;
  }
  void nextOnTheStaffIdStepAsksWhetherTheIdExists() {
    QFETCH(QString, typed);
    QFETCH(bool, listFails);
    FakeClock clock;
    // The second argument makes this host ask about the Staff ID on next; hosts made without it go
    // straight on to the PIN.
    StaffHost host(highStreetStaff(), true);
    host.staff->failStaff = listFails;
    host.staff->delay = 1s;
    host.entry.setPeople({});
    host.entry.typeStaffId(typed);
    QSignalSpy focus(&host.entry, &StaffCodeEntry::focusRequested);
    host.entry.next();
    // With nothing typed there is nothing to ask, so the entry answers at once and does not become
    // busy.
    QCOMPARE(host.entry.busy(), !typed.isEmpty());
    // A second press while it asks does nothing.
    host.entry.next();
    clock.advance(1s);
    QVERIFY(!host.entry.busy());
    QTEST(host.entry.message(), "message");
    QTEST(host.entry.onCode(), "onCode");
    // Exactly one move to the PIN box when the ID is found, so the second press did not start a
    // second question.
    QCOMPARE(focusMoves(focus), host.entry.onCode() ? QList<FocusBox>{FocusBox::Pin} : QList<FocusBox>{});
    // The unavailable list is told to the person in the message and is not reported as an error as
    // well.
    QVERIFY(_reported.isEmpty());
  }

  void whileBusyNothingTypedOrPickedCounts() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(cal);
    host.type(QStringLiteral("12"));
    host.entry.setBusy(true);
    // Together with the 12 already there these would make six digits and submit, so the count of
    // submits further down shows that they were dropped.
    host.type(QStringLiteral("3456"));
    host.entry.backspace();
    host.entry.clear();
    host.entry.pick(bea);
    host.entry.next();
    QCOMPARE(host.entry.pin(), QStringLiteral("12"));
    QCOMPARE(host.entry.picked()->id, cal);
    QCOMPARE(host.submits, 0);
  }

  // loadPeople shows the list kept on the till first and replaces it when the current one arrives
  // two seconds later. Both pass through the caller's filter, so someone without the till
  // permission appears in neither.
  void peopleShowTheKeptListFirstThenTheCurrentOne() {
    FakeClock clock;
    auto staff = highStreetStaff();
    staff->delay = 2s;
    StaffMember manager = staffPerson("user-eve", "Eve Stone", 1005, StaffRole::manager);
    StaffMember noTill = staffPerson("user-fay", "Fay Gill", 1006);
    noTill.permissions = RolePermissions{};
    staff->saved = {staff->people[0], noTill};
    staff->people << manager << noTill;
    StaffHost host(staff);
    auto loading =
        host.entry.loadPeople(staff, kShop, [](const StaffMember& m) { return m.may(TillPermission::till); });
    // The kept list has Cal and Fay, and Fay may not use the till, so one person is left to pick
    // before the current list arrives.
    QCOMPARE(host.entry.people()->size(), 1);
    QVERIFY(host.entry.pickMode());
    host.entry.pick(QStringLiteral("user-cal"));
    clock.advance(2s);
    awaitTask(loading);
    QVERIFY(!host.entry.loading());
    QStringList names;
    for (const QVariant& item : host.entry.peopleItems()) names << item.toMap().value("label").toString();
    // The source has Cal first, but the picker shows the names in alphabetical order. Eve has been
    // added by the current list, and Fay is filtered out again.
    QCOMPARE(names, (QStringList{"Ann Ward", "Bea Moss", "Cal Reid", "Dan Hope", "Eve Stone"}));
    QCOMPARE(host.entry.staffIds().value("user-cal").toString(), QStringLiteral("1003"));
    QVERIFY(!host.entry.staffIds().contains("user-ann"));
    // The pick survives a refresh that still lists the person.
    QCOMPARE(host.entry.pickedId().toString(), QStringLiteral("user-cal"));
    QCOMPARE(host.entry.staffId(), QStringLiteral("1003"));
  }

  // No list is kept here, so there is nobody to show for two seconds. The picker is in place but
  // cannot be opened, and next already asks for a name rather than a Staff ID.
  void whileTheListLoadsThePickerWaits() {
    FakeClock clock;
    auto staff = highStreetStaff();
    staff->delay = 2s;
    StaffHost host(staff);
    auto loading = host.entry.loadPeople(staff, kShop, {});
    QVERIFY(host.entry.showsPicker());
    QVERIFY(!host.entry.canPick());
    QCOMPARE(host.entry.pickerHint(), QStringLiteral("Loading…"));
    host.entry.next();
    QCOMPARE(host.entry.message(), QStringLiteral("Choose your name."));
    clock.advance(2s);
    QVERIFY(host.entry.canPick());
    QCOMPARE(host.entry.pickerHint(), QStringLiteral("Choose your name"));
  }

  // A damaged kept list does no lasting harm, since the current one still fills the picker.
  // Without a current list the entry falls back to the Staff ID box. The failures are reported in
  // the order in which the lists are tried.
  void aListThatCannotBeHadLeavesTheStaffIdBox_data() {
    QTest::addColumn<bool>("savedFails");
    QTest::addColumn<bool>("currentFails");
    QTest::addColumn<bool>("pickMode");
    QTest::addColumn<QStringList>("reported");
    QTest::newRow("kept list damaged") << true << false << true << QStringList{"saved staff list"};
    QTest::newRow("no list at all") << false << true << false << QStringList{"staff list"};
    QTest::newRow("both fail") << true << true << false << QStringList{"saved staff list", "staff list"};
  }
  void aListThatCannotBeHadLeavesTheStaffIdBox() {
    QFETCH(bool, savedFails);
    QFETCH(bool, currentFails);
    FakeClock clock;
    auto staff = highStreetStaff();
    staff->failSaved = savedFails;
    staff->failStaff = currentFails;
    StaffHost host(staff);
    awaitTask(host.entry.loadPeople(staff, kShop, {}));
    QTEST(host.entry.pickMode(), "pickMode");
    QTEST(host.entry.showsPicker(), "pickMode");
    // Even after a failure the people are set, to an empty list. Left unset they would mean that
    // the list is still to come, and the entry would wait on.
    QVERIFY(host.entry.people().has_value());
    QVERIFY(!host.entry.loading());
    QTEST(_reported, "reported");
  }

  void aRefreshThatDropsThePickedPersonClearsTheStaffId() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(bea);
    // The shorter list holds Cal alone. Bea's Staff ID came with the pick, so it has to go with
    // it; otherwise a PIN could be checked against someone who is no longer listed.
    host.entry.setPeople(host.staff->people.mid(0, 1));
    QCOMPARE(host.entry.staffId(), QString());
    QCOMPARE(host.entry.picked(), std::nullopt);
    QVERIFY(!host.entry.pickedId().isValid());
  }

  // The property is marked as not stored, which tells code that saves an object's stored
  // properties to leave the PIN out.
  void thePinIsNeitherStoredNorKeptAfterItsCheck() {
    const QMetaObject& meta = StaffCodeEntry::staticMetaObject;
    QVERIFY(!meta.property(meta.indexOfProperty("pin")).isStored());
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(bea);
    host.entry.typePin(QStringLiteral("2468"));
    QCOMPARE(host.signedIn.size(), 1);
    // The host ends a check through setError. With no error to show it still has to empty the PIN,
    // so a successful sign-in leaves nothing behind.
    host.entry.setError(std::nullopt);
    QCOMPARE(host.entry.pin(), QString());
  }

 private:
  QStringList _reported;
};

// The entry is tested without a window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestStaffCodeEntry)
#include "tst_staff_code_entry.moc"
