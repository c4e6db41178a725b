// The staff code form on screen: the picker while the list loads and the
// Staff ID box when it arrives empty, the picker's search and Staff IDs,
// signing in by picking a name and tapping the keypad or by typing into the
// boxes, the busy look, the message under the PIN, and the dialog style.
#include <QQuickItem>
#include <QTest>

#include <algorithm>

#include "features/staff_login/presentation/fake_staff.h"
#include "keelson/format/shop_time.h"
#include "support/fake_clock.h"
#include "support/qml_harness.h"
#include "support/task_wait.h"

using namespace std::chrono_literals;

namespace {

// The fields and the keypad are bound to the same entry, so a key tapped on one side shows up in
// the box on the other. `entry` is a required property, so the form can't be created unless it is
// handed over at load; `dialogStyle` and `pinHint` have defaults and may be left out.
const QByteArray kForm = R"(
import QtQuick
import Vantrel
import Vantrel.StaffLogin

Item {
    id: root
    required property StaffCodeEntry entry
    property bool dialogStyle: false
    property string pinHint: ""
    width: 900
    height: 640

    Row {
        x: 48
        y: 48
        spacing: 48
        StaffCodeFields {
            width: 380
            entry: root.entry
            dialogStyle: root.dialogStyle
            pinHint: root.pinHint
        }
        StaffCodeKeypad {
            width: 300
            entry: root.entry
            actionLabel: "Sign in"
            busyLabel: "Signing in…"
        }
    }
}
)";

// The entry travels as a bare QObject pointer, so it must outlive the form. Each test declares its
// host before its harness, which makes the harness go first when the test ends.
QVariantMap withEntry(StaffCodeEntry& entry) {
  return {{QStringLiteral("entry"), QVariant::fromValue<QObject*>(&entry)}};
}

// An item inside a hidden parent counts as not shown, and so does one that isn't in the tree at
// all. A negated check therefore accepts either case.
bool shown(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item && item->isVisible();
}

// The "<missing>" answer makes a failed comparison tell an absent item from one whose text is
// empty.
QString textOf(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

QString labelOf(QmlHarness& harness, const char* name) {
  QQuickItem* item = harness.find(QString::fromLatin1(name));
  return item ? item->property("label").toString() : QStringLiteral("<missing>");
}

// The visible keypad key that types `text` (pad keys carry no names).
QQuickItem* padKey(QmlHarness& harness, const QString& text) {
  // A breadth-first walk: children join the end of the queue while items are taken from the front.
  // A keypad that isn't found puts a null in the queue, which the loop skips, so the result is
  // nullptr.
  QList<QQuickItem*> pending{harness.find(QStringLiteral("staff-keypad"))};
  while (!pending.isEmpty()) {
    QQuickItem* item = pending.takeFirst();
    if (!item) continue;
    // An item without a `keyText` property reads as an empty string, and one without an `action`
    // property gives an invalid QVariant. Asking for both keeps out inner parts of a key that
    // carry only one of them.
    if (item->isVisible() && item->property("keyText").toString() == text && item->property("action").isValid())
      return item;
    pending += item->childItems();
  }
  return nullptr;
}

// Each character is one key press, looked up afresh before its click, so a press may change the
// pad without leaving a stale pointer behind.
void tap(QmlHarness& harness, const QString& keys) {
  for (const QChar key : keys) {
    QQuickItem* item = padKey(harness, QString(key));
    // A failed check here returns from this helper only. The test is marked as failed, but the
    // caller carries on with its next line.
    QVERIFY2(item, qPrintable(QStringLiteral("no key ") + key));
    harness.click(item);
  }
}

// Every text shown under `item`, sorted.
QStringList textsUnder(QQuickItem* item) {
  // `item` must not be null, as the walk uses it without a check.
  QStringList texts;
  QList<QQuickItem*> pending{item};
  while (!pending.isEmpty()) {
    QQuickItem* next = pending.takeFirst();
    if (next->isVisible() && next->inherits("QQuickText")) texts << next->property("text").toString();
    pending += next->childItems();
  }
  // Sorting frees the expected lists from the order of items in the tree. Order is by character
  // code, so the "·" of a Staff ID comes after the Latin letters: "C", "Cal Reid", "· 1002".
  texts.sort();
  return texts;
}

// `count` may be at most 6, the number of names. The first person gets number 0, standing for no
// Staff ID; the rest get 1000 + n, so user-4 is Eve Stone with 1004.
QList<StaffMember> peopleCount(int count) {
  QList<StaffMember> people;
  const char* names[] = {"Ann Ward", "Bea Moss", "Cal Reid", "Dan Hope", "Eve Stone", "Fay Gill"};
  for (int n = 0; n < count; ++n) {
    people << staffPerson(QStringLiteral("user-%1").arg(n).toLatin1().constData(), names[n], n == 0 ? 0 : 1000 + n);
  }
  return people;
}

// The dots drawn for hidden text in `box`, in its own coordinates, left to right.
QList<QRectF> hiddenDots(const QmlHarness& harness, QQuickItem* box) {
  // Only dots inside `box` count, since the search covers the whole form. They are sorted by left
  // edge so that neighbours in the list are neighbours on screen, which the gap check relies on.
  QList<QRectF> dots;
  for (QQuickItem* dot : harness.findAll(QStringLiteral("hidden-dot")))
    if (dot->isVisible() && box->isAncestorOf(dot))
      dots.append(dot->mapRectToItem(box, QRectF(0, 0, dot->width(), dot->height())));
  std::sort(dots.begin(), dots.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
  return dots;
}
}  // namespace

class TestStaffCodeForm : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test runs init and cleanup around each test and each data row, so a shop time set in one
  // can't leak into the next.
  void init() { resetShopTimeForTests(); }
  void cleanup() { resetShopTimeForTests(); }

  void thePickerWaitsForTheListAndGivesWayToTheStaffIdBoxWhenItIsEmpty() {
    FakeClock clock;
    auto staff = highStreetStaff();
    staff->people.clear();
    staff->delay = 2s;
    StaffHost host(staff);
    QmlHarness harness;
    // The load starts before the form exists, so the form's first state is the loading one. It
    // stays there until the fake clock moves on by the two seconds of delay.
    auto loading = host.entry.loadPeople(staff, kShop, {});
    QVERIFY2(harness.load(kForm, withEntry(host.entry)), qPrintable(harness.errors()));

    QVERIFY(shown(harness, "staff-select"));
    QVERIFY(!shown(harness, "auth-Staff ID"));
    QCOMPARE(textOf(harness, "select-label"), QStringLiteral("Loading…"));
    // A click during loading must leave the picker closed.
    harness.click(QStringLiteral("staff-select"));
    QVERIFY(!harness.find(QStringLiteral("staff-select"))->property("open").toBool());
    harness.saveScreen(QStringLiteral("staff-code-loading"));

    clock.advance(2s);
    harness.settle();
    QVERIFY(!shown(harness, "staff-select"));
    QVERIFY(shown(harness, "auth-Staff ID"));
    // Focus may arrive a few event loop turns later, so this retries instead of checking once.
    QTRY_VERIFY(harness.find(QStringLiteral("auth-Staff ID"))->hasActiveFocus());
    QCOMPARE(labelOf(harness, "keypad-next"), QStringLiteral("Next"));
    harness.saveScreen(QStringLiteral("staff-code-staff-id"));
  }

  // The two rows sit on either side of the limit: five people get no search box, six do.
  void thePickerSearchesFromSixPeople_data() {
    QTest::addColumn<int>("people");
    QTest::addColumn<bool>("search");
    QTest::newRow("five") << 5 << false;
    QTest::newRow("six") << 6 << true;
  }
  void thePickerSearchesFromSixPeople() {
    QFETCH(int, people);
    QFETCH(bool, search);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(peopleCount(people));
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, withEntry(host.entry)), qPrintable(harness.errors()));
    QCOMPARE(textOf(harness, "select-label"), QStringLiteral("Choose your name"));
    harness.click(QStringLiteral("staff-select"));
    QVERIFY(harness.find(QStringLiteral("staff-select"))->property("open").toBool());
    QCOMPARE(shown(harness, "select-search"), search);
    // A person without a Staff ID is listed by name alone.
    QQuickItem* ann = harness.find(QStringLiteral("staff-select-user-0"));
    QVERIFY(ann);
    QCOMPARE(textsUnder(ann), (QStringList{"A", "Ann Ward"}));
    QCOMPARE(textsUnder(harness.find(QStringLiteral("staff-select-user-2"))), (QStringList{"C", "Cal Reid", "· 1002"}));
    harness.saveScreen(QStringLiteral("staff-code-picker-") + QString::number(people));
    // The row with five people ends here, as it has no search box to type into.
    if (!search) return;

    QTRY_VERIFY(harness.find(QStringLiteral("select-search"))->hasActiveFocus());
    // 1004 belongs to user-4 alone, so user-2 with 1002 must drop out of the list.
    harness.type(QStringLiteral("1004"));
    QVERIFY(harness.find(QStringLiteral("staff-select-user-4")));
    QVERIFY(!harness.find(QStringLiteral("staff-select-user-2")));
    harness.saveScreen(QStringLiteral("staff-code-picker-search"));
    // The digit is added to the search already there, making 10049, which matches nobody.
    harness.type(QStringLiteral("9"));
    QVERIFY(shown(harness, "select-empty"));
    QCOMPARE(textOf(harness, "select-empty"), QStringLiteral("No one found."));
  }

  void pickingANameAndTappingTheRightPinSignsIn() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, withEntry(host.entry)), qPrintable(harness.errors()));
    harness.click(QStringLiteral("staff-select"));
    harness.click(QStringLiteral("staff-select-user-bea"));
    harness.settle();
    QCOMPARE(textOf(harness, "select-label"), QStringLiteral("Bea Moss"));
    QQuickItem* pin = harness.find(QStringLiteral("auth-PIN"));
    QTRY_VERIFY(pin->hasActiveFocus());
    QCOMPARE(labelOf(harness, "keypad-next"), QStringLiteral("Sign in"));

    // Three of the four digits, so the look of the box can be checked before the last one signs
    // in.
    tap(harness, QStringLiteral("246"));
    QCOMPARE(pin->property("text").toString(), QStringLiteral("246"));
    QCOMPARE(pin->property("echoMode").toInt(), 2);  // dots
    harness.saveScreen(QStringLiteral("staff-code-pin-hidden"));
    // One dot a digit, big enough and far enough apart to count.
    const QList<QRectF> dots = hiddenDots(harness, pin);
    QCOMPARE(dots.size(), 3);
    // Each dot must lie wholly inside the box. The gap runs from the right edge of one dot to the
    // left edge of the next: a dot ending at 16 needs its neighbour to start at 20 or later. The
    // first has no left neighbour.
    for (qsizetype i = 0; i < dots.size(); ++i) {
      QVERIFY(dots[i].width() >= 6 && dots[i].height() >= 6);
      QVERIFY(QRectF(0, 0, pin->width(), pin->height()).contains(dots[i]));
      if (i > 0) QVERIFY2(dots[i].left() - dots[i - 1].right() >= 4, "dots run together");
    }
    harness.click(QStringLiteral("auth-toggle-obscure"));
    // 0 is TextInput.Normal, plain text, against 2 for TextInput.Password above.
    QCOMPARE(pin->property("echoMode").toInt(), 0);
    QVERIFY(hiddenDots(harness, pin).isEmpty());
    harness.saveScreen(QStringLiteral("staff-code-pin-shown"));
    QVERIFY(host.signedIn.isEmpty());
    // The fourth digit completes the PIN and signs in by itself; the Sign in key is never pressed.
    tap(harness, QStringLiteral("8"));
    QCOMPARE(host.signedIn.size(), 1);
    QCOMPARE(host.signedIn.first().id, QStringLiteral("user-bea"));
  }

  void typingIntoTheBoxesSignsIn() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    // With no people to pick from, the form shows the Staff ID box in place of the picker.
    host.entry.setPeople({});
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, withEntry(host.entry)), qPrintable(harness.errors()));
    QQuickItem* staffId = harness.find(QStringLiteral("auth-Staff ID"));
    QQuickItem* pin = harness.find(QStringLiteral("auth-PIN"));

    // The PIN box sends an empty Staff ID back to its own box.
    harness.click(pin);
    QTRY_VERIFY(staffId->hasActiveFocus());
    QCOMPARE(textOf(harness, "failure-note-text"), QStringLiteral("Enter your Staff ID."));

    // The letter is dropped and the digits around it are kept, so "10a03" becomes "1003". Typing
    // also clears the message left by the click above.
    harness.type(QStringLiteral("10a03"));
    QCOMPARE(staffId->property("text").toString(), QStringLiteral("1003"));
    QCOMPARE(host.entry.staffId(), QStringLiteral("1003"));
    QVERIFY(!shown(harness, "staff-message"));
    harness.key(Qt::Key_Return);
    QTRY_VERIFY(pin->hasActiveFocus());
    // Five digits must not sign in yet; the sixth does, without Return.
    harness.type(QStringLiteral("13579"));
    QVERIFY(host.signedIn.isEmpty());
    harness.type(QStringLiteral("0"));
    QCOMPARE(host.signedIn.size(), 1);
    QCOMPARE(host.signedIn.first().id, QStringLiteral("user-cal"));
  }

  void aMessageShowsUnderThePinAndGoesWithTheNextKey() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople({});
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, withEntry(host.entry)), qPrintable(harness.errors()));
    QCOMPARE(labelOf(harness, "keypad-next"), QStringLiteral("Next"));
    // These digits go to the Staff ID box. The keypad's Next then moves on to the PIN, and its
    // label changes to match.
    tap(harness, QStringLiteral("1003"));
    harness.click(QStringLiteral("keypad-next"));
    QCOMPARE(labelOf(harness, "keypad-next"), QStringLiteral("Sign in"));
    tap(harness, QStringLiteral("123"));
    harness.click(QStringLiteral("keypad-next"));
    harness.settle();
    QVERIFY(shown(harness, "staff-message"));
    QCOMPARE(textOf(harness, "failure-note-text"), QStringLiteral("Please enter your full PIN."));
    QQuickItem* note = harness.find(QStringLiteral("staff-message"));
    QQuickItem* pin = harness.find(QStringLiteral("auth-PIN"));
    // The note plays its entry; grabbing the screen lays it out.
    QQuickItem* appear = harness.find(QStringLiteral("failure-note"))->parentItem()->parentItem();
    QTRY_COMPARE(appear->property("progress").toDouble(), 1.0);
    harness.saveScreen(QStringLiteral("staff-code-message"));
    // Both points are in scene coordinates: the top of the note must be below the bottom edge of
    // the PIN box.
    QVERIFY(note->mapToScene({0, 0}).y() > pin->mapToScene({0, pin->height()}).y());
    tap(harness, QStringLiteral("4"));
    QVERIFY(!shown(harness, "staff-message"));
  }

  void whileBusyTheKeypadIsFadedAndTheButtonWaits() {
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople(host.staff->people);
    host.entry.pick(QStringLiteral("user-cal"));
    QmlHarness harness;
    QVERIFY2(harness.load(kForm, withEntry(host.entry)), qPrintable(harness.errors()));
    // Two digits go in before the form turns busy, so a refused third one can be told from a PIN
    // that was never filled.
    tap(harness, QStringLiteral("12"));
    host.entry.setBusy(true);
    harness.settle();
    QCOMPARE(labelOf(harness, "keypad-next"), QStringLiteral("Signing in…"));
    QVERIFY(!harness.find(QStringLiteral("keypad-next"))->property("acts").toBool());
    QCOMPARE(harness.find(QStringLiteral("staff-keypad"))->opacity(), 0.4);
    QVERIFY(!harness.find(QStringLiteral("staff-select"))->property("acts").toBool());
    // Neither the button nor a key may act now. Lower opacity doesn't make an item invisible to
    // isVisible(), so tap still finds the 3 and really clicks it; the PIN must stay "12" with
    // nothing submitted.
    harness.click(QStringLiteral("keypad-next"));
    tap(harness, QStringLiteral("3"));
    QCOMPARE(host.entry.pin(), QStringLiteral("12"));
    QCOMPARE(host.submits, 0);
    harness.saveScreen(QStringLiteral("staff-code-busy"));
  }

  void theDialogStyleShowsHintsInsteadOfIcons_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("pinHint");
    QTest::newRow("approval") << ""
                              << "Approver’s PIN";
    QTest::newRow("staff purchase") << "Their PIN"
                                    << "Their PIN";
  }
  void theDialogStyleShowsHintsInsteadOfIcons() {
    QFETCH(QString, given);
    FakeClock clock;
    StaffHost host(highStreetStaff());
    host.entry.setPeople({});
    QmlHarness harness;
    QVariantMap properties = withEntry(host.entry);
    properties.insert(QStringLiteral("dialogStyle"), true);
    properties.insert(QStringLiteral("pinHint"), given);
    QVERIFY2(harness.load(kForm, properties), qPrintable(harness.errors()));
    const QList<QQuickItem*> hints = harness.findAll(QStringLiteral("text-input-hint"));
    // The Staff ID hint is expected first and the PIN hint second, in the order findAll returns
    // them.
    QCOMPARE(hints.size(), 2);
    QCOMPARE(hints[0]->property("text").toString(), QStringLiteral("1002"));
    QTEST(hints[1]->property("text").toString(), "pinHint");
    // The row's tag is part of the name, so the two rows save separate pictures.
    harness.saveScreen(QStringLiteral("staff-code-dialog-") + QTest::currentDataTag());
  }
};

// The class with Q_OBJECT lives in a .cpp, so its moc output has to be included below, after the
// class is defined.
QTEST_MAIN(TestStaffCodeForm)
#include "tst_staff_code_form.moc"
