// The words of staff code refusals and locks, finding a person by a typed
// Staff ID, the name picker's order, and the form's hints, action label and
// initials.
#include <QTest>

#include "features/staff_login/domain/staff_code_rules.h"
#include "features/staff_login/presentation/staff_code_form.h"

using namespace std::chrono_literals;

namespace {

// The id goes through Latin-1 and so must stay plain ASCII here, while the name is read as UTF-8
// and may carry accents. Leaving displayName out means the person has none, which differs from the
// blank one that the picker test gives Carl.
StaffMember person(const char* id, const char* name, qint64 staffNumber, std::optional<QString> displayName = {}) {
  StaffMember member;
  member.id = QString::fromLatin1(id);
  member.name = QString::fromUtf8(name);
  member.staffNumber = staffNumber;
  member.displayName = std::move(displayName);
  return member;
}

// Reduces people to their ids, so an expected order can be written as a plain string list and a
// failing comparison prints something readable.
QStringList idsOf(const QList<StaffMember>& people) {
  QStringList ids;
  for (const StaffMember& member : people) ids << member.id;
  return ids;
}

}  // namespace

// Qt Test pairs each slot with the one of the same name plus _data: the _data slot fills the
// table, then its partner runs once per row. Renaming one of a pair without the other breaks that
// link.
class TestStaffCodeRules : public QObject {
  Q_OBJECT
 private slots:
  // Waits round up to whole seconds and are then held between 1 second and 60 minutes. 29,001 ms
  // is 29.001 seconds and reads as 30; 0 and -5,000 ms both read as 1 second; 7,200,000 ms would
  // be 120 minutes but reads as 60. A part that is zero is left out, so 120,000 ms gives "2
  // minutes" alone, and each unit has its own singular.
  void lockMessageCountsWholeSecondsUp_data() {
    QTest::addColumn<qint64>("millisLeft");
    QTest::addColumn<QString>("wait");
    QTest::newRow("a fresh 30-second lock") << 30'000LL << "30 seconds";
    QTest::newRow("part of a second rounds up") << 29'001LL << "30 seconds";
    QTest::newRow("a fifth of a second") << 200LL << "1 second";
    QTest::newRow("one second") << 1'000LL << "1 second";
    QTest::newRow("a minute and a half") << 90'000LL << "1 minute 30 seconds";
    QTest::newRow("whole minutes only") << 120'000LL << "2 minutes";
    QTest::newRow("one minute one second") << 61'000LL << "1 minute 1 second";
    QTest::newRow("the longest lock") << 300'000LL << "5 minutes";
    QTest::newRow("nothing left still says a second") << 0LL << "1 second";
    QTest::newRow("a lock already over") << -5'000LL << "1 second";
    QTest::newRow("held to an hour") << 7'200'000LL << "60 minutes";
  }
  void lockMessageCountsWholeSecondsUp() {
    QFETCH(qint64, millisLeft);
    QFETCH(QString, wait);
    QCOMPARE(lockedMessage(Millis(millisLeft)), "Too many wrong tries. Ask a manager, or wait " + wait + ".");
  }

  void refusalsCountTheTriesLeft_data() {
    QTest::addColumn<bool>("picked");
    QTest::addColumn<int>("triesLeft");
    QTest::addColumn<QString>("message");
    QTest::newRow("picker, two") << true << 2 << "Incorrect PIN. Please try again. 2 tries left.";
    QTest::newRow("picker, one") << true << 1 << "Incorrect PIN. Please try again. 1 try left.";
    QTest::newRow("typed, two") << false << 2 << "Staff ID or PIN is incorrect. 2 tries left.";
    QTest::newRow("typed, one") << false << 1 << "Staff ID or PIN is incorrect. 1 try left.";
  }
  // QTEST compares with the "message" column of the current row by itself, so that column is not
  // fetched.
  void refusalsCountTheTriesLeft() {
    QFETCH(bool, picked);
    QFETCH(int, triesLeft);
    QTEST(picked ? incorrectPinMessage(triesLeft) : incorrectStaffCodeMessage(triesLeft), "message");
  }

  void aTypedStaffIdFindsTheFirstPersonWithIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");  // empty: nobody
    QTest::newRow("exact") << "1002"
                           << "bea";
    QTest::newRow("blanks around") << " 1002 "
                                   << "bea";
    QTest::newRow("leading zeros") << "001002"
                                   << "bea";
    // Cal and Cat both hold 1003, and Cal stands earlier in the list, so he is the one found.
    QTest::newRow("the first of two with one number") << "1003"
                                                      << "cal";
    QTest::newRow("not a number") << "10a2"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("nobody has it") << "9999"
                                   << "";
    // 0 is how a person without a Staff ID is stored; typing it finds nobody.
    QTest::newRow("zero") << "0"
                          << "";
  }
  void aTypedStaffIdFindsTheFirstPersonWithIt() {
    QFETCH(QString, typed);
    QFETCH(QString, found);
    const QList<StaffMember> people{person("ann", "Ann", 0), person("bea", "Bea", 1002), person("cal", "Cal", 1003),
                                    person("cat", "Cat", 1003)};
    const std::optional<StaffMember> match = findByStaffId(people, typed);
    // A null QString equals an empty one, so a missing match compares equal to the "" in the found
    // column.
    QCOMPARE(match ? match->id : QString(), found);
  }

  // The shown names are zoe Long, amy, Carl, Ade and ade. Ignoring case they sort as Ade, ade,
  // amy, Carl, zoe Long, which gives the ids a, a2, b, c, z; a sort that minded case would put
  // Carl before ade. Ben is placed by his display name "amy", not by Ben.
  void thePickerOrdersByShownNameIgnoringCase() {
    const QList<StaffMember> people{person("z", "zoe Long", 1), person("b", "Ben Short", 2, QStringLiteral("amy")),
                                    person("c", "Carl", 3, QStringLiteral(" ")), person("a", "Ade", 4),
                                    person("a2", "ade", 5)};
    QCOMPARE(idsOf(inPickerOrder(people)), (QStringList{"a", "a2", "b", "c", "z"}));
    QCOMPARE(pickerName(people[1]), QStringLiteral("amy"));
    // A blank display name does not hide the name.
    QCOMPARE(pickerName(people[2]), QStringLiteral("Carl"));
  }

  void actionLabelFollowsTheStep_data() {
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("onCode");
    QTest::addColumn<QString>("label");
    QTest::newRow("staff ID step") << false << false << "Next";
    QTest::newRow("PIN step") << false << true << "Sign in";
    // While busy the step no longer matters: both busy rows expect the same label.
    QTest::newRow("busy on the PIN step") << true << true << "Signing in…";
    QTest::newRow("busy on the staff ID step") << true << false << "Signing in…";
  }
  void actionLabelFollowsTheStep() {
    QFETCH(bool, busy);
    QFETCH(bool, onCode);
    // The last two arguments are the caller's own idle and busy wording for the PIN step, while
    // "Next" comes from the function itself.
    QTEST(staffActionText(busy, onCode, QStringLiteral("Sign in"), QStringLiteral("Signing in…")), "label");
  }

  void hintsOnlyInTheDialogStyle() {
    QCOMPARE(staffIdHint(false), QString());
    QCOMPARE(staffIdHint(true), QStringLiteral("1002"));
    QCOMPARE(pinHint(false, QStringLiteral("Their PIN")), QString());
    // An empty hint from the caller falls back to the built-in wording, and a given one replaces
    // it. Outside the dialog style even a given hint is dropped.
    QCOMPARE(pinHint(true, QString()), QStringLiteral("Approver’s PIN"));
    QCOMPARE(pinHint(true, QStringLiteral("Their PIN")), QStringLiteral("Their PIN"));
  }

  void initialIsTheFirstCharacterInCapitals_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("initial");
    QTest::newRow("plain") << "sam Lee"
                           << "S";
    QTest::newRow("accented") << "élodie"
                              << "É";
    // This character takes two UTF-16 units in a QString. Taking only the first QChar would leave
    // half a surrogate pair, so the initial has to be cut by code point.
    QTest::newRow("outside the basic plane") << "\U0001D4D0bc"
                                             << "\U0001D4D0";
    QTest::newRow("empty") << ""
                           << "";
  }
  void initialIsTheFirstCharacterInCapitals() {
    QFETCH(QString, name);
    QTEST(nameInitial(name), "initial");
  }
};

// Runs under a plain QCoreApplication, so nothing tested here may need a window or the GUI.
QTEST_GUILESS_MAIN(TestStaffCodeRules)
#include "tst_staff_code_rules.moc"
